// The session of the simulated machine: which windows are registered for session-change
// notifications, the process's shutdown parameters, and the process-wide set-up calls of the
// common controls.
#pragma once

#include "platform/session.h"

#include <cstdint>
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

    // --- power setting notifications ---
    struct PowerRegistration {
        win::HWND window;
        win::GUID setting;
        win::HPOWERNOTIFY handle;
    };
    std::vector<PowerRegistration> powerRegistrations; // in force now
    bool displayOn = true;
    // The display switches off or on (idle time-out, the power button's setting, a closed
    // lid): WM_POWERBROADCAST PBT_POWERSETTINGCHANGE sent to every window registered for
    // GUID_MONITOR_POWER_ON. Nothing when it is as it was.
    void SwitchDisplay(bool on);
    win::HPOWERNOTIFY RegisterPowerSetting(win::HANDLE recipient, const win::GUID* setting,
                                           win::DWORD flags);
    win::BOOL UnregisterPowerSetting(win::HPOWERNOTIFY handle);

private:
    WindowManager& windows_;
    std::uintptr_t nextPowerHandle_ = 0x7000;
};

} // namespace sim
