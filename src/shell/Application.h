// The process-wide objects of the program, in one place and in their order of construction:
// the debug trace, the "TaskbarCreated" message, the policy watch, the settings manager, the
// accelerometer, the platform-state link (which detects the product type while it is
// constructed) and the display manager. They are destroyed in the reverse order once the entry
// point has returned.
//
// The real program makes one static instance, so that all of them exist before the entry point
// runs; a test makes one per test on a fresh simulated machine. Everything else reaches them
// through this record, by reference.
#pragma once

#include "devices/CAccelerometer.h"
#include "devices/CDisplayMgr.h"
#include "devices/CKeypanelLink.h"
#include "engine/AppState.h"
#include "engine/RotationEngine.h"
#include "platform/types.h"
#include "shell/CommandLine.h"
#include "shell/OfferButton.h"
#include "shell/ShellUi.h"
#include "support/CDebugTrace.h"
#include "support/CPolicyWatch.h"
#include "support/CSettingMgr.h"

// Narrows the library search (RestrictLibrarySearch) before anything could load a library by a
// bare name; the first thing a process does.
struct SafeLibrarySearch {
    SafeLibrarySearch();
};

struct Application {
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    SafeLibrarySearch librarySearch;
    CDebugTrace trace;
    // 0 when the registration failed; it then matches no message.
    win::UINT taskbarCreatedMessage;
    // Group Policy's values for the settings, looked at again at the observing tick.
    CPolicyWatch policyWatch;
    CSettingMgr settings;
    CAccelerometer accelerometer;
    CKeypanelLink keypanel;
    CDisplayMgr display;

    // What the shell and the engine keep for the run.
    AppState state;
    CommandMessages commandMessages;
    ShellUi ui{state};
    RotationEngine engine{state, trace, accelerometer, keypanel, display, settings, ui};
    // Made on the first offer, with [Offer] AskBeforeTurn only.
    OfferButton offerButton{engine};
    win::HINSTANCE instance = nullptr;
    win::HWND mainWindow = nullptr;
    // Set once the main window is destroyed or the session ends. From then on the quit message
    // is on its way, and a modal loop answers at once (under Wine every box answers OK), so no
    // calibration, box or menu may start any more.
    bool ending = false;
    // The observing timer runs, and the session's changes are reported to the window. Either
    // can be refused (no timer left, the terminal services not up yet at an early logon); the
    // window then tries again until it has both.
    bool observingTimerStarted = false;
    bool sessionNotificationsRegistered = false;
    // Only with StopTimerWhenIdle: the observing timer is stopped because no tick could change
    // anything, what the last tick and the messages since have shown of the desktop and the
    // display, and the registration for the display's power setting.
    bool observingTimerIdle = false;
    bool desktopNotPanelAlone = false;
    bool displayOff = false;
    bool profileAside = false; // notebook mode or docked, its values watched
    void* powerNotification = nullptr;
    // What the stopped timer skips: when the last tick ran, the period it ran at, and whether a
    // state the timer stopped in resets the observer at every tick.
    std::uint32_t lastTickMs = 0;
    std::uint32_t idlePeriodMs = 0;
    bool idleWouldReset = false;
};

// The trace's prefix and where its level is read.
inline constexpr const win::WCHAR* kTracePrefix = u"KvOrientix";
inline constexpr const win::WCHAR* kProductKeyPath = u"Software\\Korvane\\Orientix";
