/*
 * Forwards session change, shutdown order, common control and power setting calls to the system
 * libraries.
 */
#include "platform/session.h"

#include "platform/win32/win32_edge.h"

#include <commctrl.h>
#include <wtsapi32.h>

namespace win {

BOOL WTSRegisterSessionNotification(HWND window, DWORD flags) {
    return ::WTSRegisterSessionNotification(reinterpret_cast<::HWND>(window), flags);
}

// Call this before the registered window is destroyed.
BOOL WTSUnRegisterSessionNotification(HWND window) {
    return ::WTSUnRegisterSessionNotification(reinterpret_cast<::HWND>(window));
}

BOOL SetProcessShutdownParameters(DWORD level, DWORD flags) {
    return ::SetProcessShutdownParameters(level, flags);
}

BOOL GetProcessShutdownParameters(DWORD* level, DWORD* flags) {
    return ::GetProcessShutdownParameters(win32::Native(level), win32::Native(flags));
}

void InitCommonControls() {
    ::InitCommonControls();
}

// The record arrives with a power message and is not passed by the functions here. Its fields take
// 16 + 4 + 1 bytes, padded to 24, so the variable data starts at 20, not at sizeof.
static_assert(sizeof(POWERBROADCAST_SETTING) == sizeof(::POWERBROADCAST_SETTING));

// flags tells Windows whether recipient is a window or a service handle.
HPOWERNOTIFY RegisterPowerSettingNotification(HANDLE recipient, const GUID* setting, DWORD flags) {
    return ::RegisterPowerSettingNotification(recipient, reinterpret_cast<LPCGUID>(setting), flags);
}

BOOL UnregisterPowerSettingNotification(HPOWERNOTIFY handle) {
    return ::UnregisterPowerSettingNotification(static_cast<::HPOWERNOTIFY>(handle));
}

} // namespace win
