/*
 * Carries a start from the command line to the exit code. RunOrientix builds the Application,
 * OrientixMain lets StartInstance decide, and only a resident start goes on to RunResidentCopy.
 * That checks the machine, reads the settings, loads images and texts, makes the hidden window and
 * runs the message loop until it quits, then gives the images and texts back. The settings must be
 * read before the images and texts, because ShowPauseMark decides which of them are loaded.
 */
#include "shell/Startup.h"

#include "engine/DetectionOptions.h"
#include "engine/GainControl.h"
#include "engine/GravityDirection.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/session.h"
#include "platform/strings.h"
#include "platform/windows.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/SingleInstance.h"
#include "shell/resource.h"
#include "support/CLocalPath.h"
#include "support/CTextMgr.h"
#include "support/GetModuleFilePath.h"

#include <memory>
#include <new>

namespace {

// The lowest of the shutdown levels reserved for applications: asked to end among the last.
constexpr win::DWORD kShutdownLevel = 0x100;

// The status is set before the box, since MessageBoxW does not return until it is answered.
// Callers return the result as their exit code.
int Refuse(Application& app, const win::WCHAR* traceText, int status, const win::WCHAR* boxText) {
    app.trace.Trace(traceText, 1);
    app.settings.SetInitStatus(status);
    win::MessageBoxW(nullptr, boxText, kStartupCaption, win::MB_OK);
    return kRefusedExitCode;
}

// A [System] flag that is on only when the setting is 1.
std::int32_t SystemFlag(const Application& app, const win::WCHAR* key) {
    return app.settings.GetSystemSetting(key) == 1 ? 1 : 0;
}

} // namespace

// Fills app.state for the run. Some steps use what earlier ones stored, so the order matters:
// StopTimerWhenIdle is read before GainInterval, and the offer settings are loaded before the
// engine gets its button or null.
void ReadRunSettings(Application& app) {
    AppState& state = app.state;
    const CDebugTrace& trace = app.trace;
    state.varexMode = SystemFlag(app, u"VarexMode");
    // The index times 90 is the direction in degrees, so slot 3 stands for 270.
    state.ngDirection[0] = SystemFlag(app, u"DirectioLimit_0");
    state.ngDirection[1] = SystemFlag(app, u"DirectioLimit_90");
    state.ngDirection[2] = SystemFlag(app, u"DirectioLimit_180");
    state.ngDirection[3] = SystemFlag(app, u"DirectioLimit_270");
    state.balloonPauseAvailable = SystemFlag(app, u"EnableBalloonPause");
    trace.TraceValue(u"INI::VarexMode =", state.varexMode, 1);
    trace.TraceValue(u"INI::NG DIR 0 =", state.ngDirection[0], 1);
    trace.TraceValue(u"INI::NG DIR 90 =", state.ngDirection[1], 1);
    trace.TraceValue(u"INI::NG DIR 180 =", state.ngDirection[2], 1);
    trace.TraceValue(u"INI::NG DIR 270 =", state.ngDirection[3], 1);
    trace.TraceValue(u"INI::BALLOON TIP : Pause =", state.balloonPauseAvailable, 1);

    int time = app.settings.GetDefaultSetting(u"GrvSensitivityTime");
    int pitch = app.settings.GetDefaultSetting(u"GrvSensitivityPitch");
    int roll = app.settings.GetDefaultSetting(u"GrvSensitivityRoll");
    LoadGravitySettings(state, trace, time, pitch, roll);
    LoadGainControlSettings(app.engine);
    // Before the detection options: the accepted HoldGap follows the observing interval.
    state.observeIntervalMs =
        ObserveIntervalFromSetting(app.settings.GetDefaultSetting(u"ObserveInterval"));
    LoadDetectionSettings(state, trace, app.settings);
    state.stopTimerWhenIdle = app.settings.GetPowerSetting(u"StopTimerWhenIdle") == 1 ? 1 : 0;
    if (state.stopTimerWhenIdle != 0) {
        trace.TraceValue(u"INI::Power Stop Timer When Idle =", state.stopTimerWhenIdle, 1);
    }
    state.flatIntervalMs = FlatIntervalSetting(app.settings.GetPowerSetting(u"FlatInterval"));
    if (state.flatIntervalMs != 0) {
        trace.TraceValue(u"INI::Power Flat Interval =", state.flatIntervalMs, 1);
    }
    // The same range as FlatInterval; only the stopped timer's states know when no turn is
    // possible, so it needs StopTimerWhenIdle.
    state.gainIntervalMs = 0;
    if (state.stopTimerWhenIdle != 0) {
        state.gainIntervalMs = FlatIntervalSetting(app.settings.GetPowerSetting(u"GainInterval"));
        if (state.gainIntervalMs != 0) {
            trace.TraceValue(u"INI::Power Gain Interval =", state.gainIntervalMs, 1);
        }
    }

    LoadOfferSettings(state, trace, app.settings);
    app.engine.offerButton = state.askBeforeTurn != 0 ? &app.offerButton : nullptr;

    state.landscapeWithKeyboard = SystemFlag(app, u"LandscapeWithKeyboard");
    if (state.landscapeWithKeyboard != 0) {
        trace.TraceValue(u"INI::Landscape With Keyboard =", state.landscapeWithKeyboard, 1);
    }

    state.showPauseMark = SystemFlag(app, u"ShowPauseMark");
    if (state.showPauseMark != 0) {
        trace.TraceValue(u"INI::Show Pause Mark =", state.showPauseMark, 1);
    }

    // The sense is reversed: only a HideTTIcon of 1 hides the icon, and any other value shows it.
    state.showTrayIcon = app.settings.GetSystemSetting(u"HideTTIcon") == 1 ? 0 : 1;
    state.iconColourLocked = SystemFlag(app, u"DisableTTIconColorChange");
}

namespace {

// At the shell's small-icon size, which grows with the dpi: each size has its own drawn image,
// where the shell would stretch a 16-pixel one.
win::HICON LoadTrayImage(win::HINSTANCE instance, win::WORD id) {
    int cx = win::GetSystemMetrics(win::SM_CXSMICON);
    int cy = win::GetSystemMetrics(win::SM_CYSMICON);
    // GetSystemMetrics answers 0 when it fails; 16 by 16 is asked for then.
    if (cx <= 0 || cy <= 0) {
        cx = cy = 16;
    }
    return static_cast<win::HICON>(win::LoadImageW(instance, win::MAKEINTRESOURCEW(id),
                                                   win::IMAGE_ICON, cx, cy, win::LR_DEFAULTCOLOR));
}

// The tray images are the program's own copies (loaded unshared): the copy gives them back
// when it ends.
void DestroyTrayImages(ShellUi& ui) {
    for (win::HICON* images : {ui.trayIcons, ui.pausedIcons}) {
        for (int i = 0; i < 2; ++i) {
            // An image that failed to load or was not wanted is null and skipped; clearing the
            // slot makes a second call harmless.
            if (images[i] != nullptr) {
                win::DestroyIcon(images[i]);
                images[i] = nullptr;
            }
        }
    }
}

// The buffer must hold kUiTextSize characters: lstrcpynW copies at most 511 and adds the zero, so
// a longer text is cut.
void CopyText(CTextMgr& texts, const win::WCHAR* key, win::WCHAR* buffer) {
    win::lstrcpynW(buffer, texts.GetText(key), kUiTextSize);
}

void LoadTexts(ShellUi& ui, CTextMgr& texts) {
    CopyText(texts, u"IDS_APP_TITLE", ui.appTitle);
    if (ui.state.showPauseMark != 0) {
        CopyText(texts, u"IDS_TIP_PAUSED", ui.pausedTip);
    }
    CopyText(texts, u"IDS_MENU_PAUSE", ui.menuTexts.pause);
    CopyText(texts, u"IDS_MENU_RESUME", ui.menuTexts.resume);
    CopyText(texts, u"IDS_MENU_AUTOPAUSE", ui.menuTexts.autoPause);
    CopyText(texts, u"IDS_MENU_CALIBRATION", ui.menuTexts.calibration);
    CopyText(texts, u"IDS_MENU_HELP", ui.menuTexts.help);
    CopyText(texts, u"IDS_MENU_EXIT", ui.menuTexts.exit);
    CopyText(texts, u"IDS_MENU_BALLOON_PAUSE", ui.menuTexts.balloonPause);
}

bool RegisterMainWindowClass(win::HINSTANCE instance) {
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = win::LoadIconW(instance, win::MAKEINTRESOURCEW(IDI_ORIENTIX));
    wc.hCursor = win::LoadCursorW(nullptr, win::IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(win::GetStockObject(win::NULL_BRUSH));
    wc.lpszMenuName = nullptr;
    // A later start looks for this window by class name with FindWindowW, so both sides must use
    // kResidentName.
    wc.lpszClassName = kResidentName;
    wc.hIconSm = nullptr;
    return win::RegisterClassExW(&wc) != 0;
}

// One message taken and dispatched; false at the quit message or a failure (GetMessageW's -1
// ends the loop as well, rather than spinning).
bool TakeOneMessage(win::MSG& msg, int& exitCode) {
    int result = win::GetMessageW(&msg, nullptr, 0, 0);
    if (result <= 0) {
        // exitCode is written only on the way out: the quit message carries it in wParam, a
        // failure gives 0.
        exitCode = result == 0 ? static_cast<int>(msg.wParam) : 0;
        return false;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessageW(&msg);
    return true;
}

// Messages, and the change events of the watchers a stopped timer depends on: a change wakes
// the loop as a message does.
int RunMessageLoop(Application& app) {
    win::MSG msg{};
    int exitCode = 0;
    for (;;) {
        win::HANDLE handles[kMaxWaitHandles];
        // Collected anew in each round, as the message or event just handled may have changed
        // which watchers matter.
        auto count = static_cast<win::DWORD>(CollectWaitHandles(app, handles, kMaxWaitHandles));
        if (count == 0) {
            if (!TakeOneMessage(msg, exitCode)) {
                return exitCode;
            }
            continue;
        }
        // MWMO_INPUTAVAILABLE makes the wait return for messages already in the queue that an
        // earlier call has seen; without it they could lie there until new input came.
        win::DWORD woken = win::MsgWaitForMultipleObjectsEx(
            count, handles, win::INFINITE, win::QS_ALLINPUT, win::MWMO_INPUTAVAILABLE);
        // With a count of 2, an answer of 0 or 1 is the index of the signalled handle, 2 means
        // that messages wait, and anything else is treated as a failed wait.
        if (woken < win::WAIT_OBJECT_0 + count) {
            OnWaitHandleSignalled(app, handles[woken - win::WAIT_OBJECT_0]);
            continue;
        }
        if (woken != win::WAIT_OBJECT_0 + count) {
            // The wait failed: the next message is taken as without watchers.
            if (!TakeOneMessage(msg, exitCode)) {
                return exitCode;
            }
            continue;
        }
        // The queue is emptied before the next wait. PeekMessageW hands out WM_QUIT like any other
        // message, so it has to be tested for here, where GetMessageW would answer 0.
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE) != 0) {
            if (msg.message == win::WM_QUIT) {
                return static_cast<int>(msg.wParam);
            }
            win::TranslateMessage(&msg);
            win::DispatchMessageW(&msg);
        }
    }
}

} // namespace

// The three checks come first, so a refusal has no images, texts or window to give back. If the
// class or the window cannot be made, the clean-up at the end still runs and the exit code is 0.
int RunResidentCopy(Application& app, win::HINSTANCE instance) {
    app.instance = instance;
    if (app.accelerometer.Initialize() != CAccelerometer::kReady) {
        return Refuse(app, u"Shock Sensor Initialize Error", kStatusSensorFailed, kSensorErrorText);
    }
    ProductType productType = app.keypanel.GetProductType();
    if (productType != PRODUCT_SLATE && productType != PRODUCT_CONVERTIBLE) {
        return Refuse(app, u"Keypanel Utility : Product type check error",
                      kStatusProductTypeRefused, kProductTypeErrorText);
    }
    if (app.display.Initialize() == 0) {
        return Refuse(app, u"OS Not Supported.", kStatusEnvironmentRefused, kEnvironmentErrorText);
    }

    app.policyWatch.Start();
    ReadRunSettings(app);
    win::SetProcessShutdownParameters(kShutdownLevel, 0);
    app.ui.trayIcons[0] = LoadTrayImage(instance, IDI_TRAY_LOW_GAIN);
    app.ui.trayIcons[1] = LoadTrayImage(instance, IDI_TRAY_HIGH_GAIN);
    if (app.state.showPauseMark != 0) {
        app.ui.pausedIcons[0] = LoadTrayImage(instance, IDI_TRAY_PAUSED_LOW_GAIN);
        app.ui.pausedIcons[1] = LoadTrayImage(instance, IDI_TRAY_PAUSED_HIGH_GAIN);
    }

    win::WCHAR settingPath[kPathSize] = {};
    CLocalPath().GetLocalFilePath(settingPath, u"setting.ini");
    std::unique_ptr<CTextMgr> texts(new (std::nothrow) CTextMgr(settingPath, u"Daemon"));
    // The non-throwing new answers null when memory is short. The tray images are already loaded
    // by now, so this early way out frees them itself.
    if (texts == nullptr) {
        app.trace.Trace(u"Insufficient memory : CTextMgr instance", 1);
        app.settings.SetInitStatus(kStatusEnvironmentRefused);
        DestroyTrayImages(app.ui);
        return kRefusedExitCode;
    }
    app.ui.textMgr = texts.get();
    LoadTexts(app.ui, *texts);

    int exitCode = 0;
    BindMainWindow(&app);
    if (RegisterMainWindowClass(instance)) {
        app.trace.Trace(u"Launch Main Window", 1);
        // Disabled and not visible, yet an ordinary top-level window rather than a message-only
        // one, so that FindWindowW from another start and broadcast messages reach it.
        win::HWND window =
            win::CreateWindowExW(0, kResidentName, u"", win::WS_POPUP | win::WS_DISABLED, 0, 0, 0,
                                 0, nullptr, nullptr, instance, nullptr);
        if (window != nullptr) {
            app.mainWindow = window;
            exitCode = RunMessageLoop(app);
        }
    }
    // From here a late message goes to DefWindowProcW. The pointer in app.ui is cleared before the
    // text manager is destroyed, so it never points to a dead object.
    BindMainWindow(nullptr);
    app.ui.textMgr = nullptr;
    texts.reset();
    DestroyTrayImages(app.ui);
    app.trace.Trace(u"Normal End", 1);
    return exitCode;
}

int OrientixMain(Application& app, win::HINSTANCE instance, const win::WCHAR* commandLine) {
    // The mutex handle in the decision is a plain value: leaving this function does not close it,
    // so the name stays taken until the process ends.
    InstanceDecision decision =
        StartInstance(app.trace, app.commandMessages, CommandLineTail(commandLine));
    if (!decision.resident) {
        return decision.exitCode;
    }
    return RunResidentCopy(app, instance);
}

// The Application is built before the decision, so even a start that only posts a command makes
// one; as a local here it outlives the message loop.
int RunOrientix() {
    Application app;
    return OrientixMain(app, win::GetModuleHandleW(nullptr), win::GetCommandLineW());
}
