/*
 * Forwards text length, copy, comparison, search and conversion calls to Windows and the C
 * runtime.
 */
#include "platform/strings.h"

#include "platform/win32/win32_edge.h"

#include <cstdlib>
#include <cwchar>

namespace win {

using win32::W;

int lstrlenW(LPCWSTR text) {
    return ::lstrlenW(W(text));
}

// maxLength includes the terminator: with 4, "abcdef" becomes "abc".
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int maxLength) {
    return reinterpret_cast<LPWSTR>(::lstrcpynW(W(destination), W(source), maxLength));
}

int lstrcmpiW(LPCWSTR first, LPCWSTR second) {
    return ::lstrcmpiW(W(first), W(second));
}

// Returns a pointer into text, or null when ch does not occur.
const WCHAR* wcsrchr(const WCHAR* text, WCHAR ch) {
    return reinterpret_cast<const WCHAR*>(std::wcsrchr(W(text), static_cast<wchar_t>(ch)));
}

int _wtoi(const WCHAR* text) {
    return ::_wtoi(W(text));
}

// Changes the text in place.
LPWSTR CharUpperW(LPWSTR text) {
    return reinterpret_cast<LPWSTR>(::CharUpperW(W(text)));
}

} // namespace win
