// The process's place in the Windows session: session-change notifications (Wtsapi32), power
// setting notifications (User32), its turn when the session ends (Kernel32), and the
// process-wide set-up of the common controls (Comctl32).
#pragma once

#include "platform/shell.h"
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

// Power settings: WM_POWERBROADCAST with PBT_POWERSETTINGCHANGE, lParam a POWERBROADCAST_SETTING,
// whenever the setting changes. (Windows also reports the current value just after the
// registration; Wine reports nothing at all, so nothing may wait for that first report.)
using HPOWERNOTIFY = void*;
inline constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0;
inline constexpr WPARAM PBT_POWERSETTINGCHANGE = 0x8013;
// The display's power: its data is a DWORD, 0 off and 1 on.
inline constexpr GUID GUID_MONITOR_POWER_ON = {
    0x02731015, 0x4510, 0x4526, {0x99, 0xE6, 0xE5, 0xA1, 0x7E, 0xBD, 0x1A, 0xEA}};

struct POWERBROADCAST_SETTING {
    GUID PowerSetting;
    DWORD DataLength;
    BYTE Data[1];
};

HPOWERNOTIFY RegisterPowerSettingNotification(HANDLE recipient, const GUID* setting, DWORD flags);
BOOL UnregisterPowerSettingNotification(HPOWERNOTIFY handle);

} // namespace win
