#include "platform/session.h"

#include "platform/win32/win32_edge.h"

#include <commctrl.h>
#include <wtsapi32.h>

namespace win {

BOOL WTSRegisterSessionNotification(HWND window, DWORD flags) {
    return ::WTSRegisterSessionNotification(reinterpret_cast<::HWND>(window), flags);
}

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

} // namespace win
