/*
 * Forwards module, icon, cursor and stock object lookups to Windows, converting handles and names.
 */
#include "platform/resources.h"

#include "platform/win32/win32_edge.h"

namespace win {

using win32::W;

namespace {
::HINSTANCE H(HINSTANCE instance) {
    return reinterpret_cast<::HINSTANCE>(instance);
}
} // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    return reinterpret_cast<HMODULE>(::GetModuleHandleW(W(moduleName)));
}

// name may be an integer resource identifier carried in the pointer instead of text. W only
// reinterprets the pointer and never reads through it, so both forms work.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    return ::LoadImageW(H(instance), W(name), type, cx, cy, flags);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    return reinterpret_cast<HICON>(::LoadIconW(H(instance), W(name)));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    return reinterpret_cast<HCURSOR>(::LoadCursorW(H(instance), W(name)));
}

// Meant for icons the caller owns, not for shared ones such as LoadIconW returns.
BOOL DestroyIcon(HICON icon) {
    return ::DestroyIcon(reinterpret_cast<::HICON>(icon));
}

HGDIOBJ GetStockObject(int object) {
    return reinterpret_cast<HGDIOBJ>(::GetStockObject(object));
}

} // namespace win
