// Conversions at the edge between the seam's types and <windows.h>. Include after the platform
// headers: it pulls in <windows.h>, whose macros would rename the seam's declarations.
#pragma once

#include "platform/types.h"

#include <windows.h>

static_assert(sizeof(wchar_t) == sizeof(win::WCHAR), "UTF-16 wchar_t expected on Windows");

namespace win32 {

inline const wchar_t* W(const win::WCHAR* text) {
    return reinterpret_cast<const wchar_t*>(text);
}
inline wchar_t* W(win::WCHAR* text) {
    return reinterpret_cast<wchar_t*>(text);
}
inline ::HKEY Native(win::HKEY key) {
    return reinterpret_cast<::HKEY>(key);
}
inline win::HKEY Seam(::HKEY key) {
    return reinterpret_cast<win::HKEY>(key);
}
inline ::DWORD* Native(win::DWORD* value) {
    return reinterpret_cast<::DWORD*>(value);
}

} // namespace win32
