// The resident copy's window procedure, driven through the running program on a simulated
// tablet: command messages of other starts, menu commands, the balloon of "/PT", timer ids,
// power, session and taskbar events, the calibration boxes and the help launcher.
#include "app_fixture.h"

#include "devices/CAccelerometer.h"
#include "platform/errors.h"
#include "platform/sim/input.h"
#include "platform/strings.h"
#include "shell/resource.h"

#include <algorithm>

namespace {

using shelltest::AppTest;
using shelltest::Contains;
using shelltest::Joined;
using Lines = std::vector<std::u16string>;

// The help tests put the launcher here as a virtual file and expect this path back in the started
// process. LaunchHelp looks for the launcher beside the running executable, so the path has to
// match the simulated program folder.
constexpr const char16_t* kLauncherPath = u"C:\\Program Files\\Korvane\\Orientix\\DocLauncher.exe";

// Holds the helpers the window tests share. A script step posts a message and the following step
// checks its effect, because a posted message is handled by the program's own loop after the
// posting step has returned. Merging such a pair of steps would check the state before the program
// has seen the message.
class MainWindowTest : public AppTest {
protected:
    // Pause, auto-pause and balloon-on-pause as the user left them last time.
    void StoreChoices(win::DWORD paused, win::DWORD autoPause, win::DWORD balloon) {
        // These go into the user's registry key, which the program reads at its start, so a test
        // calls this before Start. Changing a choice in a running copy takes a command or a direct
        // write to app->state.
        SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"Pause", paused);
        SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"AutoPause", autoPause);
        SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"BalloonPause", balloon);
    }
    // Writes to register 1 of the controller with the reactivation command's value.
    int ReactivationCommands() {
        // The log covers the whole life of the simulated machine, earlier steps included. A test
        // that wants the effect of one event takes the count before it and compares the
        // difference.
        int n = 0;
        for (const auto& a : M().embeddedController.log) {
            n += a.write && a.reg == 1 && a.value == 7 ? 1 : 0;
        }
        return n;
    }
    // Gives the observer something to forget.
    void DirtyObservation() {
        // All five values differ from those ObservationReset looks for, so a later true can come
        // only from a reset by the program. The prevDisplayDir of 0 serves too, since the
        // forgotten state is -1 there and not 0. It needs a running program, as app->engine is
        // written directly.
        ObservationState& o = app->engine.observation;
        o.prevGravityDir = 90;
        o.sameGravityCount = 3;
        o.prevDisplayDir = 0;
        o.sameDisplayCount = 2;
        o.lastAppliedDir = 90;
    }
    // Directions are forgotten as -1, because 0 is a real direction, and the counters go back to
    // 0. A single field left over makes the result false, so a partial reset does not pass.
    bool ObservationReset() {
        const ObservationState& o = app->engine.observation;
        return o.prevGravityDir == -1 && o.sameGravityCount == 0 && o.prevDisplayDir == -1 &&
               o.sameDisplayCount == 0 && o.lastAppliedDir == -1;
    }
};

// Walks through plain, repeated and toggling commands. Setting a choice that is already set must
// leave it set, a toggle must flip it, and the other choice must come through unchanged.
TEST_F(MainWindowTest, CommandMessagesSetOrToggleThePersistedChoices) {
    struct Case {
        int command;
        int paused, autoPause;           // before
        int pausedAfter, autoPauseAfter; // after
    };
    // Each row gives the two flags before and after. {CMD_PAUSE_TOGGLE, 0, 1, 1, 1}, for instance,
    // starts unpaused with auto-pause on and ends paused with auto-pause still on.
    const Case cases[] = {
        {CMD_PAUSE, 0, 0, 1, 0},
        {CMD_PAUSE, 1, 0, 1, 0},
        {CMD_RESUME, 1, 1, 0, 1},
        {CMD_RESUME, 0, 0, 0, 0},
        {CMD_PAUSE_TOGGLE, 0, 1, 1, 1},
        {CMD_PAUSE_TOGGLE, 1, 0, 0, 0},
        {CMD_AUTOPAUSE_ON, 1, 0, 1, 1},
        {CMD_AUTOPAUSE_ON, 0, 1, 0, 1},
        {CMD_AUTOPAUSE_OFF, 0, 1, 0, 0},
        {CMD_AUTOPAUSE_TOGGLE, 0, 0, 0, 1},
        {CMD_AUTOPAUSE_TOGGLE, 1, 1, 1, 0},
    };
    // BalloonPause is 0 here so that the toggling rows can show no balloon, which the last line of
    // the test checks for the whole run.
    StoreChoices(0, 0, 0);
    Start(u"", [&](sim::IdleScript& s) {
        for (const Case& c : cases) {
            s.Then([&] {
                 // The starting flags are set in memory alone, while the registry still holds what
                 // earlier rows wrote. That makes a missing write visible: CMD_RESUME in the third
                 // row finds Pause stored as 1 by the rows before it and must leave 0.
                 app->state.paused = c.paused;
                 app->state.autoPauseEnabled = c.autoPause;
                 PostCommand(c.command);
             }).Then([&] {
                SCOPED_TRACE(testing::Message()
                             << "command " << c.command << " from " << c.paused << c.autoPause);
                EXPECT_EQ(app->state.paused, c.pausedAfter);
                EXPECT_EQ(app->state.autoPauseEnabled, c.autoPauseAfter);
                // Only the value the command is about is written.
                if (c.command <= CMD_PAUSE_TOGGLE) {
                    // The branch goes by the numeric order of the commands: those up to
                    // CMD_PAUSE_TOGGLE are about pausing, the higher ones in the table about
                    // auto-pause. A renumbering in the resource header, or a new row of another
                    // kind, has to keep to that.
                    EXPECT_EQ(Stored(u"Pause"), static_cast<win::DWORD>(c.pausedAfter));
                } else {
                    EXPECT_EQ(Stored(u"AutoPause"), static_cast<win::DWORD>(c.autoPauseAfter));
                }
            });
        }
    });
    // The shown balloons belong to the simulated machine and can still be read after the program
    // has ended.
    EXPECT_TRUE(M().notificationArea.balloonsShown.empty()) << "balloon on pause is off";
}

TEST_F(MainWindowTest, ThePauseToggleSwitchShowsTheBalloonOnlyWhenOfferedAndChosen) {
    struct Case {
        const char* offered; // [System] EnableBalloonPause
        win::DWORD chosen;   // the user's "BalloonPause"
        bool balloon;
    };
    // Setting and user choice must both be 1 for a balloon; the other three combinations cover
    // either one or both missing.
    const Case cases[] = {{"1", 1, true}, {"1", 0, false}, {"0", 1, false}, {"0", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offered << c.chosen);
        SetSystem("EnableBalloonPause", c.offered);
        StoreChoices(0, 0, c.chosen);
        // The four runs share one machine and its list of balloons keeps growing, so each run is
        // judged by what it adds. The same index then finds this run's first balloon.
        std::size_t before = M().notificationArea.balloonsShown.size();
        Start(u"", [&](sim::IdleScript& s) {
            // The two switches take the pause from 0 to 1 and back to 0, which gives one balloon
            // each when allowed. The menu command then pauses once more without one, so the
            // expected total stays 2 while paused ends as 1.
            s.Then([&] { PostCommand(CMD_PAUSE_TOGGLE); })
                .Then([&] { PostCommand(CMD_PAUSE_TOGGLE); })
                .Then([&] { PostToWindow(win::WM_COMMAND, IDM_PAUSE, 0); }) // never a balloon
                .Then([&] { EXPECT_EQ(app->state.paused, 1); });
        });
        const auto& shown = M().notificationArea.balloonsShown;
        // An ASSERT, because the lines below index two new entries and would read past the end of
        // the list if fewer had arrived.
        ASSERT_EQ(shown.size() - before, c.balloon ? 2u : 0u);
        if (c.balloon) {
            EXPECT_EQ(shown[before].text, u"Screen rotation is paused.");
            EXPECT_EQ(shown[before].title, u"Orientix Utility");
            EXPECT_EQ(shown[before + 1].text, u"Screen rotation is resumed.");
        }
    }
}

// ShowPauseMark: every way to pause shows the mark and the paused tip of setting.ini, every way
// to resume takes them away; the menu's toggle too. Off, pausing leaves the icon as it is.
TEST_F(MainWindowTest, ThePauseMarkShowsWhilePausedOnlyWithShowPauseMark) {
    // Turns the icon's handle back into the resource id it was loaded from. A missing icon or an
    // unknown handle gives -1, so the comparison fails with a message instead of following a null
    // pointer.
    auto image = [&] {
        const sim::Image* i = Icon() != nullptr ? M().resources.Get(Icon()->hIcon) : nullptr;
        return i != nullptr ? static_cast<int>(i->id) : -1;
    };
    const std::u16string kPausedTip = u"Orientix Utility: screen rotation paused";
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetSystem("ShowPauseMark", on ? "1" : "0");
        // With the mark off, the expected paused image and tip are the same as the unpaused ones.
        // The same steps then prove that pausing leaves the icon alone.
        const int paused = on ? IDI_TRAY_PAUSED_LOW_GAIN : IDI_TRAY_LOW_GAIN;
        const std::u16string pausedTip = on ? kPausedTip : u"Orientix Utility";
        // The steps go through paused 1, 0, 1 and 0. Because the choice is stored, ending on 0
        // matters: the second pass of the loop starts from an unpaused program again and its first
        // image check holds.
        Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] {
                 EXPECT_EQ(image(), IDI_TRAY_LOW_GAIN);
                 PostCommand(CMD_PAUSE);
             })
                .Then([&] {
                    EXPECT_EQ(image(), paused);
                    EXPECT_EQ(Icon()->tip, pausedTip);
                    // Changing image and tip must not disturb the callback message, through which
                    // clicks on the icon reach the window. While a balloon is up another message
                    // stands there, and the menu does not open.
                    EXPECT_EQ(Icon()->callbackMessage, WM_TRAY_NOTIFY);
                    PostCommand(CMD_RESUME);
                })
                .Then([&] {
                    EXPECT_EQ(image(), IDI_TRAY_LOW_GAIN);
                    EXPECT_EQ(Icon()->tip, u"Orientix Utility");
                    PostToWindow(win::WM_COMMAND, IDM_PAUSE, 0);
                })
                .Then([&] {
                    EXPECT_EQ(image(), paused);
                    PostCommand(CMD_PAUSE_TOGGLE);
                })
                .Then([&] { EXPECT_EQ(image(), IDI_TRAY_LOW_GAIN); });
        });
    }
    // Paused at the start (the user's stored choice): the icon comes with the mark.
    StoreChoices(1, 0, 0);
    // The loop's last pass left the setting at "0", so it is turned on again. Without that the
    // icon would come up unmarked although the stored choice says paused.
    SetSystem("ShowPauseMark", "1");
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
            EXPECT_EQ(image(), IDI_TRAY_PAUSED_LOW_GAIN);
            EXPECT_EQ(Icon()->tip, kPausedTip);
        });
    });
}

// The waits bracket the time-out from both sides: after 5000 ms the balloon's callback message
// must still be in place, and after 5100 ms more, about 10100 ms in all, it must be gone.
TEST_F(MainWindowTest, ABalloonWhoseEndNeverComesGivesTheMenuBackAfterItsTimeOut) {
    SetSystem("EnableBalloonPause", "1");
    StoreChoices(0, 0, 1);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] { PostCommand(CMD_PAUSE_TOGGLE); })
            .Then([&] {
                // The shell drops the balloon without a word (notifications hidden, a
                // full-screen program): the callback is the balloon message, the menu dead.
                ASSERT_NE(Icon(), nullptr);
                EXPECT_NE(Icon()->callbackMessage, WM_TRAY_NOTIFY);
                M().notificationArea.RightClick(Window());
            })
            .Wait(5000)
            .Then([&] {
                // The right click made while the balloon's callback was set must have opened
                // nothing, and it must not be kept for later either. The final count of 1
                // therefore belongs to the second click alone.
                EXPECT_TRUE(M().menus.tracked.empty());
                EXPECT_NE(Icon()->callbackMessage, WM_TRAY_NOTIFY) << "not before the time-out";
            })
            .Wait(5100)
            .Then([&] {
                // The program has put its normal callback back by itself, with no balloon event
                // arriving. The next right click opens the menu again.
                EXPECT_EQ(Icon()->callbackMessage, WM_TRAY_NOTIFY);
                EXPECT_EQ(Icon()->tip, u"Orientix Utility");
                M().notificationArea.RightClick(Window());
            })
            .Then([&] { EXPECT_EQ(M().menus.tracked.size(), 1u); });
    });
}

// All three choices start at 0, so one command each must bring the state and the stored value to
// 1. The unknown commands that follow must change none of it.
TEST_F(MainWindowTest, MenuCommandsToggleAndPersistOthersDoNothing) {
    StoreChoices(0, 0, 0);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] { PostToWindow(win::WM_COMMAND, IDM_PAUSE, 0); })
            .Then([&] { PostToWindow(win::WM_COMMAND, IDM_AUTOPAUSE, 0); })
            .Then([&] { PostToWindow(win::WM_COMMAND, IDM_BALLOON_PAUSE, 0); })
            .Then([&] {
                EXPECT_EQ(Stored(u"Pause"), 1u);
                EXPECT_EQ(Stored(u"AutoPause"), 1u);
                EXPECT_EQ(Stored(u"BalloonPause"), 1u);
                PostToWindow(win::WM_COMMAND, 700, 0);
                // The window procedure compares the whole wParam, so a set high word makes this a
                // different command. Masked down to its low word it would be IDM_PAUSE and turn
                // paused from 1 back to 0.
                PostToWindow(win::WM_COMMAND, IDM_PAUSE | (1u << 16), 0); // the whole wParam
            })
            .Then([&] {
                EXPECT_EQ(app->state.paused, 1);
                EXPECT_EQ(app->state.autoPauseEnabled, 1);
                EXPECT_EQ(app->state.balloonOnPause, 1);
                // An unhandled id must not fall into the calibration or help branch either, which
                // would show here as a box or a started process.
                EXPECT_TRUE(M().dialogs.shown.empty());
                EXPECT_TRUE(M().kernel.Started().empty());
            });
    });
}

TEST_F(MainWindowTest, TheExitCommandEndsTheProgramWithZero) {
    // Start hands back the program's exit code, so the result of the exit command is checked once
    // the run is over.
    int code = Start(
        u"",
        [&](sim::IdleScript& s) {
            s.Then([&] {
                // Dropping the start's trace leaves just the shutdown lines, so the comparison
                // after the run can be exact: first the window goes, then the program reports its
                // normal end.
                capture->Clear();
                PostToWindow(win::WM_COMMAND, IDM_EXIT, 0);
            });
        },
        false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Trace(), (Lines{u"Destroy Main Window", u"Normal End"}));
}

// Timer ids 1 and 7 must leave no trace at all, while id 0 runs the observing tick. The tick is
// recognised by its Enter and Leave lines; what it traces between them is left open.
TEST_F(MainWindowTest, OnlyTimerZeroIsTheObservingTick) {
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             capture->Clear();
             PostToWindow(win::WM_TIMER, 1, 0);
             PostToWindow(win::WM_TIMER, 7, 0);
         })
            .Then([&] { EXPECT_TRUE(Trace().empty()) << Joined(Trace()); })
            .Then([&] { PostToWindow(win::WM_TIMER, 0, 0); })
            .Then([&] {
                Lines t = Trace();
                ASSERT_FALSE(t.empty());
                EXPECT_EQ(t.front(), u"Enter : Rotation observing timer");
                EXPECT_EQ(t.back(), u"Leave : Rotation observing timer");
            });
    });
}

TEST_F(MainWindowTest, ResumeEventsReactivateTheSensorAndResetTheObserver) {
    struct Case {
        win::WPARAM event;
        bool resume;
    };
    // Events 6, 7 and 18 count as a resume. For 4, 10, 0 and 0x8013 the observer must keep its
    // dirty values and the controller must get no command.
    const Case cases[] = {{6, true},   {7, true},  {18, true},     {4, false},
                          {10, false}, {0, false}, {0x8013, false}};
    Start(u"", [&](sim::IdleScript& s) {
        for (const Case& c : cases) {
            // The steps run after this pass of the loop has ended, so the count has to outlive it.
            // Both lambdas hold a copy of the shared pointer; a plain local captured by reference
            // would be gone by then.
            auto before = std::make_shared<int>();
            s.Then([&, before] {
                 DirtyObservation();
                 *before = ReactivationCommands();
                 PostToWindow(win::WM_POWERBROADCAST, c.event, 0);
             }).Then([&, before] {
                SCOPED_TRACE(c.event);
                EXPECT_EQ(ObservationReset(), c.resume);
                // Exactly one command per resume, taken as a difference because the log also holds
                // those of the rows before.
                EXPECT_EQ(ReactivationCommands() - *before, c.resume ? 1 : 0);
            });
        }
    });
}

TEST_F(MainWindowTest, AfterAResumeTheMakersUtilityTakesCareOfTheSensor) {
    // The InstPath value has to exist before Start, since it is at the start that the program
    // finds the utility and sets externalUtilityMode.
    SetString(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\GLUtility", u"InstPath",
              u"C:\\Program Files\\Korvane\\GLUtility");
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             EXPECT_EQ(app->accelerometer.externalUtilityMode, 1);
             DirtyObservation();
             PostToWindow(win::WM_POWERBROADCAST, 7, 0);
         }).Then([&] {
            // The observer is reset just as without the utility. Only the command to the
            // controller is left out, and the count of 0 covers the program's start as well as the
            // resume.
            EXPECT_TRUE(ObservationReset());
            EXPECT_EQ(ReactivationCommands(), 0);
        });
    });
}

TEST_F(MainWindowTest, ConsoleConnectAndDisconnectFollowTheSessionOtherEventsDoNot) {
    struct Case {
        win::WPARAM event;
        const char16_t* trace; // null: nothing happens
        int active;
    };
    // The order of the rows matters, because sessionActive carries over from one to the next.
    // Event 2 sets it to 0 and it must stay 0 through 5 and 7; event 1 sets it to 1 and it must
    // stay 1 through 8 and 6.
    const Case cases[] = {{2, u"Logoff", 0}, {5, nullptr, 0}, {7, nullptr, 0},
                          {1, u"Logon", 1},  {8, nullptr, 1}, {6, nullptr, 1}};
    Start(u"", [&](sim::IdleScript& s) {
        for (const Case& c : cases) {
            s.Then([&] {
                 DirtyObservation();
                 capture->Clear();
                 M().session.Change(c.event);
             }).Then([&] {
                SCOPED_TRACE(c.event);
                EXPECT_EQ(app->state.sessionActive, c.active);
                // Both connecting and disconnecting make the observer forget, so readings from
                // before the switch do not count afterwards. The ignored events must leave the
                // dirty values standing.
                EXPECT_EQ(ObservationReset(), c.trace != nullptr);
                EXPECT_EQ(Trace(), c.trace ? Lines{c.trace} : Lines{});
            });
        }
    });
}

TEST_F(MainWindowTest, AnEndingSessionDestroysTheWindowOnlyWhenItReallyEnds) {
    int code = Start(
        u"",
        [&](sim::IdleScript& s) {
            s.Then([&] {
                 capture->Clear();
                 // A wParam of 0 says that the session is not ending after all. The message is
                 // traced, but the window stays and the program runs on until the second message
                 // comes with 1.
                 PostToWindow(win::WM_ENDSESSION, 0, 0);
             }).Then([&] {
                EXPECT_EQ(Trace(), Lines{u"End Session"});
                EXPECT_NE(Window(), nullptr);
                PostToWindow(win::WM_ENDSESSION, 1, 0);
            });
        },
        false);
    EXPECT_EQ(code, 0);
    // The capture was cleared before the first of the two messages and not between them, which is
    // why "End Session" stands here twice.
    EXPECT_EQ(Trace(),
              (Lines{u"End Session", u"End Session", u"Destroy Main Window", u"Normal End"}));
}

TEST_F(MainWindowTest, ARecreatedTaskbarGetsTheIconBack) {
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             capture->Clear();
             M().notificationArea.RecreateTaskbar();
             // At this point the new taskbar is there but the program has not yet handled the
             // news, so the icon is missing. The next step finds it added again.
             EXPECT_EQ(Icon(), nullptr);
         }).Then([&] {
            EXPECT_TRUE(Contains(Trace(), u"Taskbar re-created"));
            ASSERT_NE(Icon(), nullptr);
            EXPECT_EQ(Icon()->tip, u"Orientix Utility");
        });
    });
}

TEST_F(MainWindowTest, TheTrayMenuShowsTheStateAndItsChoiceArrivesAsACommand) {
    StoreChoices(1, 0, 1);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             // The choice is queued before the click, because the menu picks it up while it is
             // open. The chosen item then travels as an ordinary command and is stored like one.
             M().menus.Choose(IDM_AUTOPAUSE);
             M().notificationArea.RightClick(Window());
         }).Then([&] {
            ASSERT_EQ(M().menus.tracked.size(), 1u);
            const auto& items = M().menus.tracked[0].items;
            ASSERT_FALSE(items.empty());
            // The program started paused, so the first item offers the opposite action.
            EXPECT_EQ(items[0].text, u"&Resume Rotation");
            EXPECT_EQ(app->state.autoPauseEnabled, 1);
            EXPECT_EQ(Stored(u"AutoPause"), 1u);
        });
    });
}

// Two runs on one machine with the same sensor sample. The paused run must leave the display log
// empty, which is also what lets the second run expect a total of exactly 1.
TEST_F(MainWindowTest, TheObservingTicksTurnTheDisplayUnlessPaused) {
    // Held upright, the screen's right edge down.
    M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
    StoreChoices(1, 0, 0);
    Start(u"", [&](sim::IdleScript& s) { s.Wait(5000); });
    EXPECT_TRUE(M().display.ApplyLog().empty()) << "paused";

    StoreChoices(0, 0, 0);
    Start(u"", [&](sim::IdleScript& s) {
        s.Wait(5000).Then([&] {
            // One turn in 5000 ms: once the display has followed the sensor, later ticks with the
            // same sample must not apply it again.
            ASSERT_EQ(M().display.ApplyLog().size(), 1u);
            EXPECT_NE(M().display.monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_IDENTITY);
        });
    });
}

TEST_F(MainWindowTest, ARefusedObservingTimerIsTracedAndStartedLaterWithoutARestart) {
    enum class Then { wait, resume, taskbar };
    struct Case {
        const char* what;
        int refusals; // SetTimer calls refused from the window's creation on
        Then then;
    };
    // With one refusal the observing timer fails but the retry timer starts and mends it. With
    // two, neither runs, and the program has to wait for an event that makes it try again: a
    // resume or a new taskbar.
    const Case cases[] = {
        {"the retry timer starts it", 1, Then::wait},
        {"the retry timer refused too: a resume starts it", 2, Then::resume},
        {"the retry timer refused too: a new taskbar starts it", 2, Then::taskbar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a machine of its own, so refusals, stored values and display turns do not
        // reach the next one. Prepare comes after the machine is made, and Unprepare runs while it
        // still exists.
        sim::Machine machine;
        Prepare();
        // Held upright, the screen's right edge down.
        M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
        StoreChoices(0, 0, 0);
        M().windows.refusedTimerStarts = c.refusals;
        Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] {
                 EXPECT_TRUE(Contains(Trace(), u"* Observing Timer Start Failed : Error = 1450 "
                                               u"(0x000005AA)"))
                     << Joined(Trace());
                 EXPECT_EQ(Icon() != nullptr, true) << "the icon shows all the same";
                 // A refused timer does not count as a failed start: the icon is up and the stored
                 // InitStatus is 0.
                 EXPECT_EQ(Stored(u"InitStatus"), 0u);
             })
                .Wait(c.then == Then::wait ? 0 : 20000)
                .Then([&] {
                    // In the first case this runs without a wait, before the retry has come. In
                    // the other two 20000 ms have passed, which shows that nothing starts the
                    // timer by itself until the event below.
                    EXPECT_TRUE(M().display.ApplyLog().empty()) << "no timer, no turn";
                    if (c.then == Then::resume) {
                        PostToWindow(win::WM_POWERBROADCAST, 7, 0);
                    } else if (c.then == Then::taskbar) {
                        M().notificationArea.RecreateTaskbar();
                    }
                })
                .Wait(10000)
                .Then([&] { EXPECT_EQ(M().display.ApplyLog().size(), 1u) << "turned at last"; });
        });
        Unprepare();
    }
}

TEST_F(MainWindowTest, RefusedSessionNotificationsAreTracedAndRegisteredOnceTheServicesAreUp) {
    // Early at logon the terminal services answer three times before they are up.
    M().session.refusedRegistrations = 3;
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] { EXPECT_TRUE(M().session.registrations.empty()); })
            .Wait(3 * kStartRetryMs + 100)
            .Then([&] {
                Lines trace = Trace();
                EXPECT_EQ(std::count(trace.begin(), trace.end(),
                                     std::u16string(u"* Session Notification Register Failed : "
                                                    u"Error = 1702 (0x000006A6)")),
                          3);
                // Exactly one registration, so the retries stop at the first success and do not
                // register the window again.
                ASSERT_EQ(M().session.registrations.size(), 1u);
                EXPECT_EQ(M().session.registrations[0].window, Window());
                EXPECT_EQ(M().session.registrations[0].flags, win::NOTIFY_FOR_THIS_SESSION);
                capture->Clear();
                // Goes beyond the recorded registration: a real session event must now reach the
                // window and change the state.
                M().session.Change(win::WTS_CONSOLE_DISCONNECT);
            })
            .Then([&] {
                EXPECT_EQ(app->state.sessionActive, 0) << "the console switch is seen";
                // Nothing is missing any more: no retries, nothing more traced.
                capture->Clear();
            })
            .Wait(2 * kStartRetryMs)
            .Then([&] {
                for (const auto& line : Trace()) {
                    // With a start position of 0, rfind tests for a prefix only, and npos means
                    // that the line does not begin that way. Other lines, such as those of the
                    // observing timer, are allowed.
                    EXPECT_EQ(line.rfind(u"* Session", 0), std::u16string::npos);
                }
            });
    });
}

// Faults the program cannot mend, and what the user keeps through them.
TEST_F(MainWindowTest, ARefusedRegistryWriteKeepsTheChoiceInMemory) {
    // Held upright, the screen's right edge down.
    M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
    StoreChoices(0, 0, 0);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             // The key is open and readable, but writing it is refused from now on.
             M().registry.RefuseWrites(win::HKEY_CURRENT_USER, shelltest::kUserKey);
             // The write is refused from before this command on, so memory and registry part here:
             // paused becomes 1 while the stored value remains the 0 that StoreChoices put there.
             PostCommand(CMD_PAUSE);
         })
            .Wait(5000)
            .Then([&] {
                EXPECT_EQ(app->state.paused, 1) << "the choice holds for this run";
                EXPECT_EQ(Stored(u"Pause"), 0u) << "the write was refused";
                EXPECT_TRUE(M().display.ApplyLog().empty()) << "paused: no turn";
                PostToWindow(win::WM_COMMAND, IDM_PAUSE, 0);
            })
            .Wait(5000)
            .Then([&] {
                // The toggle works from the state in memory. Had the program gone back to the
                // stored 0, this command would have paused it and the display would not have
                // turned.
                EXPECT_EQ(app->state.paused, 0);
                EXPECT_EQ(M().display.ApplyLog().size(), 1u) << "resumed: it turns";
            });
    });
}

TEST_F(MainWindowTest, AControllerThatRefusesWritesOrTheGainKeepsTheRotationGoing) {
    SetSystem("EnableGainControl", "1");
    M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
    StoreChoices(0, 0, 0);
    sim::EmbeddedController& ec = M().embeddedController;
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             // The faults begin in a running program, after the start has gone through with a
             // working controller. The resume below then makes the program write to register 1 and
             // meet the refusal.
             ec.setGainStatus = sim::EmbeddedController::kFailed;
             ec.failingWrites = {1}; // the reactivation after a resume fails
             PostToWindow(win::WM_POWERBROADCAST, 7, 0);
         })
            .Wait(5000)
            .Then([&] {
                // Makes sure that the fault really happened. Without a failed write to register 1
                // in the log, the turn checked below would say nothing about surviving one.
                EXPECT_NE(std::find_if(ec.log.begin(), ec.log.end(),
                                       [](const sim::EmbeddedController::Access& a) {
                                           return a.write && a.reg == 1 && a.status != 0;
                                       }),
                          ec.log.end())
                    << "the reactivation was refused";
                EXPECT_FALSE(ec.gainsSet.empty()) << "the gain is still asked for";
                EXPECT_EQ(M().display.ApplyLog().size(), 1u) << "and the screen still turns";
                EXPECT_NE(Icon(), nullptr);
            });
    });
}

// Adds what the box tests need: the texts of the shown boxes in a comparable form, and the number
// of calibrations the controller was really told to do.
class CalibrationTest : public MainWindowTest {
protected:
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : M().dialogs.shown) {
            // Cuts each text at its first full stop, so the constants below end just before
            // theirs. A text without one is taken whole, because find then returns npos.
            texts.push_back(box.text.substr(0, box.text.find(u'.')));
        }
        return texts;
    }
    static constexpr const char16_t* kAsk =
        u"Calibrate the shock sensor now?\r\n\r\nPlace the PC on a flat, level surface and do not "
        u"move it until the calibration has finished";
    static constexpr const char16_t* kFailed = u"The calibration of the shock sensor failed";
    static constexpr const char16_t* kDone = u"The shock sensor has been calibrated";
    // One write of 1 to register 15 stands for one attempt, failed ones included. As the log is
    // never cleared here, the count runs over the whole test.
    int CalibrationCommands() {
        int n = 0;
        for (const auto& a : M().embeddedController.log) {
            n += a.write && a.reg == 15 && a.value == 1 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(CalibrationTest, ASecondRequestWhileTheBoxesAreOpenIsDropped) {
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             // Answers are used up in the order in which the boxes open, so they are queued before
             // the command. The callback runs while its box is still open.
             M().dialogs.Answer(win::IDOK, [&] {
                 // Inside the box's modal loop: another "/C", and the menu's item.
                 PostCommand(CMD_CALIBRATE);
                 PostToWindow(win::WM_COMMAND, IDM_CALIBRATION, 0);
                 // Delivers both requests right now, inside the open box. Left to the main loop
                 // they would arrive after the box has closed, when calibrating no longer blocks
                 // them, and the test would miss its case.
                 M().windows.DispatchPending();
                 EXPECT_EQ(app->state.calibrating, 1);
             });
             M().dialogs.Answer(win::IDOK);
             PostCommand(CMD_CALIBRATE);
         })
            .Then([&] {
                // Four boxes or a second calibration command would mean that one of the nested
                // requests had got through. The flag must also be back at 0, or no later request
                // would be accepted.
                EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAsk, kDone}));
                EXPECT_EQ(CalibrationCommands(), 1);
                EXPECT_EQ(app->state.calibrating, 0);
                const auto& box = M().dialogs.shown[0];
                // The question can be cancelled and has type 0x40001; the closing box below has OK
                // only and type 0x40000.
                EXPECT_EQ(box.type, 0x40001u);
                EXPECT_EQ(box.caption, u"Orientix Utility");
                EXPECT_EQ(box.owner, nullptr);
                EXPECT_EQ(M().dialogs.shown[1].type, 0x40000u);
                // Once the boxes are closed, a request opens them again.
                M().dialogs.Answer(win::IDCANCEL);
                PostCommand(CMD_CALIBRATE);
            })
            .Then([&] {
                // Two boxes from the first request and one question from the second, which is
                // cancelled before anything reaches the controller.
                EXPECT_EQ(Boxes().size(), 3u);
                EXPECT_EQ(CalibrationCommands(), 1) << "cancelled: nothing calibrated";
            });
    });
}

TEST_F(CalibrationTest, AFailedCalibrationIsOfferedAgainUntilCancelledOrDone) {
    sim::EmbeddedController& ec = M().embeddedController;
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             // This outcome stays until it is changed, so each attempt fails. Three OK answers
             // lead to three commands, and the Cancel in the third failure box ends the loop: four
             // boxes in all, the question included.
             ec.commandOutcome.errorBits = 0x8000;
             M().dialogs.Answer(win::IDOK);     // start
             M().dialogs.Answer(win::IDOK);     // failed: again
             M().dialogs.Answer(win::IDOK);     // failed: again
             M().dialogs.Answer(win::IDCANCEL); // failed: give up
             PostToWindow(win::WM_COMMAND, IDM_CALIBRATION, 0);
         })
            .Then([&] {
                EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAsk, kFailed, kFailed, kFailed}));
                EXPECT_EQ(CalibrationCommands(), 3);
                EXPECT_EQ(app->state.calibrating, 0);
                // Clears the shown boxes so that the second half can compare its list from the
                // start. The command count goes on from 3 and is not looked at again.
                M().dialogs.shown.clear();
                // It fails once, then the controller does it.
                M().dialogs.Answer(win::IDOK);
                // The controller is mended while the failure box is open. The OK that closes it
                // starts the second attempt, which succeeds and leads to the closing box.
                M().dialogs.Answer(win::IDOK, [&] { ec.commandOutcome.errorBits = 0; });
                PostToWindow(win::WM_COMMAND, IDM_CALIBRATION, 0);
            })
            .Then([&] {
                EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAsk, kFailed, kDone}));
            });
    });
}

// The maker's utility calibrates for us; one that has not answered when the wait ends may still
// be calibrating, so no Retry is offered that would queue one more calibration behind it: a box
// says what happened. A kept older setting.ini without that text tells the failure, OK only.
class UnansweredCalibrationTest : public CalibrationTest {
protected:
    static constexpr const char16_t* kNoAnswer =
        u"The shock sensor utility did not finish the calibration in time";
    // Runs one calibration through a utility that is too slow, and expects the question followed
    // by a single box with the given text. The two tests differ only in whether setting.ini has
    // the text for this case.
    void CalibrateWithAUtilityBusyBeyondTheWait(const std::u16string& told) {
        SetString(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\GLUtility", u"InstPath",
                  u"C:\\Program Files\\Korvane\\GLUtility");
        win::HWND utility = M().windows.AddForeignWindow(
            CAccelerometer::kUtilityWindowClass, u"GravLock", 0x2400,
            [](win::UINT, win::WPARAM, win::LPARAM) { return win::LRESULT{1}; });
        // The answer comes a full minute after the program has stopped waiting, so the request
        // always ends without one.
        M().windows.SetAnswerAfter(utility, CAccelerometer::kUtilityCalibrationWaitMs + 60000);
        Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] {
                 M().dialogs.Answer(win::IDOK);     // start
                 // More answers are queued than boxes expected. If the second box offered a Retry,
                 // this OK would ask the utility again and the counts below would show it; the
                 // Cancel after it keeps such a loop from running on.
                 M().dialogs.Answer(win::IDOK);     // what comes next, OK: would be a Retry
                 M().dialogs.Answer(win::IDCANCEL); // and then give up
                 PostToWindow(win::WM_COMMAND, IDM_CALIBRATION, 0);
             }).Then([&] {
                EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kAsk, told}));
                ASSERT_EQ(M().dialogs.shown.size(), 2u);
                EXPECT_EQ(M().dialogs.shown[1].type, 0x40000u) << "OK only";
                // A second request would wait behind the first in the busy utility and calibrate
                // once more later, so one message is the limit.
                EXPECT_EQ(M().windows.Get(utility)->received.size(), 1u) << "asked once";
                EXPECT_EQ(app->state.calibrating, 0);
            });
        });
    }
};

TEST_F(UnansweredCalibrationTest, NoRetryAndABoxThatSaysSo) {
    CalibrateWithAUtilityBusyBeyondTheWait(kNoAnswer);
}

TEST_F(UnansweredCalibrationTest, WithoutItsTextTheFailureIsToldOnce) {
    // Takes the text out of the settings, as in an older file. The program then uses the general
    // failure text, still with OK only, since the utility may be at work all the same.
    SetSetting("Daemon", "MSG_CALIBRATENOANSWER", std::nullopt);
    CalibrateWithAUtilityBusyBeyondTheWait(kFailed);
}

TEST_F(CalibrationTest, TheTimerAndCommandsGoOnWhileABoxIsOpen) {
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
            M().dialogs.Answer(win::IDCANCEL, [&] {
                capture->Clear();
                PostCommand(CMD_PAUSE);
                // Lets simulated time pass inside the box. The pause command is handled and the
                // observing timer keeps ticking, at least twice in the second; the ticks are
                // traced although the program is now paused.
                M().windows.RunFor(1000); // the user takes a second to answer
                EXPECT_EQ(app->state.paused, 1);
                Lines trace = Trace();
                EXPECT_GE(std::count(trace.begin(), trace.end(),
                                     std::u16string(u"Enter : Rotation observing timer")),
                          2);
            });
            PostCommand(CMD_CALIBRATE);
        });
    });
    EXPECT_EQ(M().dialogs.shown.size(), 1u);
}

// The end switch or the end of the session while a box or the menu is open: the modal loop
// ends with OK (as under Wine, so does every box after it), and yet nothing more is calibrated,
// no box or menu opens, and the program ends well within the end switch's wait.
TEST_F(CalibrationTest, NothingIsCalibratedOrShownOnceTheWindowGoes) {
    enum class Open { start, retry, done, menu, clickAfterEnd };
    enum class End { endSwitch, endSession };
    struct Case {
        const char* what;
        Open open;
        End end;
    };
    // Each way to be busy is paired with both ends, except the click after the end, which needs
    // the end switch: its message is posted, so there is still a window to click on.
    const Case cases[] = {
        {"start box, end switch", Open::start, End::endSwitch},
        {"retry box, end switch", Open::retry, End::endSwitch},
        {"done box, end switch", Open::done, End::endSwitch},
        {"menu, end switch", Open::menu, End::endSwitch},
        {"click after the end switch", Open::clickAfterEnd, End::endSwitch},
        {"start box, session ends", Open::start, End::endSession},
        {"retry box, session ends", Open::retry, End::endSession},
        {"done box, session ends", Open::done, End::endSession},
        {"menu, session ends", Open::menu, End::endSession},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine machine;
        Prepare();
        sim::EmbeddedController& ec = M().embeddedController;
        std::size_t boxesAtEnd = 0;
        std::size_t menusAtEnd = 0;
        int calibrationsAtEnd = 0;
        bool ended = false;
        std::uint64_t endedAt = 0;
        // Takes a snapshot at the moment the end comes. A box that is open then is already in the
        // list, so equal counts after the run mean that nothing followed. The lambda refers to
        // locals of this pass, which live until Start has returned.
        auto end = [&] {
            ended = true;
            boxesAtEnd = M().dialogs.shown.size();
            menusAtEnd = M().menus.tracked.size();
            calibrationsAtEnd = CalibrationCommands();
            endedAt = M().clock.Now();
            if (c.end == End::endSwitch) {
                PostToWindow(win::WM_DESTROY, 0, 0); // as a start with "/e" posts it
            } else {
                // Sent, not posted: the message is handled before the call returns, still inside
                // the box or menu. The end switch's message waits in the queue until the modal
                // loop fetches it.
                win::SendMessageW(Window(), win::WM_ENDSESSION, 1, 0);
            }
        };
        int code = Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] {
                switch (c.open) {
                case Open::start:
                    M().dialogs.Answer(win::IDOK, end);
                    PostCommand(CMD_CALIBRATE);
                    break;
                case Open::retry:
                    // Fails for a good while, so that a retry loop that goes on shows itself.
                    ec.nextOutcomes.assign(40, sim::EmbeddedController::Outcome{0, 0x8000});
                    M().dialogs.Answer(win::IDOK);
                    M().dialogs.Answer(win::IDCANCEL, end);
                    PostCommand(CMD_CALIBRATE);
                    break;
                case Open::done:
                    M().dialogs.Answer(win::IDOK);
                    // The calibration succeeds here and the end comes in the closing box, so the
                    // one command before it belongs to the snapshot.
                    M().dialogs.Answer(win::IDOK, end);
                    PostCommand(CMD_CALIBRATE);
                    break;
                case Open::menu:
                    // The calibration item is clicked as the end comes.
                    M().menus.Choose(IDM_CALIBRATION, [&] {
                        end();
                        // After a sent end of session the window may already be gone. After the
                        // end switch it still exists, and the click is queued behind the
                        // WM_DESTROY.
                        if (Window() != nullptr) {
                            PostToWindow(win::WM_COMMAND, IDM_CALIBRATION, 0);
                        }
                    });
                    M().notificationArea.RightClick(Window());
                    break;
                case Open::clickAfterEnd:
                    // Here the end is already in the queue when the click and the calibration
                    // request are made, so both come too late and must be dropped.
                    end();
                    M().notificationArea.RightClick(Window());
                    PostCommand(CMD_CALIBRATE);
                    break;
                }
            });
        });
        EXPECT_EQ(code, 0);
        // Guards the comparisons below: had the callback never run, the snapshots would all be 0
        // and prove nothing.
        EXPECT_TRUE(ended) << "the end never came";
        EXPECT_EQ(M().dialogs.shown.size(), boxesAtEnd) << "a box after the end";
        EXPECT_EQ(M().menus.tracked.size(), menusAtEnd) << "a menu after the end";
        EXPECT_EQ(CalibrationCommands(), calibrationsAtEnd) << "calibrated after the end";
        // Measured on the simulated clock from the moment of the end, so time spent in the boxes
        // before does not count.
        EXPECT_LT(M().clock.Now() - endedAt, 12000u);
        EXPECT_EQ(Trace().back(), u"Normal End");
        Unprepare();
    }
}

class HelpTest : public MainWindowTest {};

TEST_F(HelpTest, TheHelpItemStartsTheLauncherWithTheQuotedPathAndTheDocument) {
    // The launcher must exist before the help item is used, as a missing one starts nothing.
    M().files.AddVirtualFile(kLauncherPath);
    Start(u"",
          [&](sim::IdleScript& s) { s.Then([&] { PostToWindow(win::WM_COMMAND, IDM_HELP, 0); }); });
    ASSERT_EQ(M().kernel.Started().size(), 1u);
    const sim::Process& p = *M().kernel.Started()[0];
    // The path contains a blank, so it is quoted in the command line; the application name beside
    // it is passed without quotes. The document follows after one blank, as a bare name.
    EXPECT_EQ(p.commandLine, u"\"" + std::u16string(kLauncherPath) + u"\" Readme.html");
    EXPECT_EQ(p.applicationName, kLauncherPath);
    EXPECT_EQ(p.creationFlags, win::NORMAL_PRIORITY_CLASS);
    EXPECT_FALSE(p.inheritHandles);
    EXPECT_FALSE(p.environmentGiven);
    // The launcher gets the program's own current folder, and neither handles nor an environment
    // block of its own are passed on.
    EXPECT_EQ(p.currentDirectory, M().files.currentFolder);
    EXPECT_EQ(p.startupInfoSize, 104u);
    EXPECT_EQ(p.startupInfoFlags, 0u);
}

TEST_F(HelpTest, LaunchingClosesItsHandlesAndAMissingLauncherStartsNothing) {
    // LaunchHelp is called directly, without a running program. It gives -1 when nothing was
    // started and 0 on success.
    EXPECT_EQ(LaunchHelp(kHelpLauncher, kHelpDocument), -1);
    EXPECT_TRUE(M().kernel.Started().empty());

    M().files.AddVirtualFile(kLauncherPath);
    EXPECT_EQ(LaunchHelp(kHelpLauncher, kHelpDocument), 0);
    // Starting a process yields handles to the process and its thread. Both must be closed after
    // the start, or each use of the help item would leave two open.
    EXPECT_EQ(M().kernel.OpenHandleCount(), 0u);
    EXPECT_EQ(LaunchHelp(kHelpLauncher, u""), 0);
    ASSERT_EQ(M().kernel.Started().size(), 2u);
    // An empty document adds nothing, not even the separating blank: the command line ends with
    // the closing quote.
    EXPECT_EQ(M().kernel.Started()[1]->commandLine, u"\"" + std::u16string(kLauncherPath) + u"\"");
}

TEST_F(HelpTest, ACommandLineOf260CharactersOrMoreIsNotStarted) {
    struct Case {
        std::size_t folderLength; // the program folder, "C:\aaa..."
        int result;
    };
    // The command line is the folder, "\DocLauncher.exe" in quotes, a blank and "Readme.html".
    for (Case c : {Case{229, 0}, Case{230, -1}, Case{245, -1}}) {
        // "C:\" takes 3 characters, so the filling makes the folder exactly folderLength long.
        std::u16string folder = u"C:\\" + std::u16string(c.folderLength - 3, u'a');
        M().files.executablePath = folder + u"\\orientix.exe";
        // The launcher exists in every case, so a -1 can only come from the length of the command
        // line.
        M().files.AddVirtualFile(folder + u"\\DocLauncher.exe");
        std::size_t before = M().kernel.Started().size();
        EXPECT_EQ(LaunchHelp(kHelpLauncher, kHelpDocument), c.result) << c.folderLength;
        EXPECT_EQ(M().kernel.Started().size() - before, c.result == 0 ? 1u : 0u);
        if (c.result == 0) {
            // For the folder of 229: 16 characters of "\DocLauncher.exe", 2 quotes, 1 blank and 11
            // of "Readme.html" make 259, the longest that is started. One character more in the
            // folder gives 260 and is refused.
            EXPECT_EQ(M().kernel.Started().back()->commandLine.size(), 259u);
        }
    }
}

class RestartTest : public MainWindowTest {};

TEST_F(RestartTest, TheChoicesOfOneRunAreThoseOfTheNext) {
    StoreChoices(0, 0, 1);
    Start(u"", [&](sim::IdleScript& s) {
        // Every choice ends up different from its stored start value: pause and auto-pause go from
        // 0 to 1, the balloon from 1 to 0. A choice that was not written would show at once.
        s.Then([&] { PostCommand(CMD_PAUSE); })
            .Then([&] { PostCommand(CMD_AUTOPAUSE_TOGGLE); })
            .Then([&] { PostToWindow(win::WM_COMMAND, IDM_BALLOON_PAUSE, 0); });
    });
    EXPECT_EQ(Stored(u"Pause"), 1u);
    EXPECT_EQ(Stored(u"AutoPause"), 1u);
    EXPECT_EQ(Stored(u"BalloonPause"), 0u);
    // The resident's mutex must be gone with the first run, since a start that finds a resident
    // copy ends without taking over.
    EXPECT_FALSE(M().kernel.MutexExists(kResidentName));

    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
            // The second run has a new state and shares just the machine with the first, so these
            // values can have come only from the registry.
            EXPECT_EQ(app->state.paused, 1);
            EXPECT_EQ(app->state.autoPauseEnabled, 1);
            EXPECT_EQ(app->state.balloonOnPause, 0);
        });
    });
    EXPECT_EQ(M().exitCodes, (std::vector<int>{0, 0}));
}

TEST_F(RestartTest, AStoredValueOtherThanZeroOrOneFallsBackToSettingIniAndIsWrittenBack) {
    // 7 is neither of the two valid values. The default is set to 1, so the result differs both
    // from the bad value and from a plain 0, and the stored value must be repaired to match.
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"Pause", 7);
    SetDefault("Pause", "1");
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
            EXPECT_EQ(app->state.paused, 1);
            EXPECT_EQ(Stored(u"Pause"), 1u);
        });
    });
}

class OtherStartsTest : public MainWindowTest {};

// Further starts of the program while the resident copy runs, on the same simulated machine
// (the program's own code, without a process of their own).
TEST_F(OtherStartsTest, ASwitchStartSteersTheResidentCopyAndAPlainStartEnds) {
    // Runs a whole further start inside a step of the resident copy. It has its own Application
    // and its own capture, so its trace can be checked apart while app and Window() still mean the
    // resident copy.
    auto another = [&](const char16_t* commandLine) {
        harness::DebugCapture own;
        Application second;
        int code = OrientixMain(second, win::GetModuleHandleW(nullptr), commandLine);
        return std::make_pair(code, shelltest::Messages(own));
    };
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             auto [code, trace] = another(u"orientix.exe /pp");
             EXPECT_EQ(code, 0);
             EXPECT_EQ(trace.back(), u"Command line option/pp");
         }).Then([&] {
            // The second start has only sent its command and ended. The resident copy handles it
            // between the two steps, which is why the pause is checked here and not right after
            // the call.
            EXPECT_EQ(app->state.paused, 1);
            auto [code, trace] = another(u"orientix.exe");
            EXPECT_EQ(code, 0);
            // Only the last two lines are compared, as the start traces others before it finds the
            // resident copy. That copy must keep its window.
            EXPECT_EQ(Lines(trace.end() - 2, trace.end()), (Lines{u"Second Instance", u"Exit"}));
            EXPECT_NE(Window(), nullptr);
        });
    });
}

} // namespace
