/*
 * Forwards mutex, process and command line calls to Kernel32. Records are reinterpreted in place,
 * and handles pass through as they are. The handles returned by CreateMutexW, OpenProcess and
 * CreateProcessW belong to the caller, who must close them.
 */
#include "platform/process.h"

#include "platform/win32/win32_edge.h"

namespace win {

using win32::W;

static_assert(sizeof(STARTUPINFOW) == sizeof(::STARTUPINFOW));
static_assert(sizeof(PROCESS_INFORMATION) == sizeof(::PROCESS_INFORMATION));

// If the named mutex already exists, this still succeeds and the last error is
// ERROR_ALREADY_EXISTS; initialOwner is then ignored.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* security, BOOL initialOwner, LPCWSTR name) {
    return ::CreateMutexW(reinterpret_cast<::SECURITY_ATTRIBUTES*>(security), initialOwner,
                          W(name));
}

// Only the thread that owns the mutex can release it.
BOOL ReleaseMutex(HANDLE mutex) {
    return ::ReleaseMutex(mutex);
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
    return ::OpenProcess(desiredAccess, inheritHandle, processId);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return ::WaitForSingleObject(object, milliseconds);
}

// A running process reports STILL_ACTIVE (259), which a finished one could also have returned;
// wait on the handle to tell them apart.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    return ::GetExitCodeProcess(process, win32::Native(exitCode));
}

// commandLine must be writable memory, because the system may modify it during the call. On
// success processInformation holds two handles to close, the process and its first thread.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                    SECURITY_ATTRIBUTES* processAttributes, SECURITY_ATTRIBUTES* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void* environment,
                    LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
    return ::CreateProcessW(W(applicationName), W(commandLine),
                            reinterpret_cast<::SECURITY_ATTRIBUTES*>(processAttributes),
                            reinterpret_cast<::SECURITY_ATTRIBUTES*>(threadAttributes),
                            inheritHandles, creationFlags, environment, W(currentDirectory),
                            reinterpret_cast<::STARTUPINFOW*>(startupInfo),
                            reinterpret_cast<::PROCESS_INFORMATION*>(processInformation));
}

// The text belongs to the system and must not be freed.
LPWSTR GetCommandLineW() {
    return reinterpret_cast<LPWSTR>(::GetCommandLineW());
}

} // namespace win
