// The foreground window, the cursor and input (User32, Imm32), and the foreground lock time-out
// among the system parameters.
#pragma once

#include "platform/windows.h"

namespace win {

inline constexpr UINT SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
inline constexpr UINT SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001;
inline constexpr UINT SPIF_UPDATEINIFILE = 0x01;
inline constexpr UINT SPIF_SENDCHANGE = 0x02;

BOOL GetCursorPos(POINT* point);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach);
// SPI_SETFOREGROUNDLOCKTIMEOUT takes its value in param itself (not through the pointer), as
// Windows does; SPI_GETFOREGROUNDLOCKTIMEOUT writes a DWORD to it.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* param, UINT winIni);
// The thread id 0 is this thread; (DWORD)-1 every thread of the process.
BOOL ImmDisableIME(DWORD threadId);

} // namespace win
