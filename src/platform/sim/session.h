// The session of the simulated machine: which windows are registered for session-change
// notifications, the process's shutdown parameters, and the process-wide set-up calls of the
// common controls.
#pragma once

#include "platform/session.h"

#include <vector>

namespace sim {

class WindowManager;

class Session {
public:
    explicit Session(WindowManager& windows);

    struct Registration {
        win::HWND window;
        win::DWORD flags;
    };
    std::vector<Registration> registrations; // in force now
    std::vector<win::HWND> unregistered;     // every WTSUnRegisterSessionNotification, in order
    win::DWORD shutdownLevel = 0x280;        // every process starts at this level
    win::DWORD shutdownFlags = 0;
    int commonControlsInitialised = 0; // InitCommonControls calls
    // The next this many registrations fail with RPC_S_INVALID_BINDING, as they do at an early
    // logon while the terminal services are not up yet.
    int refusedRegistrations = 0;

    // A session event as Windows delivers it: WM_WTSSESSION_CHANGE posted to every registered
    // window, the event in wParam and the session in lParam.
    void Change(win::WPARAM event, win::DWORD sessionId = 1);

    // The seam's operations.
    win::BOOL Register(win::HWND window, win::DWORD flags);
    win::BOOL Unregister(win::HWND window);

private:
    WindowManager& windows_;
};

} // namespace sim
