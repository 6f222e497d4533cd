/*
 * Reads INI file strings and the system's default language through Kernel32.
 */
#include "platform/profile.h"
#include "platform/locale.h"

#include "platform/win32/win32_edge.h"

namespace win {

using win32::W;

// size counts characters, terminator included; text that does not fit is cut short and still
// terminated.
DWORD GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR defaultText,
                               LPWSTR returnedString, DWORD size, LPCWSTR fileName) {
    return ::GetPrivateProfileStringW(W(appName), W(keyName), W(defaultText), W(returnedString),
                                      size, W(fileName));
}

LANGID GetSystemDefaultLangID() {
    return ::GetSystemDefaultLangID();
}

} // namespace win
