#include "shell/MainWindow.h"

#include "engine/RotationEngine.h"
#include "engine/RotationObserver.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/strings.h"
#include "platform/time.h"
#include "platform/windows.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "shell/TrayIcon.h"
#include "shell/TrayMenu.h"
#include "support/CTextMgr.h"
#include "support/GetModuleFilePath.h"
#include "support/ShowTextMessage.h"

#include <cstring>

namespace {

Application* boundApplication = nullptr;

constexpr win::WPARAM PBT_APMRESUMECRITICAL = 6;
constexpr win::WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr win::WPARAM PBT_APMRESUMEAUTOMATIC = 18;

constexpr win::UINT kAskStyle = 0x40001;  // OK and Cancel, topmost
constexpr win::UINT kTellStyle = 0x40000; // OK, topmost

std::int32_t Toggled(std::int32_t value) {
    return value != 0 ? 0 : 1;
}

// A choice that a policy fixes is not changed, and not stored either: once the policy goes,
// the user's own choice is back.
bool Refused(Application& app, bool fixed, const win::WCHAR* traceText) {
    if (fixed) {
        app.trace.Trace(traceText, 1);
    }
    return fixed;
}

void SetPaused(Application& app, std::int32_t value) {
    if (Refused(app, app.ui.pauseFixed, u"POLICY::Pause fixed : change refused")) {
        return;
    }
    bool changed = app.state.paused != value;
    app.state.paused = value;
    app.settings.SetPause(value);
    if (changed) {
        ShowPauseState(app.ui);
    }
    if (value != 0) {
        WithdrawOfferOnPause(app.engine);
    }
}

void SetAutoPause(Application& app, std::int32_t value) {
    if (Refused(app, app.ui.autoPauseFixed, u"POLICY::AutoPause fixed : change refused")) {
        return;
    }
    app.state.autoPauseEnabled = value;
    app.settings.SetAutoPause(value);
}

void SetBalloonOnPause(Application& app, std::int32_t value) {
    if (Refused(app, app.ui.balloonPauseFixed,
                u"POLICY::ShowBalloonPause fixed : change refused")) {
        return;
    }
    app.state.balloonOnPause = value;
    app.settings.SetBalloonPause(value);
}

// The user's three choices, each written back at once unless a policy fixes it (a value that
// fell back to setting.ini is stored from now on).
void ReadUserChoices(Application& app) {
    AppState& state = app.state;
    const CSettingMgr& settings = app.settings;
    app.ui.pauseFixed = settings.IsPauseFixed();
    app.ui.autoPauseFixed = settings.IsAutoPauseFixed();
    app.ui.balloonPauseFixed = settings.IsBalloonPauseFixed();
    state.paused = settings.GetPause();
    if (!app.ui.pauseFixed) {
        settings.SetPause(state.paused);
    }
    state.autoPauseEnabled = settings.GetAutoPause();
    if (!app.ui.autoPauseFixed) {
        settings.SetAutoPause(state.autoPauseEnabled);
    }
    state.balloonOnPause = settings.GetBalloonPause();
    if (!app.ui.balloonPauseFixed) {
        settings.SetBalloonPause(state.balloonOnPause);
    }
}

void RegisterSessionNotifications(Application& app, win::HWND window) {
    if (app.sessionNotificationsRegistered) {
        return;
    }
    if (win::WTSRegisterSessionNotification(window, win::NOTIFY_FOR_THIS_SESSION) != 0) {
        app.sessionNotificationsRegistered = true;
        return;
    }
    app.trace.TraceValue(u"* Session Notification Register Failed : Error =",
                         static_cast<int>(win::GetLastError()), 1);
}

void StartObservingTimer(Application& app, win::HWND window) {
    if (app.observingTimerStarted || app.observingTimerIdle) {
        return;
    }
    if (win::SetTimer(window, kObservingTimerId,
                      static_cast<win::UINT>(app.state.observeIntervalMs), nullptr) != 0) {
        app.observingTimerStarted = true;
        return;
    }
    app.trace.TraceValue(u"* Observing Timer Start Failed : Error =",
                         static_cast<int>(win::GetLastError()), 1);
}

// Whatever was refused so far is tried again; the retry timer runs only while something is
// missing. When even that timer is refused, a resume or a re-created taskbar tries again.
void StartWhatIsMissing(Application& app, win::HWND window) {
    if (app.ending) {
        return;
    }
    RegisterSessionNotifications(app, window);
    StartObservingTimer(app, window);
    if (app.sessionNotificationsRegistered &&
        (app.observingTimerStarted || app.observingTimerIdle)) {
        win::KillTimer(window, kStartRetryTimerId);
    } else {
        win::SetTimer(window, kStartRetryTimerId, kStartRetryMs, nullptr);
    }
}

// With StopTimerWhenIdle: whether no tick could change anything now, so that only a message can
// end the state. The gain control, while it runs, decides at every tick; outside the console's
// session nothing is decided at all.
bool NothingToObserve(const Application& app) {
    const AppState& state = app.state;
    if (state.sessionActive == 0) {
        return true;
    }
    if (state.gainControlEnabled != 0) {
        return false;
    }
    return state.paused != 0 || app.desktopNotPanelAlone || app.displayOff || app.profileAside;
}

// Whether the ticks of the present state would reset the observer, as a paused tick, one
// outside the session or one off the panel does.
bool TicksWouldReset(const Application& app) {
    const AppState& state = app.state;
    return state.sessionActive == 0 || state.paused != 0 || app.desktopNotPanelAlone ||
           app.profileAside;
}

// What the ticks skipped since the last one would have done: a pause and resume releases an
// auto-pause and starts every hold afresh, as long as a tick came due in between.
void CatchUpSkippedTicks(Application& app) {
    if (app.idleWouldReset && win::GetTickCount() - app.lastTickMs >= app.idlePeriodMs) {
        ResetObservation(app.engine);
    }
    app.idleWouldReset = false;
}

// With the gain control on and GainInterval: no turn is possible, and only the gain is decided.
bool OnlyTheGainDecides(const Application& app) {
    const AppState& state = app.state;
    return state.gainIntervalMs != 0 && state.gainControlEnabled != 0 && state.sessionActive != 0 &&
           (state.paused != 0 || app.desktopNotPanelAlone || app.displayOff || app.profileAside);
}

// The period while only the gain is decided: the gain interval, or less while GainHold waits
// for a posture, so that the wait ends when its time is up.
std::uint32_t GainPeriodMs(const Application& app) {
    const AppState& state = app.state;
    auto period = static_cast<std::uint32_t>(state.gainIntervalMs);
    const GainHoldState& hold = app.engine.gainHold;
    if (state.detectGainHoldMs != 0 && hold.waitingGain != -1) {
        std::uint32_t waited = win::GetTickCount() - hold.waitingSince;
        auto holdMs = static_cast<std::uint32_t>(state.detectGainHoldMs);
        std::uint32_t left = waited < holdMs ? holdMs - waited : 0;
        if (left < period) {
            period = left > win::USER_TIMER_MINIMUM ? left : win::USER_TIMER_MINIMUM;
        }
    }
    return period;
}

void ObserveOnce(Application& app, win::HWND window);

// The timer at the gain interval while only the gain is decided, and back at its own period,
// with a tick at once, when a turn is possible again.
void FollowGainPace(Application& app, win::HWND window) {
    AppState& state = app.state;
    if (OnlyTheGainDecides(app)) {
        if (state.gainPacedMs == 0) {
            app.idleWouldReset = false;
            std::int32_t period = app.engine.observation.detection.timerPeriodMs;
            app.idlePeriodMs =
                static_cast<std::uint32_t>(period != 0 ? period : state.observeIntervalMs);
            app.engine.observation.detection.timerPeriodMs = 0;
            app.trace.Trace(u"* Observing Timer Slowed : Gain Only", 1);
        }
        app.idleWouldReset = app.idleWouldReset || TicksWouldReset(app);
        std::uint32_t period = GainPeriodMs(app);
        if (period != static_cast<std::uint32_t>(state.gainPacedMs) &&
            win::SetTimer(window, kObservingTimerId, period, nullptr) != 0) {
            state.gainPacedMs = static_cast<std::int32_t>(period);
        }
        return;
    }
    if (state.gainPacedMs == 0) {
        return;
    }
    state.gainPacedMs = 0;
    app.trace.Trace(u"* Observing Timer Restarted", 1);
    CatchUpSkippedTicks(app);
    win::SetTimer(window, kObservingTimerId, static_cast<win::UINT>(state.observeIntervalMs),
                  nullptr);
    ObserveOnce(app, window);
}

// Stops the observing timer when nothing is left to observe, and starts it again with a tick
// at once when something is. Without the option the timer runs as it always has.
void FollowIdle(Application& app, win::HWND window) {
    if (app.state.stopTimerWhenIdle == 0 || app.ending) {
        return;
    }
    bool idle = NothingToObserve(app);
    if (idle && !app.observingTimerIdle) {
        app.observingTimerIdle = true;
        app.idleWouldReset = false;
        std::int32_t period = app.engine.observation.detection.timerPeriodMs;
        app.idlePeriodMs =
            static_cast<std::uint32_t>(period != 0 ? period : app.state.observeIntervalMs);
        win::KillTimer(window, kObservingTimerId);
        app.observingTimerStarted = false;
        app.state.gainPacedMs = 0;
        app.engine.observation.detection.timerPeriodMs =
            0; // it starts again at the observing interval
        app.trace.Trace(u"* Observing Timer Stopped : Idle", 1);
    }
    if (idle) {
        app.idleWouldReset = app.idleWouldReset || TicksWouldReset(app);
        return;
    }
    if (app.observingTimerIdle) {
        app.observingTimerIdle = false;
        app.trace.Trace(u"* Observing Timer Restarted", 1);
        CatchUpSkippedTicks(app);
        StartWhatIsMissing(app, window);
        ObserveOnce(app, window);
        return;
    }
    FollowGainPace(app, window);
}

// A change that may have ended the state the timer stopped in without its own message (a
// monitor removed while the session was away or the display slept): the next tick looks at
// the desktop again.
void LookAgain(Application& app, win::HWND window) {
    app.desktopNotPanelAlone = false;
    app.profileAside = false;
    FollowIdle(app, window);
}

void RegisterPowerNotification(Application& app, win::HWND window);

// Group Policy changed a value: every setting is read again and takes effect at once.
void ApplyPolicies(Application& app, win::HWND window) {
    app.trace.Trace(u"POLICY::Changed : settings read again", 1);
    std::int32_t iconShown = app.state.showTrayIcon;
    std::int32_t interval = app.state.observeIntervalMs;
    ReadRunSettings(app); // the observing interval among them
    ReadUserChoices(app);
    if (interval != app.state.observeIntervalMs && app.observingTimerStarted) {
        win::SetTimer(window, kObservingTimerId,
                      static_cast<win::UINT>(app.state.observeIntervalMs), nullptr);
    }
    RegisterPowerNotification(app, window); // StopTimerWhenIdle may have come on
    if (iconShown != app.state.showTrayIcon) {
        std::int32_t shown = app.state.showTrayIcon;
        app.state.showTrayIcon = 1; // the icon goes only while it counts as shown
        if (shown == 0) {
            DeleteTrayIcon(app.ui);
        }
        app.state.showTrayIcon = shown;
        if (shown != 0) {
            AddTrayIcon(app.ui, window);
        }
    }
}

// One observing tick, and the timer's period after it.
void ObserveOnce(Application& app, win::HWND window) {
    if (app.policyWatch.TakeChange()) {
        ApplyPolicies(app, window);
    }
    ObservingTick(app.engine);
    if (app.state.stopTimerWhenIdle != 0) {
        app.lastTickMs = win::GetTickCount();
        app.desktopNotPanelAlone = app.display.TickSinglePanelAnswer() == 0;
        // Notebook mode or the cradle, while their registry values are watched: only a change
        // of those makes a turn possible again.
        const AppState& state = app.state;
        app.profileAside =
            state.sessionActive != 0 && state.paused == 0 && !app.desktopNotPanelAlone &&
            !ProfileRotates(static_cast<PcProfile>(app.engine.observation.lastProfile)) &&
            app.engine.profile.IsWatching();
        FollowIdle(app, window);
    }
    std::uint32_t period = 0;
    if (!app.observingTimerIdle && app.state.gainPacedMs == 0 &&
        TakeObservingPeriodChange(app.engine, period)) {
        win::SetTimer(window, kObservingTimerId, period, nullptr);
    }
}

void RegisterPowerNotification(Application& app, win::HWND window) {
    if (app.state.stopTimerWhenIdle == 0 || app.powerNotification != nullptr) {
        return;
    }
    app.powerNotification = win::RegisterPowerSettingNotification(
        window, &win::GUID_MONITOR_POWER_ON, win::DEVICE_NOTIFY_WINDOW_HANDLE);
    if (app.powerNotification == nullptr) {
        // The timer then runs on while the display is off: nothing is lost but power.
        app.trace.TraceValue(u"* Power Notification Register Failed : Error =",
                             static_cast<int>(win::GetLastError()), 1);
    }
}

void OnPowerSettingChange(Application& app, win::HWND window, win::LPARAM lParam) {
    const auto* setting = reinterpret_cast<const win::POWERBROADCAST_SETTING*>(lParam);
    if (setting == nullptr ||
        std::memcmp(&setting->PowerSetting, &win::GUID_MONITOR_POWER_ON, sizeof(win::GUID)) != 0 ||
        setting->DataLength < sizeof(win::DWORD)) {
        return;
    }
    win::DWORD on = 0;
    std::memcpy(&on, setting->Data, sizeof(on));
    app.displayOff = on == 0;
    LookAgain(app, window);
}

win::LRESULT OnCreate(Application& app, win::HWND window) {
    const CSettingMgr& settings = app.settings;
    ReadUserChoices(app);

    app.observingTimerStarted = false;
    app.sessionNotificationsRegistered = false;
    RegisterSessionNotifications(app, window);
    StartObservingTimer(app, window);
    if (!app.sessionNotificationsRegistered || !app.observingTimerStarted) {
        win::SetTimer(window, kStartRetryTimerId, kStartRetryMs, nullptr);
    }
    app.mainWindow = window;
    AddTrayIcon(app.ui, window);
    settings.SetInitStatus(0);
    RegisterPowerNotification(app, window);
    FollowIdle(app, window);
    return 0;
}

win::LRESULT OnDestroy(Application& app, win::HWND window) {
    app.ending = true;
    app.trace.Trace(u"Destroy Main Window", 1);
    win::KillTimer(window, kObservingTimerId);
    win::KillTimer(window, kStartRetryTimerId);
    win::KillTimer(window, kBalloonEndTimerId);
    app.observingTimerStarted = false;
    win::WTSUnRegisterSessionNotification(window);
    app.sessionNotificationsRegistered = false;
    if (app.powerNotification != nullptr) {
        win::UnregisterPowerSettingNotification(app.powerNotification);
        app.powerNotification = nullptr;
    }
    DeleteTrayIcon(app.ui);
    app.offerButton.Destroy();
    win::PostQuitMessage(0);
    return 0;
}

void OnCommandMessage(Application& app, win::HWND window, int command) {
    AppState& state = app.state;
    switch (command) {
    case CMD_PAUSE:
        SetPaused(app, 1);
        break;
    case CMD_RESUME:
        SetPaused(app, 0);
        break;
    case CMD_PAUSE_TOGGLE:
        SetPaused(app, Toggled(state.paused));
        if (state.balloonPauseAvailable == 1 && state.balloonOnPause == 1 &&
            ShowPauseBalloon(app.ui, window)) {
            win::SetTimer(window, kBalloonEndTimerId, kBalloonEndWaitMs, nullptr);
        }
        break;
    case CMD_AUTOPAUSE_ON:
        SetAutoPause(app, 1);
        break;
    case CMD_AUTOPAUSE_OFF:
        SetAutoPause(app, 0);
        break;
    case CMD_AUTOPAUSE_TOGGLE:
        SetAutoPause(app, Toggled(state.autoPauseEnabled));
        break;
    case CMD_CALIBRATE:
        win::PostMessageW(window, win::WM_COMMAND, IDM_CALIBRATION, 0);
        break;
    default:
        break;
    }
}

void OnMenuCommand(Application& app, win::HWND window, win::WPARAM command) {
    switch (command) {
    case IDM_PAUSE:
        SetPaused(app, Toggled(app.state.paused)); // the menu's toggle shows no balloon
        break;
    case IDM_AUTOPAUSE:
        SetAutoPause(app, Toggled(app.state.autoPauseEnabled));
        break;
    case IDM_CALIBRATION:
        RunCalibration(app);
        break;
    case IDM_HELP:
        LaunchHelp(kHelpLauncher, kHelpDocument);
        break;
    case IDM_EXIT:
        win::PostMessageW(window, win::WM_DESTROY, 0, 0);
        break;
    case IDM_BALLOON_PAUSE:
        SetBalloonOnPause(app, Toggled(app.state.balloonOnPause));
        break;
    default:
        break;
    }
}

void OnPowerBroadcast(Application& app, win::HWND window, win::WPARAM event, win::LPARAM lParam) {
    if (event == win::PBT_POWERSETTINGCHANGE) {
        OnPowerSettingChange(app, window, lParam);
        return;
    }
    if (event != PBT_APMRESUMECRITICAL && event != PBT_APMRESUMESUSPEND &&
        event != PBT_APMRESUMEAUTOMATIC) {
        return;
    }
    // The controller forgets the sensor's side across a sleep; the maker's utility, when it
    // owns the sensor, takes care of that itself.
    if (app.accelerometer.externalUtilityMode == 0) {
        app.accelerometer.shockSensor.Reactivate();
    }
    app.engine.profile.Invalidate(); // a change while asleep may not have been reported
    ResetObservation(app.engine);
    StartWhatIsMissing(app, window);
    LookAgain(app, window); // the desktop may have changed while asleep
}

void OnSessionChange(Application& app, win::HWND window, win::WPARAM event) {
    if (event == win::WTS_CONSOLE_CONNECT) {
        app.trace.Trace(u"Logon", 1);
        app.state.sessionActive = 1;
        ResetObservation(app.engine);
    } else if (event == win::WTS_CONSOLE_DISCONNECT) {
        app.trace.Trace(u"Logoff", 1);
        app.state.sessionActive = 0;
        ResetObservation(app.engine);
    }
    // A connect, a logon or an unlock: the desktop may have changed while the session was away.
    LookAgain(app, window);
}

win::LRESULT HandleMessage(Application& app, win::HWND window, win::UINT message,
                           win::WPARAM wParam, win::LPARAM lParam) {
    if (app.taskbarCreatedMessage != 0 && message == app.taskbarCreatedMessage) {
        app.trace.Trace(u"Taskbar re-created", 1);
        AddTrayIcon(app.ui, window);
        StartWhatIsMissing(app, window);
        LookAgain(app, window); // a new explorer: the desktop may have changed
        return win::DefWindowProcW(window, message, wParam, lParam);
    }
    if (int command = app.commandMessages.IndexOf(message); command >= 0) {
        OnCommandMessage(app, window, command);
        FollowIdle(app, window);
        return 0;
    }
    if (win::UINT balloon = BalloonMessage(); balloon != 0 && message == balloon) {
        win::LPARAM event = lParam & 0xFFFF;
        if (event == win::NIN_BALLOONHIDE || event == win::NIN_BALLOONTIMEOUT ||
            event == win::NIN_BALLOONUSERCLICK) {
            win::KillTimer(window, kBalloonEndTimerId);
            RestoreTrayIcon(app.ui, window);
        }
        return 0;
    }
    switch (message) {
    case win::WM_CREATE:
        return OnCreate(app, window);
    case win::WM_DESTROY:
        return OnDestroy(app, window);
    case win::WM_ENDSESSION:
        app.trace.Trace(u"End Session", 1);
        if (wParam != 0) {
            app.ending = true;
            win::DestroyWindow(window);
        }
        return 0;
    case win::WM_COMMAND:
        OnMenuCommand(app, window, wParam);
        FollowIdle(app, window);
        return 0;
    case win::WM_DISPLAYCHANGE:
        LookAgain(app, window);
        return win::DefWindowProcW(window, message, wParam, lParam);
    case win::WM_TIMER:
        if (wParam == kObservingTimerId) {
            ObserveOnce(app, window);
        } else if (wParam == kStartRetryTimerId) {
            StartWhatIsMissing(app, window);
        } else if (wParam == kBalloonEndTimerId) {
            win::KillTimer(window, kBalloonEndTimerId);
            RestoreTrayIcon(app.ui, window);
        }
        return 0;
    case win::WM_POWERBROADCAST:
        OnPowerBroadcast(app, window, wParam, lParam);
        return 0;
    case win::WM_WTSSESSION_CHANGE:
        OnSessionChange(app, window, wParam);
        return 0;
    case WM_TRAY_NOTIFY:
        return OnTrayNotify(app.ui, window, lParam);
    case WM_TRAY_MENU:
        // A click just before the end: the menu would only close again at once.
        return app.ending ? 0 : ShowTrayMenu(app.ui, window);
    default:
        return win::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

void BindMainWindow(Application* app) {
    boundApplication = app;
}

win::LRESULT MainWndProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam) {
    if (boundApplication == nullptr) {
        return win::DefWindowProcW(window, message, wParam, lParam);
    }
    return HandleMessage(*boundApplication, window, message, wParam, lParam);
}

std::size_t CollectWaitHandles(const Application& app, win::HANDLE* handles, std::size_t room) {
    // With the gain control on, the gain is decided at every tick: without GainInterval the
    // timer never slows for the profile, and a change shows at the next tick as ever.
    if (app.state.stopTimerWhenIdle == 0 ||
        (app.state.gainControlEnabled != 0 && app.state.gainIntervalMs == 0)) {
        return 0;
    }
    std::size_t count = app.engine.profile.WaitHandles(handles, room);
    return count + app.policyWatch.WaitHandles(handles + count, room - count);
}

void OnWaitHandleSignalled(Application& app, win::HANDLE handle) {
    if (app.policyWatch.TakeSignal(handle)) {
        // Group Policy's refresh while the timer stands: applied now, and the timer follows.
        if (app.policyWatch.TakeChange()) {
            ApplyPolicies(app, app.mainWindow);
        }
        FollowIdle(app, app.mainWindow);
        return;
    }
    if (app.engine.profile.TakeSignal(handle)) {
        app.profileAside = false; // the tick that looks, when the timer was stopped for it
        FollowIdle(app, app.mainWindow);
        if (app.state.gainPacedMs != 0) {
            ObserveOnce(app, app.mainWindow); // the cradle's gain at once
        }
    }
}

int ObserveIntervalFromSetting(int setting) {
    // A negative period would reach SetTimer as a huge unsigned one, and the screen would
    // never turn: every value below 1 means "not set".
    return setting <= 0 ? kDefaultObserveIntervalMs : setting;
}

void RunCalibration(Application& app) {
    AppState& state = app.state;
    if (state.calibrating == 1 || app.ui.textMgr == nullptr || app.ending) {
        return;
    }
    state.calibrating = 1;
    CTextMgr& texts = *app.ui.textMgr;
    // An answer counts only while the program goes on: the end (the window destroyed inside
    // the box's loop, or the session over) closes a box with OK, and every later one at once.
    auto userAgrees = [&](const win::WCHAR* key) {
        return !app.ending && ShowTextMessage(texts, key, kAskStyle) != 0 && !app.ending;
    };
    if (userAgrees(u"MSG_CALIBRATESTART")) {
        for (;;) {
            if (app.accelerometer.Calibrate() == 1) {
                if (!app.ending) {
                    ShowTextMessage(texts, u"MSG_CALIBRATEEND", kTellStyle);
                }
                break;
            }
            if (app.accelerometer.calibrationUnanswered == 1) {
                // The utility may still be calibrating: a Retry would queue another behind it.
                // Said once, OK only; a setting.ini from before this text tells the failure.
                if (!app.ending) {
                    const bool hasText = texts.GetText(u"MSG_CALIBRATENOANSWER")[0] != 0;
                    ShowTextMessage(texts,
                                    hasText ? u"MSG_CALIBRATENOANSWER" : u"MSG_CALIBRATEERROR",
                                    kTellStyle);
                }
                break;
            }
            if (!userAgrees(u"MSG_CALIBRATEERROR")) {
                break;
            }
        }
    }
    state.calibrating = 0;
}

int LaunchHelp(const win::WCHAR* launcherFileName, const win::WCHAR* documentName) {
    win::WCHAR launcherPath[kHelpCommandLineSize] = {};
    GetModuleFilePath(launcherFileName, launcherPath);
    if (launcherPath[0] == 0) {
        return -1; // no program folder, or the path did not fit
    }
    // The path is always quoted: unquoted, a blank in it would let Windows try to start
    // "C:\Program" and the like first.
    win::WCHAR commandLine[kHelpCommandLineSize] = {};
    win::StringCchCopyW(commandLine, kHelpCommandLineSize, u"\"");
    win::StringCchCatW(commandLine, kHelpCommandLineSize, launcherPath);
    win::StringCchCatW(commandLine, kHelpCommandLineSize, u"\"");
    if (documentName != nullptr && documentName[0] != 0) {
        win::StringCchCatW(commandLine, kHelpCommandLineSize, u" ");
        win::StringCchCatW(commandLine, kHelpCommandLineSize, documentName);
    }
    if (win::lstrlenW(commandLine) >= kHelpCommandLineSize - 1) {
        return -1; // it may have been cut: never start a cut command line
    }
    win::STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    win::PROCESS_INFORMATION process{};
    if (win::CreateProcessW(nullptr, commandLine, nullptr, nullptr, 0, win::NORMAL_PRIORITY_CLASS,
                            nullptr, nullptr, &startup, &process) == 0) {
        return -1;
    }
    win::CloseHandle(process.hProcess);
    win::CloseHandle(process.hThread);
    return 0;
}
