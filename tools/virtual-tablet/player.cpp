/*
 * Plays one scenario against a simulated machine, with the program running inside Run's call. The
 * machine's idle hook is where the scenario moves on: it advances the virtual clock to the next
 * event or balloon end, carries it out, and returns to the message loop once there is something
 * for it to handle. Act first changes the machine, then notes the event in the timeline, then
 * sends the messages that follow from it. The trace and sensor hooks feed the same timeline until
 * the play is frozen, and they hold the player itself, so Run takes them off before it returns.
 */
#include "player.h"

#include "attitude.h"
#include "platform/shell.h"
#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "platform/windows.h"
#include "setup.h"
#include "shell/CommandLine.h"
#include "shell/TrayMenu.h"

#include <cstdio>
#include <limits>

namespace vt {

namespace {

// What Windows sends around sleep and the end of a session.
constexpr win::WPARAM kSuspend = 4;          // PBT_APMSUSPEND
constexpr win::WPARAM kResumeSuspend = 7;    // PBT_APMRESUMESUSPEND
constexpr win::WPARAM kResumeAutomatic = 18; // PBT_APMRESUMEAUTOMATIC
// Stands for nothing due. As the largest value it loses every std::min in NextDue against a real
// time.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

using K = Event::Kind;

std::string ReadingText(const Reading& r) {
    return "sensor X " + std::to_string(r.x) + ", Y " + std::to_string(r.y) + ", Z " +
           std::to_string(r.z);
}

// Whether the event sets up the machine, so that at 0 s it is in place before the start.
bool ShapesTheMachine(K kind) {
    switch (kind) {
    case K::Hold:
    case K::Flat:
    case K::Sample:
    case K::SensorFails:
    case K::SensorWorks:
    case K::Dock:
    case K::Undock:
    case K::TabletMode:
    case K::Monitor:
    case K::RotateByHand:
    case K::Answer:
    case K::Motion:
        return true;
    // Events that need the running program wait for the idle hook. The first such event ends the
    // run of events played before the start, even if a Hold at 0 s comes after it.
    default:
        return false;
    }
}

// 0 stands for closing the menu without a choice; Menu tests for it.
win::UINT_PTR MenuId(MenuItem item) {
    switch (item) {
    case MenuItem::Pause:
        return IDM_PAUSE;
    case MenuItem::AutoPause:
        return IDM_AUTOPAUSE;
    case MenuItem::Balloon:
        return IDM_BALLOON_PAUSE;
    case MenuItem::Calibrate:
        return IDM_CALIBRATION;
    case MenuItem::Help:
        return IDM_HELP;
    case MenuItem::Exit:
        return IDM_EXIT;
    case MenuItem::Dismiss:
        break;
    }
    return 0;
}

// A short label for the drawing.
std::string MarkOf(const Event& e) {
    return e.text;
}

// Good for one Run: next_ only moves forward, and stopped_ and frozen_ are not set back. The
// scenario, options and program are held by reference and must outlive the player.
class Player {
public:
    Player(const Scenario& scenario, const PlayOptions& options, const Program& program)
        : scenario_(scenario), options_(options), program_(program), timeline_(machine_),
          motion_(scenario.events, scenario.machine.motionSeed, scenario.machine.glanceRampMs,
                  scenario.machine.noiseScale, scenario.machine.turnMs,
                  scenario.machine.glanceSwayDeg, scenario.machine.style) {}

    PlayResult Run() {
        // Local to Run, so the folder object lasts past the end of the program's run.
        TempFolder temp;
        SetUpMachine(machine_, scenario_, options_.dataFolder, temp);
        CheckSwitches(machine_, scenario_);
        // Read from the machine, as its setup may have it start in tablet mode already.
        tabletMode_ = TabletModeOn(machine_);
        // The program's trace tells the drawing what the observer decided at each tick, so
        // it is on unless the scenario says otherwise; the timeline shows it only on request.
        if (!scenario_.machine.debugLevel && options_.decisions) {
            machine_.registry.SetDword(win::HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel", 1);
        }
        timeline_.showTrace = options_.trace;
        timeline_.keepSensorSeries = options_.sensorSeries;
        timeline_.pollAtTraceLines = options_.pollAtTraceLines;
        if (program_.attach) {
            program_.attach(timeline_.probe);
        }
        machine_.debugOutput.onWrite = [this](std::u16string_view line) {
            // A program told to quit still writes trace lines on its way out; they come after the
            // scenario's end and are no part of the play.
            if (!frozen_) {
                timeline_.Trace(line);
            }
            // The timeline has what it needs of each line: a simulated day's trace need not
            // stay in memory.
            if (machine_.debugOutput.Count() >= 4096) {
                machine_.debugOutput.Clear();
            }
        };
        // The time handed in is not needed, since CurrentReading asks the machine's clock itself.
        // After the freeze a read still gets its answer but is no longer noted.
        machine_.shockSensorDriver.sampleAt = [this](std::uint64_t) {
            std::uint32_t sample = CurrentSample();
            if (!frozen_) {
                timeline_.SensorRead(sample);
            }
            return sample;
        };
        machine_.windows.onIdle = [this](std::uint64_t nextTimer) { return OnIdle(nextTimer); };
        // OnIdle puts an event ahead of a timer due at the same moment, so it has to be asked
        // before due timers are delivered.
        machine_.windows.idleBeforeDueTimers = true;

        PlayResult result;
        timeline_.Poll();
        ShowState();
        // Moves next_ past these events, so the idle hook does not play them a second time. Each
        // one still passes through Act and is noted like any other.
        while (next_ < scenario_.events.size() && scenario_.events[next_].atMs == 0 &&
               ShapesTheMachine(scenario_.events[next_].kind)) {
            Act(scenario_.events[next_++]);
        }
        ShowState();
        std::u16string tail = scenario_.machine.commandLine;
        timeline_.UserEvent("start orientix.exe" + (tail.empty() ? "" : " " + sim::ToUtf8(tail)));
        timeline_.MarkEvent("start");
        // Taken after the setup and the events before the start, so that the subtraction at the
        // end leaves their registry and display calls out of the program's cost.
        const PowerCounts start = Counts();
        // Returns when the program ends: the rest of the scenario is played from OnIdle during
        // this call.
        int exitCode = program_.run(tail);
        // Without Stop having run, the program ended before the scenario did. Only then is there
        // an exit code in the result, and the timeline is finished here instead of in Stop.
        if (!stopped_) {
            timeline_.Poll();
            timeline_.Say("program",
                          "orientix.exe ended with exit code " + std::to_string(exitCode));
            result.exitCode = exitCode;
            std::size_t left = 0;
            for (std::size_t i = next_; i < scenario_.events.size(); ++i) {
                // The End event is no user action and does not count: with two events and End
                // left, the line speaks of 2 remaining events.
                left += scenario_.events[i].kind != K::End ? 1 : 0;
            }
            if (left > 0) {
                timeline_.Say("program", "not running: the remaining " + std::to_string(left) +
                                             (left == 1 ? " event is" : " events are") +
                                             " not played");
            }
            timeline_.Finish();
        }
        frozen_ = true;
        // The hooks capture this player; once they are off, nothing done to the machine from here
        // on calls back into it.
        machine_.windows.onIdle = nullptr;
        machine_.debugOutput.onWrite = nullptr;
        machine_.shockSensorDriver.sampleAt = nullptr;
        result.lines = timeline_.Lines();
        result.series = timeline_.Data();
        result.power = Counts() - start;
        return result;
    }

    // Running totals of the machine, its setup included. The cost of a play is the difference of
    // two of these.
    PowerCounts Counts() const {
        PowerCounts c;
        c.playedMs = machine_.clock.Now();
        c.wakeUps = machine_.windows.timerMessages;
        c.sensorReads = static_cast<std::uint64_t>(machine_.shockSensorDriver.sampleReads);
        c.displayQueries = static_cast<std::uint64_t>(machine_.display.CallCounts().query);
        c.registryCalls = machine_.registry.CallCount();
        c.ecCalls = machine_.embeddedController.libraryCalls;
        return c;
    }

private:
    // The machine's state for the drawing's lanes.
    void ShowState() {
        if (scenario_.machine.product == Product::Convertible) {
            timeline_.State(Lane::TabletMode, tabletMode_ ? 1 : 0);
        }
        timeline_.State(Lane::Docked, docked_ ? 1 : 0);
        timeline_.State(Lane::Asleep, asleep_ ? 1 : 0);
        timeline_.State(Lane::Console, console_ ? 1 : 0);
        timeline_.screenMirrored = Reversed();
    }

    // Looked up at each use, as the window does not exist before the start and may be gone before
    // the scenario ends. The result can then be null, which the callers that need a window test
    // for.
    win::HWND Resident() const { return machine_.windows.Find(kResidentName, nullptr); }

    bool Reversed() const {
        return scenario_.machine.product == Product::Convertible && tabletMode_;
    }

    Reading CurrentReading() const {
        // The order of these tests is the rule: a raw sample beats motion, motion beats lying
        // flat, and flat beats the held angles. Whichever event sets a later one must therefore
        // clear those before it. A raw sample is taken as given, without turning it for tablet
        // mode.
        if (raw_) {
            return Decode(*raw_);
        }
        if (moving_) {
            Reading r = motion_.ReadingAt(machine_.clock.Now());
            // Folding the screen over turns it half round against the sensor: a reading of 30,
            // -10, 5 becomes -30, 10, 5.
            return Reversed() ? Reading{-r.x, -r.y, r.z} : r;
        }
        return flat_ ? FlatReading() : ReadingOf(pitch_, roll_, Reversed());
    }
    // A raw sample goes out bit for bit, not by way of Decode and SampleOf.
    std::uint32_t CurrentSample() const { return raw_ ? *raw_ : SampleOf(CurrentReading()); }

    // The next moment something is due: an event, or the end of a balloon.
    std::uint64_t NextDue() const {
        std::uint64_t due = next_ < scenario_.events.size() ? scenario_.events[next_].atMs : kNever;
        // A balloon does not run out during sleep. One that should have ended at 8000 while the
        // machine slept until 60000 is due at 60000, the moment of waking.
        if (balloonEnds_ && !asleep_) {
            due = std::min(due, std::max(*balloonEnds_, machine_.clock.Now()));
        }
        return due;
    }

    void WatchBalloon() {
        const auto& shown = machine_.notificationArea.balloonsShown;
        // A higher count means a new balloon, even if it replaced one still showing, and its time
        // starts afresh: noticed at 12000, it ends at 17000.
        if (shown.size() != balloonsSeen_) {
            balloonsSeen_ = shown.size();
            balloonEnds_ = machine_.clock.Now() + kBalloonShowsMs;
        }
        win::HWND resident = Resident();
        const sim::NotifyIcon* icon = machine_.notificationArea.Find(resident, 0);
        // The program may have taken the balloon or the whole icon away itself; then there is
        // nothing left to time out or click.
        if (icon == nullptr || !icon->balloon) {
            balloonEnds_.reset();
        }
    }

    // A menu asked for that did not open: its choice must not wait for the next one.
    void CheckMenu() {
        // An open menu is left alone, and menuAsked_ stays set until it has closed.
        if (menuAsked_ && machine_.menus.open == 0) {
            // The list still has the length noted before the click, so no menu was tracked since.
            // The choice put in last is the one left over.
            if (machine_.menus.tracked.size() == menusBefore_ && !machine_.menus.choices.empty()) {
                machine_.menus.choices.pop_back();
                timeline_.Say("menu", "did not open");
            }
            menuAsked_ = false;
        }
    }

    // Called when the message loop has nothing to handle. True sends it back to look for messages;
    // false lets it go on to its next timer, or end its wait if there is none. Several events may
    // be played in one call when none of them gives the program anything to do.
    bool OnIdle(std::uint64_t nextTimer) {
        if (stopped_) {
            return false;
        }
        timeline_.Poll();
        CheckMenu();
        WatchBalloon();
        if (options_.tapOffer) {
            // The last step of the series is the state of the button now; a negative value counts
            // as no offer. The series is current because Poll has just run.
            const std::vector<Step>& offer = timeline_.Data().offer;
            if (!offer.empty() && offer.back().value >= 0 &&
                options_.tapOffer(machine_.clock.Now(), offer.back().t, offer.back().value)) {
                Tap();
                return true;
            }
        }
        for (;;) {
            // With the clock at 500 and the next timer at 700, an event at 700 is played before
            // the timer, while one at 701 makes the hook return false and comes after it.
            std::uint64_t due = NextDue();
            // Asleep, the machine's timers stand still: the clock jumps to the next event.
            // What is due now comes before any timer, even one overdue since before a sleep.
            if (due == kNever || (!asleep_ && due > std::max(nextTimer, machine_.clock.Now()))) {
                return false;
            }
            // A due time may lie in the past, and the difference is unsigned: without this test it
            // would wrap to a huge step.
            if (due > machine_.clock.Now()) {
                machine_.clock.Advance(due - machine_.clock.Now());
            }
            // Noted before the event, so that a change afterwards shows that it left the message
            // loop something to do.
            std::size_t queued = machine_.windows.QueueLength();
            bool quit = machine_.windows.QuitPosted();
            // At the same moment an event goes before the timeout: a balloon ending at 6000 can
            // still be clicked by an event at 6000. If the balloon is not what is due, an event
            // is, so next_ is in range in the other branch.
            if (balloonEnds_ && *balloonEnds_ <= machine_.clock.Now() && !asleep_ &&
                (next_ >= scenario_.events.size() ||
                 scenario_.events[next_].atMs > machine_.clock.Now())) {
                EndBalloon(win::NIN_BALLOONTIMEOUT, "times out");
            } else {
                Act(scenario_.events[next_++]);
            }
            if (!stopped_) {
                timeline_.Poll(); // what the event did to the machine at once
            }
            // A registry write the message loop waits on wakes it as a posted message does.
            if (stopped_ || machine_.windows.QueueLength() != queued ||
                machine_.windows.QuitPosted() != quit || machine_.windows.WaitEnds()) {
                return true;
            }
            timeline_.Poll();
            // Nothing woke the program, so the menu and balloon checks of a new idle call are made
            // here before the next event is considered.
            CheckMenu();
            WatchBalloon();
        }
    }

    // A tap of a finger on the program's button, at its middle: the mouse click that Windows
    // makes of it.
    void Tap() {
        for (const sim::Window* w : machine_.windows.Windows()) {
            if (w->visible && w->proc != nullptr) {
                // A button from 100 to 160 across is clicked at 130. The first visible window with
                // a window procedure is taken, and no other is tried.
                machine_.windows.Click(
                    {(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2});
                return;
            }
        }
        timeline_.Say("tap", "nothing to tap");
    }

    void EndBalloon(win::UINT how, const char* what) {
        // Cleared whether or not the icon still had a balloon; otherwise NextDue would keep
        // returning the same moment and the idle loop would not get past it.
        balloonEnds_.reset();
        if (machine_.notificationArea.EndBalloon(Resident(), 0, how)) {
            timeline_.Say("balloon", what);
        }
    }

    void Broadcast(win::UINT message, win::WPARAM wParam) {
        // Windows sends these to every top-level window; here only ours stand for it.
        for (const sim::Window* w : machine_.windows.Windows()) {
            if (w->processId == sim::kThisProcessId) {
                machine_.windows.Send(w->hwnd, message, wParam, 0);
            }
        }
    }

    // Acts out what a second copy would do, without running one: it steers the first copy, ends
    // it, or just gives up. A command switch is looked for first, and a negative result means
    // there is none.
    void SecondStart(const std::u16string& tail) {
        win::HWND resident = Resident();
        int command = MatchCommandSwitch(tail.c_str());
        if (command >= 0) {
            if (resident == nullptr) {
                timeline_.Say("start", "no running copy to steer: the start ends");
                return;
            }
            CommandMessages messages;
            win::UINT message = RegisterCommandMessage(messages, command);
            // The posted message lengthens the queue, which makes OnIdle return and lets the
            // running copy handle it.
            machine_.windows.Post(resident, message, 0, 0);
            timeline_.Say("start", "posts its command to the running copy and ends");
        } else if (IsEndSwitch(tail.c_str())) {
            if (resident == nullptr) {
                timeline_.Say("start", "no running copy to end: the start ends");
                return;
            }
            machine_.windows.Post(resident, win::WM_DESTROY, 0, 0);
            timeline_.Say("start", "tells the running copy to end, and ends");
        } else {
            timeline_.Say("start", "a copy is running already: this start ends");
        }
    }

    void Menu(const Event& e) {
        win::HWND resident = Resident();
        const sim::NotifyIcon* icon = machine_.notificationArea.Find(resident, 0);
        if (resident == nullptr || icon == nullptr) {
            timeline_.Say("tray", "no icon to click");
            return;
        }
        // The choice is put in place and the count of menus noted before the right click, since
        // the click may open the menu; CheckMenu later compares against that count.
        win::UINT_PTR id = MenuId(e.item);
        if (id == 0) {
            machine_.menus.Dismiss();
        } else {
            machine_.menus.Choose(id);
        }
        menusBefore_ = machine_.menus.tracked.size();
        menuAsked_ = true;
        machine_.notificationArea.RightClick(resident, 0);
    }

    // Works in two passes. The first switch changes what the machine is, the event is then written
    // to the timeline, and the second switch tells the program. The program's reaction thus stands
    // after its cause.
    void Act(const Event& e) {
        if (options_.beforeEvent) {
            options_.beforeEvent(e);
        }
        timeline_.Poll(); // what happened before this event stands before it
        std::string detail;
        switch (e.kind) {
        case K::Hold:
            // All three are reset because CurrentReading would otherwise stop at an earlier source
            // and ignore the new angles.
            raw_.reset();
            moving_ = false;
            flat_ = false;
            pitch_ = e.pitch;
            roll_ = e.roll;
            detail = ReadingText(CurrentReading());
            break;
        case K::Flat:
            raw_.reset();
            moving_ = false;
            flat_ = true;
            detail = ReadingText(CurrentReading());
            break;
        case K::Sample:
            // flat_ may keep its value, as a raw sample is tested before it.
            raw_ = e.raw;
            moving_ = false;
            detail = ReadingText(CurrentReading());
            break;
        case K::SensorFails:
            machine_.shockSensorDriver.failingReads = e.count;
            break;
        case K::SensorWorks:
            machine_.shockSensorDriver.failingReads = 0;
            break;
        case K::Dock:
        case K::Undock:
            SetDocked(machine_, scenario_, e, e.kind == K::Dock);
            docked_ = e.kind == K::Dock;
            break;
        case K::TabletMode:
            SetTabletMode(machine_, scenario_, e, e.on);
            tabletMode_ = e.on;
            // Folding changes the sign of X and Y while the tablet stays where it is, so the new
            // reading is worth noting. tabletMode_ must be set first for CurrentReading to show
            // it. A raw sample is unaffected and gets no note.
            if (scenario_.machine.product == Product::Convertible && !raw_) {
                detail = "the screen folded " + std::string(e.on ? "over" : "back") + ": " +
                         ReadingText(CurrentReading());
            }
            break;
        case K::Monitor:
            ShowTopology(machine_, e.topology);
            break;
        case K::RotateByHand:
            if (!machine_.display.monitors.empty()) {
                // The Windows values follow one another in quarter turns from identity: 270 / 90
                // adds 3 and gives the value for 270 degrees.
                auto rotation = static_cast<win::DISPLAYCONFIG_ROTATION>(
                    win::DISPLAYCONFIG_ROTATION_IDENTITY + e.degrees / 90);
                machine_.display.monitors[0].rotation = rotation;
                machine_.display.monitors[0].savedRotation = rotation;
            }
            break;
        case K::Answer:
            for (int answer : e.answers) {
                machine_.dialogs.Answer(answer);
            }
            break;
        case K::Motion:
            // The motion model was built from the whole event list in the constructor; this only
            // makes it the source of the readings.
            raw_.reset();
            moving_ = true;
            break;
        case K::End:
            break;
        default:
            break;
        }
        ShowState();
        // End gets no line as a user event, because Stop writes the closing line itself.
        if (e.kind != K::End) {
            timeline_.UserEvent(e.text + (detail.empty() ? "" : " (" + detail + ")"));
            timeline_.MarkEvent(MarkOf(e));
        }
        switch (e.kind) {
        case K::Menu:
            Menu(e);
            break;
        case K::Start:
            SecondStart(e.commandLine);
            break;
        case K::Sleep:
            // The program hears of the suspend while the machine still counts as awake; only then
            // do its timers and balloons stand still.
            Broadcast(win::WM_POWERBROADCAST, kSuspend);
            asleep_ = true;
            ShowState();
            break;
        case K::Resume:
            // Awake again before the messages go out, the reverse of going to sleep. Windows sends
            // the automatic resume first and the one for a present user after it.
            asleep_ = false;
            ShowState();
            Broadcast(win::WM_POWERBROADCAST, kResumeAutomatic);
            Broadcast(win::WM_POWERBROADCAST, kResumeSuspend);
            break;
        case K::Console:
            console_ = e.on;
            // Drawn before the session change is reported, so the lane already has the new state
            // when the program reacts.
            ShowState();
            machine_.session.Change(e.on ? win::WTS_CONSOLE_CONNECT : win::WTS_CONSOLE_DISCONNECT);
            break;
        case K::DisplayPower:
            machine_.session.SwitchDisplay(e.on);
            break;
        case K::Monitor:
        case K::RotateByHand:
            // Windows tells every top-level window that the desktop changed.
            Broadcast(win::WM_DISPLAYCHANGE, 32);
            break;
        case K::EndSession:
            EndSession(e.on);
            break;
        case K::TaskbarRestart:
            machine_.notificationArea.RecreateTaskbar();
            break;
        case K::Tap:
            Tap();
            break;
        case K::BalloonClick:
            // A set end time is the sign that a balloon is showing; WatchBalloon keeps it so.
            if (balloonEnds_) {
                EndBalloon(win::NIN_BALLOONUSERCLICK, "clicked away");
            } else {
                timeline_.Say("balloon", "none to click");
            }
            break;
        case K::End:
            Stop();
            break;
        default:
            break;
        }
    }

    // With false, the question is skipped and the program gets WM_ENDSESSION with 0, as when a
    // shutdown is called off. With true it is asked first, and an answer of 0 turns the same
    // message into a 0 as well.
    void EndSession(bool ends) {
        win::HWND resident = Resident();
        if (resident == nullptr) {
            return;
        }
        if (ends) {
            win::LRESULT agreed = machine_.windows.Send(resident, win::WM_QUERYENDSESSION, 0, 0);
            if (agreed == 0) {
                timeline_.Say("session", "orientix.exe asks to keep the session");
            }
            ends = agreed != 0;
        }
        machine_.windows.Send(resident, win::WM_ENDSESSION, ends ? 1 : 0, 0);
    }

    // The timeline is closed and frozen before the quit is posted, so what the program does while
    // leaving stays out of the result. OnIdle then returns true because stopped_ is set, and the
    // message loop finds the quit.
    void Stop() {
        timeline_.Finish();
        timeline_.Say("program", "the scenario ends; orientix.exe is still running");
        stopped_ = true;
        frozen_ = true;
        machine_.windows.PostQuit(0);
    }

    // Declared ahead of the timeline, which is constructed from it: members are initialised in the
    // order they are declared and destroyed in reverse.
    sim::Machine machine_;
    const Scenario& scenario_;
    const PlayOptions& options_;
    const Program& program_;
    Timeline timeline_;

    // The first event not yet played; Run and OnIdle both move it on.
    std::size_t next_ = 0;
    bool stopped_ = false;
    // Set at the end of the play, by Stop or by Run: from then on the trace and the sensor reads
    // are not recorded.
    bool frozen_ = false;
    bool asleep_ = false;
    bool tabletMode_ = false;
    bool docked_ = false; // every machine starts out of its cradle
    bool console_ = true;
    bool flat_ = true; // until held otherwise, the tablet lies on the table
    double pitch_ = 0;
    double roll_ = 0;
    // The sample word as the scenario gives it, while a Sample event is the latest to set the
    // reading.
    std::optional<std::uint32_t> raw_;
    MotionModel motion_;
    bool moving_ = false; // the reading follows the motion events
    std::size_t balloonsSeen_ = 0;
    // Empty when no balloon is showing, otherwise the virtual time at which it runs out.
    std::optional<std::uint64_t> balloonEnds_;
    bool menuAsked_ = false;
    std::size_t menusBefore_ = 0;
};

} // namespace

PowerCounts PerHour(const PowerCounts& c) {
    PowerCounts h;
    h.playedMs = c.playedMs;
    if (c.playedMs == 0) {
        return h;
    }
    // Adding half the divisor rounds to the nearest: 3 wake-ups in 7000 ms are 1542.86 an hour and
    // come out as 1543. The product fits 64 bits up to about 5 million million counts.
    auto scale = [&](std::uint64_t n) { return (n * 3600000 + c.playedMs / 2) / c.playedMs; };
    h.wakeUps = scale(c.wakeUps);
    h.sensorReads = scale(c.sensorReads);
    h.displayQueries = scale(c.displayQueries);
    h.registryCalls = scale(c.registryCalls);
    h.ecCalls = scale(c.ecCalls);
    return h;
}

std::string PowerTable(const std::vector<std::pair<std::string, PowerCounts>>& rows) {
    std::string text = "| per hour | played | wake-ups | sensor reads | display queries | "
                       "registry calls | EC calls |\n|---|---|---|---|---|---|---|\n";
    for (const auto& [title, counts] : rows) {
        // The played column shows the real duration in whole seconds, rounded down, so 59999 ms
        // reads 59 s; the other columns are scaled to an hour.
        PowerCounts h = PerHour(counts);
        char line[256];
        std::snprintf(line, sizeof(line), "| %s | %llu s | %llu | %llu | %llu | %llu | %llu |\n",
                      title.c_str(), static_cast<unsigned long long>(counts.playedMs / 1000),
                      static_cast<unsigned long long>(h.wakeUps),
                      static_cast<unsigned long long>(h.sensorReads),
                      static_cast<unsigned long long>(h.displayQueries),
                      static_cast<unsigned long long>(h.registryCalls),
                      static_cast<unsigned long long>(h.ecCalls));
        text += line;
    }
    return text;
}

PlayResult Play(const Scenario& scenario, const PlayOptions& options, const Program& program) {
    // The temporary player lives until the end of this statement, and the result is returned by
    // value.
    return Player(scenario, options, program).Run();
}

} // namespace vt
