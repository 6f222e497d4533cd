/*
 * Forwards registry calls to Advapi32, converting keys, text and DWORD pointers through the
 * overloads in win32_edge.h. Each function returns its error code directly, 0 for success, so the
 * last error plays no part. Keys that were opened or created must be handed to RegCloseKey.
 */
#include "platform/registry.h"

#include "platform/win32/win32_edge.h"

namespace win {

using win32::Native;
using win32::W;

// The key is received in a local of the Windows type and then converted, so *result is written
// even on failure, and is null unless the call supplied a key. result itself must not be null.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, HKEY* result) {
    ::HKEY opened = nullptr;
    LONG status = ::RegOpenKeyExW(Native(key), W(subKey), options, desired, &opened);
    *result = win32::Seam(opened);
    return status;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM desired, SECURITY_ATTRIBUTES* security, HKEY* result,
                     DWORD* disposition) {
    ::HKEY created = nullptr;
    LONG status = ::RegCreateKeyExW(Native(key), W(subKey), reserved, W(keyClass), options, desired,
                                    reinterpret_cast<LPSECURITY_ATTRIBUTES>(security), &created,
                                    Native(disposition));
    *result = win32::Seam(created);
    return status;
}

// Sizes are in bytes, and stored text may lack its terminator.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    return ::RegQueryValueExW(Native(key), W(valueName), Native(reserved), Native(type), data,
                              Native(dataSize));
}

// For text, dataSize includes the terminator: "abc" takes 8 bytes.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize) {
    return ::RegSetValueExW(Native(key), W(valueName), reserved, type, data, dataSize);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    return ::RegDeleteValueW(Native(key), W(valueName));
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    return ::RegDeleteTreeW(Native(key), W(subKey));
}

// One call reports one change; call again to keep watching.
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event,
                             BOOL asynchronous) {
    return ::RegNotifyChangeKeyValue(Native(key), watchSubtree, notifyFilter, event, asynchronous);
}

LONG RegCloseKey(HKEY key) {
    return ::RegCloseKey(Native(key));
}

} // namespace win
