// The process's place in the Windows session: session-change notifications (Wtsapi32), its turn
// when the session ends (Kernel32), and the process-wide set-up of the common controls
// (Comctl32).
#pragma once

#include "platform/types.h"

namespace win {

inline constexpr DWORD NOTIFY_FOR_THIS_SESSION = 0;
inline constexpr DWORD NOTIFY_FOR_ALL_SESSIONS = 1;

inline constexpr WPARAM WTS_CONSOLE_CONNECT = 0x1;
inline constexpr WPARAM WTS_CONSOLE_DISCONNECT = 0x2;
inline constexpr WPARAM WTS_SESSION_LOGON = 0x5;
inline constexpr WPARAM WTS_SESSION_LOGOFF = 0x6;
inline constexpr WPARAM WTS_SESSION_LOCK = 0x7;
inline constexpr WPARAM WTS_SESSION_UNLOCK = 0x8;

inline constexpr DWORD SHUTDOWN_NORETRY = 0x1;

BOOL WTSRegisterSessionNotification(HWND window, DWORD flags);
BOOL WTSUnRegisterSessionNotification(HWND window);
BOOL SetProcessShutdownParameters(DWORD level, DWORD flags);
BOOL GetProcessShutdownParameters(DWORD* level, DWORD* flags);
void InitCommonControls();

} // namespace win
