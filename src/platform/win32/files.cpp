/*
 * Forwards last-error, file attribute and module-loading calls to Kernel32, converting only
 * pointer types. The wrappers do nothing after the native call that could replace the thread's
 * last error, so callers can read it straight afterwards.
 */
#include "platform/files.h"
#include "platform/errors.h"
#include "platform/modules.h"

#include "platform/win32/win32_edge.h"

namespace win {

using win32::W;

// The :: prefix is essential in these wrappers; without it the function would call itself.
DWORD GetLastError() {
    return ::GetLastError();
}

void SetLastError(DWORD error) {
    ::SetLastError(error);
}

DWORD GetFileAttributesW(LPCWSTR path) {
    return ::GetFileAttributesW(W(path));
}

// A return value equal to size means the path was cut off.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    return ::GetModuleFileNameW(reinterpret_cast<::HMODULE>(module), W(buffer), size);
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    return reinterpret_cast<HMODULE>(::LoadLibraryW(W(fileName)));
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
    return reinterpret_cast<HMODULE>(::LoadLibraryExW(W(fileName), file, flags));
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    return reinterpret_cast<FARPROC>(
        ::GetProcAddress(reinterpret_cast<::HMODULE>(module), procName));
}

BOOL FreeLibrary(HMODULE module) {
    return ::FreeLibrary(reinterpret_cast<::HMODULE>(module));
}

BOOL SetDllDirectoryW(LPCWSTR path) {
    return ::SetDllDirectoryW(W(path));
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    return ::GetSystemDirectoryW(W(buffer), size);
}

} // namespace win
