// String operations of Kernel32 and the C runtime that the system relies on, for UTF-16 text.
//
// The lstr* and CRT functions are the platform's own on win32 and imitated on sim (contract
// tests pin them). The StringCch* functions follow strsafe.h's contract and are written once for
// both backends, so every fixed buffer truncates the same way everywhere: the destination always
// ends with a zero, and a result that did not fit answers STRSAFE_E_INSUFFICIENT_BUFFER.
#pragma once

#include "platform/types.h"

namespace win {

int lstrlenW(LPCWSTR text);
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int maxLength);
int lstrcmpiW(LPCWSTR first, LPCWSTR second);
const WCHAR* wcsrchr(const WCHAR* text, WCHAR ch);
int _wtoi(const WCHAR* text);
LPWSTR CharUpperW(LPWSTR text);

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
inline constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057u);

HRESULT StringCchCopyW(LPWSTR destination, SIZE_T capacity, LPCWSTR source);
HRESULT StringCchCopyNW(LPWSTR destination, SIZE_T capacity, LPCWSTR source, SIZE_T count);
HRESULT StringCchCatW(LPWSTR destination, SIZE_T capacity, LPCWSTR source);
HRESULT StringCchLengthW(LPCWSTR text, SIZE_T capacity, SIZE_T* length);

// Formats %s (a UTF-16 text), %d and %i (int), %u, %x and %X (unsigned int), %c and %%, with
// an optional '-' or '0' flag and a width: the few formats the system uses, the same on both
// backends (wide printf's %s differs between Windows and glibc).
HRESULT StringCchPrintfW(LPWSTR destination, SIZE_T capacity, LPCWSTR format, ...);

} // namespace win
