// Pop-up menus (User32).
#pragma once

#include "platform/windows.h"

namespace win {

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// The zero-valued flags here are the defaults, so they cannot be tested for with a bitwise and.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// cbSize must hold the structure's size before the call; rcExclude is in screen coordinates.
struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

HMENU CreatePopupMenu();
// With MF_POPUP, idNewItem carries the submenu's handle instead of a command id.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
// Without TPM_RETURNCMD the chosen item arrives at the owner window as WM_COMMAND.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
// Submenus attached to the menu are destroyed with it.
BOOL DestroyMenu(HMENU menu);

} // namespace win
