// The executable's resources and the system's images (User32, Gdi32), and the executable's own
// instance handle (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

// The id itself becomes the pointer's value, so the result must never be read as text.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
// True when nothing is set above the low 16 bits: 32512 >> 16 is 0. A null name passes too.
inline bool IS_INTRESOURCE(LPCWSTR name) {
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;

inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;

inline constexpr WORD IDC_ARROW_ID = 32512;
inline constexpr WORD IDI_APPLICATION_ID = 32512;
// The arrow and the application icon share the number 32512; only the resource type looked up
// tells them apart.
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(IDC_ARROW_ID);
inline const LPCWSTR IDI_APPLICATION = MAKEINTRESOURCEW(IDI_APPLICATION_ID);

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Null gives the executable's handle.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The system's own images are loaded with a null instance.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Not for icons from LoadIconW or loaded with LR_SHARED, which the system owns.
BOOL DestroyIcon(HICON icon);
// Stock objects belong to the system and need no DeleteObject.
HGDIOBJ GetStockObject(int object);

} // namespace win
