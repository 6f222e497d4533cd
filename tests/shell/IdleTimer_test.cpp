// StopTimerWhenIdle: the observing timer stops while no tick could change anything and starts
// again, with a tick at once, on the message that ends the state; whatever else arrives in the
// meantime does what it always does. Without the option the timer never stops.
#include "app_fixture.h"

#include "platform/session.h"

#include <functional>

namespace {

using shelltest::AppTest;
using shelltest::Contains;
using shelltest::Joined;
using Lines = std::vector<std::u16string>;

constexpr std::uint64_t kHourMs = 3600000;
constexpr const char16_t* kButtons =
    u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";

class IdleTimerTest : public AppTest {
public:
    void Option(bool on) {
        if (on) {
            settingIni += "[Power]\r\nStopTimerWhenIdle=1\r\n";
            WriteSettingIni();
        }
    }
    void Gain(bool on) { SetSystem("EnableGainControl", on ? "1" : "0"); }
    bool TimerRuns() { return M().windows.TimerRunning(Window(), 0); }
    // Whether the first trace line of an observing tick came since the last Clear, and before
    // any virtual time passed.
    bool TickedAtOnce(std::uint64_t since) {
        return M().clock.Now() == since && Contains(Trace(), u"Enter : Rotation observing timer");
    }
    void Pause() { PostCommand(CMD_PAUSE); }
    void Resume() { PostCommand(CMD_RESUME); }
};

struct IdleState {
    const char* name;
    bool gain;
    std::function<void(IdleTimerTest&)> enter;
    std::function<void(IdleTimerTest&)> leave;
    bool stops; // with the option
};

const IdleState kStates[] = {
    {"another session", true,
     [](IdleTimerTest& t) { t.M().session.Change(win::WTS_CONSOLE_DISCONNECT); },
     [](IdleTimerTest& t) { t.M().session.Change(win::WTS_CONSOLE_CONNECT); }, true},
    {"paused by command, gain off", false, [](IdleTimerTest& t) { t.Pause(); },
     [](IdleTimerTest& t) { t.Resume(); }, true},
    {"paused by the menu, gain off", false,
     [](IdleTimerTest& t) { t.PostToWindow(win::WM_COMMAND, IDM_PAUSE, 0); },
     [](IdleTimerTest& t) { t.PostToWindow(win::WM_COMMAND, IDM_PAUSE, 0); }, true},
    {"paused, gain on: the gain is still decided", true, [](IdleTimerTest& t) { t.Pause(); },
     [](IdleTimerTest& t) { t.Resume(); }, false},
    {"an external monitor, gain off", false, [](IdleTimerTest& t) { t.M().display.ShowExtended(); },
     [](IdleTimerTest& t) {
         t.M().display.ShowInternalOnly();
         t.PostToWindow(win::WM_DISPLAYCHANGE, 32, 0);
     },
     true},
    {"an external monitor, gain on", true, [](IdleTimerTest& t) { t.M().display.ShowExtended(); },
     [](IdleTimerTest& t) {
         t.M().display.ShowInternalOnly();
         t.PostToWindow(win::WM_DISPLAYCHANGE, 32, 0);
     },
     false},
    {"the display off, gain off", false,
     [](IdleTimerTest& t) { t.M().session.SwitchDisplay(false); },
     [](IdleTimerTest& t) { t.M().session.SwitchDisplay(true); }, true},
    {"the display off, gain on: the gain is still decided", true,
     [](IdleTimerTest& t) { t.M().session.SwitchDisplay(false); },
     [](IdleTimerTest& t) { t.M().session.SwitchDisplay(true); }, false},
};

TEST_F(IdleTimerTest, TheTimerStopsOnlyWithTheOptionAndStartsWithATickOnTheEndingMessage) {
    for (bool option : {false, true}) {
        for (const IdleState& state : kStates) {
            SCOPED_TRACE(testing::Message() << state.name << (option ? ", option on" : ""));
            sim::Machine machine;
            Prepare();
            Option(option);
            Gain(state.gain);
            bool stops = option && state.stops;
            auto wakeUps = std::make_shared<std::uint64_t>();
            auto since = std::make_shared<std::uint64_t>();
            Start(u"", [&](sim::IdleScript& s) {
                s.Wait(1000)
                    .Then([&] {
                        ASSERT_EQ(app->state.gainControlEnabled, state.gain ? 1 : 0);
                        EXPECT_EQ(app->state.stopTimerWhenIdle, option ? 1 : 0);
                        EXPECT_EQ(
                            Contains(Trace(), u"INI::Power Stop Timer When Idle = 1 (0x00000001)"),
                            option);
                        EXPECT_TRUE(TimerRuns());
                        state.enter(*this);
                    })
                    .Wait(1000) // a tick sees an external monitor
                    .Then([&] {
                        EXPECT_EQ(TimerRuns(), !stops);
                        *wakeUps = M().windows.timerMessages;
                    })
                    .Wait(kHourMs)
                    .Then([&] {
                        std::uint64_t ticks = M().windows.timerMessages - *wakeUps;
                        if (stops) {
                            EXPECT_EQ(ticks, 0u) << "no wake-up in an hour";
                        } else {
                            EXPECT_EQ(ticks, kHourMs / 500);
                        }
                        capture->Clear();
                        *since = M().clock.Now();
                        state.leave(*this);
                    })
                    .Then([&] {
                        EXPECT_TRUE(TimerRuns());
                        if (stops) {
                            EXPECT_TRUE(TickedAtOnce(*since)) << Joined(Trace());
                        }
                    });
            });
            Unprepare();
        }
    }
}

// A stopped timer skips ticks that would have reset the observer (paused, another session, an
// external monitor) or gone on with it (the display off). Played with the option off and on, the
// same sequence must give the same turns and auto-pause state: a hold half done when the state
// began, and an auto-pause entered before it.
TEST_F(IdleTimerTest, AStoppedTimerLeavesTheObserverAsTheSkippedTicksWould) {
    struct Checkpoint {
        std::size_t turns;
        int autoPaused;
        bool operator==(const Checkpoint& o) const {
            return turns == o.turns && autoPaused == o.autoPaused;
        }
    };
    const auto rightEdgeDown = sim::ShockSensorDriver::MakeSample(0, -40, 100);
    for (const IdleState& state : kStates) {
        if (state.gain || !state.stops) {
            continue;
        }
        std::vector<Checkpoint> played[2];
        for (bool option : {false, true}) {
            SCOPED_TRACE(testing::Message() << state.name << (option ? ", option on" : ""));
            sim::Machine machine;
            Prepare();
            Option(option);
            Gain(false);
            std::vector<Checkpoint>& seen = played[option ? 1 : 0];
            auto checkpoint = [&] {
                seen.push_back({M().display.ApplyLog().size(), app->engine.observation.autoPaused});
            };
            auto stoppedFor10s = [&](sim::IdleScript& s) {
                s.Then([&] { state.enter(*this); }).Wait(10000).Then([&] {
                    EXPECT_EQ(TimerRuns(), !option);
                    state.leave(*this);
                });
            };
            Start(u"", [&](sim::IdleScript& s) {
                s.Then([&] {
                     PostCommand(CMD_AUTOPAUSE_ON);
                     M().shockSensorDriver.steadySample = rightEdgeDown;
                 }).Wait(700); // about half the hold
                stoppedFor10s(s);
                s.Wait(600).Then(checkpoint).Wait(1000).Then(checkpoint).Then([&] {
                    // Turned back by hand: auto-pause keeps it so.
                    M().display.monitors[0].rotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
                    PostToWindow(win::WM_DISPLAYCHANGE, 32, 0);
                });
                s.Wait(3000).Then(checkpoint);
                stoppedFor10s(s);
                s.Wait(3000).Then(checkpoint);
            });
            Unprepare();
        }
        SCOPED_TRACE(state.name);
        ASSERT_EQ(played[0].size(), 4u);
        EXPECT_EQ(played[0][1].turns, 1u) << "the hold ends in the seed's way";
        EXPECT_EQ(played[0][2].autoPaused, 1);
        for (std::size_t i = 0; i < played[0].size(); ++i) {
            EXPECT_TRUE(played[1][i] == played[0][i])
                << "checkpoint " << i << ": option on " << played[1][i].turns << " turns, "
                << "auto-pause " << played[1][i].autoPaused << "; off " << played[0][i].turns
                << ", " << played[0][i].autoPaused;
        }
    }
}

// Stopped by an external monitor that goes away unannounced (removed while the session was
// disconnected, or while the display slept): every message that can end a stopped state makes
// the tick that looks at the desktop again.
TEST_F(IdleTimerTest, EveryMessageThatCanEndAStoppedStateLooksAgain) {
    struct Event {
        const char* name;
        std::function<void(IdleTimerTest&)> before; // while the monitor is still there
        std::function<void(IdleTimerTest&)> send;
    };
    auto nothing = [](IdleTimerTest&) {};
    auto session = [](win::WPARAM event) {
        return [event](IdleTimerTest& t) { t.M().session.Change(event); };
    };
    const Event events[] = {
        {"console connect", session(win::WTS_CONSOLE_DISCONNECT),
         session(win::WTS_CONSOLE_CONNECT)},
        {"logon", nothing, session(win::WTS_SESSION_LOGON)},
        {"unlock", session(win::WTS_SESSION_LOCK), session(win::WTS_SESSION_UNLOCK)},
        {"resume", nothing, [](IdleTimerTest& t) { t.PostToWindow(win::WM_POWERBROADCAST, 7, 0); }},
        {"display change", nothing,
         [](IdleTimerTest& t) { t.PostToWindow(win::WM_DISPLAYCHANGE, 32, 0); }},
        {"monitor power", [](IdleTimerTest& t) { t.M().session.SwitchDisplay(false); },
         [](IdleTimerTest& t) { t.M().session.SwitchDisplay(true); }},
        {"a new taskbar", nothing,
         [](IdleTimerTest& t) { t.M().notificationArea.RecreateTaskbar(); }},
    };
    for (const Event& event : events) {
        SCOPED_TRACE(event.name);
        sim::Machine machine;
        Prepare();
        Option(true);
        Gain(false);
        auto since = std::make_shared<std::uint64_t>();
        Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] { M().display.ShowExtended(); })
                .Wait(1000)
                .Then([&] {
                    ASSERT_FALSE(TimerRuns());
                    event.before(*this);
                })
                .Wait(1000)
                .Then([&] {
                    EXPECT_FALSE(TimerRuns());
                    M().display.ShowInternalOnly(); // no message tells of it
                    capture->Clear();
                    *since = M().clock.Now();
                    event.send(*this);
                })
                .Then([&] {
                    EXPECT_TRUE(TimerRuns());
                    EXPECT_TRUE(TickedAtOnce(*since)) << Joined(Trace());
                });
        });
        Unprepare();
    }
}

// In notebook mode and in the cradle only the button driver's values can make a turn possible
// again, and they are watched: with the gain control off the timer stops there, and a change of
// the values ticks at once. Where the registry refuses the watch, the timer runs on and reads
// the values again every few seconds.
TEST_F(IdleTimerTest, NotebookModeAndTheCradleStopTheTimerUntilTheButtonDriverWrites) {
    struct Case {
        const char* name;
        win::DWORD product; // the system manager's word
        const char16_t* switchKey;
        win::DWORD aside; // the switch's report while no turn is possible
        bool option;
        bool refused; // the registry refuses change notifications
        bool stops;
    };
    const Case cases[] = {
        {"convertible in notebook mode", 2, u"3", 0, true, false, true},
        {"slate in its cradle", 4, u"4", 1, true, false, true},
        {"notebook mode, option off", 2, u"3", 0, false, false, false},
        {"notebook mode, the watch refused", 2, u"3", 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Machine machine;
        Prepare();
        MakeProduct(c.product);
        Option(c.option);
        Gain(false);
        M().registry.notificationsRefused = c.refused;
        auto key = [&](const char16_t* sub) { return std::u16string(kButtons) + u"\\" + sub; };
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, kButtons, u"RotateBtnIndex", 3);
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, kButtons, u"DockBtnIndex", 4);
        for (const char16_t* sub : {u"3", u"4"}) {
            M().registry.SetDword(win::HKEY_LOCAL_MACHINE, key(sub), u"SwitchState1", 1);
            M().registry.SetDword(win::HKEY_LOCAL_MACHINE, key(sub), u"SwitchState2", 0);
            M().registry.SetDword(win::HKEY_LOCAL_MACHINE, key(sub), u"SwitchReportState",
                                  sub == std::u16string(c.switchKey) ? c.aside : 0);
        }
        M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
        auto wakeUps = std::make_shared<std::uint64_t>();
        auto since = std::make_shared<std::uint64_t>();
        Start(u"", [&](sim::IdleScript& s) {
            s.Wait(2000)
                .Then([&] {
                    EXPECT_EQ(TimerRuns(), !c.stops);
                    *wakeUps = M().windows.timerMessages;
                })
                .Wait(kHourMs)
                .Then([&] {
                    EXPECT_EQ(M().windows.timerMessages - *wakeUps, c.stops ? 0u : kHourMs / 500);
                    EXPECT_EQ(M().display.ApplyLog().size(), 0u) << "no turn possible";
                    capture->Clear();
                    *since = M().clock.Now();
                    M().registry.SetDword(win::HKEY_LOCAL_MACHINE, key(c.switchKey),
                                          u"SwitchReportState", 1 - c.aside);
                })
                .Then([&] {
                    EXPECT_TRUE(TimerRuns());
                    if (c.stops) {
                        EXPECT_TRUE(TickedAtOnce(*since)) << Joined(Trace());
                    }
                })
                .Wait(3000)
                .Then([&] { EXPECT_EQ(M().display.ApplyLog().size(), 1u) << "turned"; });
        });
        Unprepare();
    }
}

// Group Policy's refresh reaches a stopped timer too: the loop waits on the policy keys' watch,
// so a policy that ends the pause makes the tick at once.
TEST_F(IdleTimerTest, APolicyWrittenWhileTheTimerIsStoppedIsAppliedAtOnce) {
    Option(true);
    Gain(false);
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"Pause", 1);
    auto since = std::make_shared<std::uint64_t>();
    Start(u"", [&](sim::IdleScript& s) {
        s.Wait(2000)
            .Then([&] {
                ASSERT_FALSE(TimerRuns()) << "paused";
                capture->Clear();
                *since = M().clock.Now();
                M().registry.SetDword(win::HKEY_LOCAL_MACHINE,
                                      u"SOFTWARE\\Policies\\Korvane\\Orientix", u"Pause", 0);
            })
            .Then([&] {
                EXPECT_EQ(app->state.paused, 0) << Joined(Trace());
                EXPECT_TRUE(TimerRuns());
                EXPECT_TRUE(TickedAtOnce(*since)) << Joined(Trace());
            });
    });
}

// GainInterval: with the gain control on, a state in which no turn is possible still decides
// the gain, at the gain interval; the end of the state ticks at once and the timer runs at its
// own period again. Without StopTimerWhenIdle the key does nothing.
TEST_F(IdleTimerTest, WhileOnlyTheGainIsDecidedTheTimerRunsAtTheGainInterval) {
    constexpr std::uint64_t kGainMs = 5000;
    for (bool option : {true, false}) {
        for (const IdleState& state : kStates) {
            if (!state.gain || state.stops) {
                continue; // the states that keep the timer running for the gain
            }
            SCOPED_TRACE(testing::Message() << state.name << (option ? "" : ", option off"));
            sim::Machine machine;
            Prepare();
            Option(option);
            settingIni += std::string(option ? "" : "[Power]\r\n") + "GainInterval=5000\r\n";
            WriteSettingIni();
            Gain(true);
            auto wakeUps = std::make_shared<std::uint64_t>();
            auto since = std::make_shared<std::uint64_t>();
            Start(u"", [&](sim::IdleScript& s) {
                s.Then([&] {
                     EXPECT_EQ(app->state.gainIntervalMs, option ? 5000 : 0);
                     state.enter(*this);
                 })
                    .Wait(1000)
                    .Then([&] { *wakeUps = M().windows.timerMessages; })
                    .Wait(kHourMs)
                    .Then([&] {
                        EXPECT_EQ(M().windows.timerMessages - *wakeUps,
                                  kHourMs / (option ? kGainMs : 500));
                        capture->Clear();
                        *since = M().clock.Now();
                        state.leave(*this);
                    })
                    .Then([&] {
                        if (option) {
                            EXPECT_TRUE(TickedAtOnce(*since)) << Joined(Trace());
                        }
                        *wakeUps = M().windows.timerMessages;
                    })
                    .Wait(10000)
                    .Then([&] { EXPECT_EQ(M().windows.timerMessages - *wakeUps, 20u); });
            });
            Unprepare();
        }
    }
}

// Laid flat while paced, the gain goes low within one gain interval plus GainHold's hold; set in
// the cradle, where the button driver reports it, it goes high at once.
TEST_F(IdleTimerTest, AtTheGainIntervalTheGainStillFollowsTheTablet) {
    constexpr std::uint64_t kGainMs = 5000;
    for (int holdMs : {0, 3000, 8000}) {
        SCOPED_TRACE(testing::Message() << "GainHold " << holdMs);
        sim::Machine machine;
        Prepare();
        Option(true);
        settingIni += "GainInterval=5000\r\n";
        if (holdMs != 0) {
            settingIni += "[Detection]\r\nGainHold=" + std::to_string(holdMs) + "\r\n";
        }
        WriteSettingIni();
        Gain(true);
        M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
        Start(u"", [&](sim::IdleScript& s) {
            s.Wait(20000)
                .Then([&] {
                    ASSERT_EQ(M().embeddedController.gain, 1u) << "held up: high";
                    Pause();
                })
                .Wait(12345) // paced, at some phase of the gain interval
                .Then([&] {
                    EXPECT_EQ(app->state.gainPacedMs, static_cast<std::int32_t>(kGainMs));
                    M().shockSensorDriver.steadySample =
                        sim::ShockSensorDriver::MakeSample(0, 0, 64);
                })
                .Wait(kGainMs + static_cast<std::uint64_t>(holdMs))
                .Then([&] {
                    EXPECT_EQ(M().embeddedController.gain, 0u) << "laid flat: low";
                    M().embeddedController.switchStatus = sim::EmbeddedController::kCradle;
                    M().registry.SetDword(win::HKEY_LOCAL_MACHINE, kButtons, u"DockBtnIndex", 4);
                    M().registry.SetDword(win::HKEY_LOCAL_MACHINE,
                                          kButtons + std::u16string(u"\\4"), u"SwitchReportState",
                                          1);
                })
                .Then([&] { EXPECT_EQ(M().embeddedController.gain, 1u) << "in the cradle"; });
        });
        Unprepare();
    }
}

// In a stopped state everything but the observing still happens: a resume, a new taskbar, a
// command and a menu choice; none of them starts the timer.
TEST_F(IdleTimerTest, WhileStoppedEveryOtherMessageStillDoesItsWork) {
    Option(true);
    Gain(false);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] { Pause(); })
            .Then([&] {
                ASSERT_FALSE(TimerRuns());
                app->engine.observation.prevGravityDir = 90;
                PostToWindow(win::WM_POWERBROADCAST, 7, 0); // PBT_APMRESUMESUSPEND
            })
            .Then([&] {
                EXPECT_EQ(app->engine.observation.prevGravityDir, -1) << "reset by the resume";
                EXPECT_FALSE(TimerRuns());
                M().notificationArea.RecreateTaskbar();
            })
            .Then([&] {
                EXPECT_NE(Icon(), nullptr) << "the icon is back";
                EXPECT_FALSE(TimerRuns());
                PostCommand(CMD_AUTOPAUSE_TOGGLE);
            })
            .Then([&] {
                EXPECT_EQ(app->state.autoPauseEnabled, 1);
                EXPECT_EQ(Stored(u"AutoPause"), 1u);
                PostToWindow(win::WM_COMMAND, IDM_AUTOPAUSE, 0);
            })
            .Then([&] {
                EXPECT_EQ(Stored(u"AutoPause"), 0u);
                EXPECT_FALSE(TimerRuns());
            })
            .Wait(kStartRetryMs * 3)
            .Then([&] {
                EXPECT_FALSE(M().windows.TimerRunning(Window(), kStartRetryTimerId))
                    << "a stopped timer is not a missing one";
                Resume();
            })
            .Then([&] { EXPECT_TRUE(TimerRuns()); });
    });
}

// A start refused at the end of the state is tried again as at the window's creation.
TEST_F(IdleTimerTest, ARefusedRestartIsRetried) {
    Option(true);
    Gain(false);
    // Held upright, the screen's right edge down: turned once the timer runs again.
    M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] { Pause(); })
            .Then([&] {
                ASSERT_FALSE(TimerRuns());
                M().windows.refusedTimerStarts = 1;
                Resume();
            })
            .Then([&] {
                EXPECT_FALSE(TimerRuns());
                EXPECT_TRUE(Contains(Trace(), u"* Observing Timer Start Failed : Error = 1450 "
                                              u"(0x000005AA)"));
                EXPECT_TRUE(M().windows.TimerRunning(Window(), kStartRetryTimerId));
            })
            .Wait(kStartRetryMs + 3000)
            .Then([&] {
                EXPECT_TRUE(TimerRuns());
                EXPECT_EQ(M().display.ApplyLog().size(), 1u);
            });
    });
}

// The registration for the display's power ends with the window.
TEST_F(IdleTimerTest, ThePowerNotificationIsRegisteredOnlyWithTheOptionAndEndsWithTheWindow) {
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        sim::Machine machine;
        Prepare();
        Option(option);
        Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] { EXPECT_EQ(M().session.powerRegistrations.size(), option ? 1u : 0u); });
        });
        EXPECT_TRUE(M().session.powerRegistrations.empty());
        Unprepare();
    }
}

} // namespace

// FlatInterval: read at the start within its range and traced; the timer of a tablet lying flat
// and still runs at it, and after the timer was stopped and started again (StopTimerWhenIdle)
// it comes back to it.
TEST_F(IdleTimerTest, LyingFlatTheTimerRunsAtTheFlatInterval) {
    struct Case {
        const char* value; // nullptr: no key
        int flatMs;
        bool stopWhenIdle;
    };
    const Case cases[] = {
        {nullptr, 0, false}, {"999", 0, false},    {"5000", 5000, false},
        {"60001", 0, false}, {"5000", 5000, true}, {"2000", 2000, true},
    };
    constexpr std::uint64_t kTenMinutesMs = 600000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.value != nullptr ? c.value : "no key")
                                        << (c.stopWhenIdle ? ", StopTimerWhenIdle" : ""));
        sim::Machine machine;
        Prepare();
        Option(c.stopWhenIdle);
        if (c.value != nullptr) {
            // Option(true) left [Power] as the last section.
            settingIni += std::string(c.stopWhenIdle ? "" : "[Power]\r\n") +
                          "FlatInterval=" + c.value + "\r\n";
            WriteSettingIni();
        }
        Gain(false);
        M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, 0, 64);
        const std::uint64_t expected = kTenMinutesMs / (c.flatMs != 0 ? c.flatMs : 500);
        auto wakeUps = std::make_shared<std::uint64_t>();
        auto countFromNow = [&] { *wakeUps = M().windows.timerMessages; };
        auto expectCounted = [&] { EXPECT_EQ(M().windows.timerMessages - *wakeUps, expected); };
        Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] {
                 EXPECT_EQ(app->state.flatIntervalMs, c.flatMs);
                 EXPECT_EQ(Contains(Trace(), u"INI::Power Flat Interval = 5000 (0x00001388)"),
                           c.flatMs == 5000);
             })
                .Wait(60000)
                .Then(countFromNow)
                .Wait(kTenMinutesMs)
                .Then(expectCounted)
                .Then([&] {
                    if (c.stopWhenIdle) {
                        Pause();
                    }
                })
                .Then([&] {
                    if (c.stopWhenIdle) {
                        EXPECT_FALSE(TimerRuns());
                        Resume();
                    }
                })
                .Wait(60000)
                .Then(countFromNow)
                .Wait(kTenMinutesMs)
                .Then(expectCounted);
        });
        Unprepare();
    }
}
