/*
 * Hands file, volume and device calls on to Windows itself, converting only the argument types.
 * Callers use the platform's own constants and records, so the compile-time checks here prove that
 * these agree with the Windows headers. The order of includes matters: the platform header comes
 * first and its values are captured before the Windows macros take over their names.
 */
#include "platform/device_io.h"

#include <cstddef>

namespace {
// Taken before <windows.h>, whose macros carry the same names.
constexpr win::DWORD kDiskExtents = win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS;
constexpr win::DWORD kShareRead = win::FILE_SHARE_READ;
constexpr win::DWORD kShareWrite = win::FILE_SHARE_WRITE;
constexpr win::DWORD kOpenExisting = win::OPEN_EXISTING;
constexpr std::size_t kExtentsOffset = offsetof(win::VOLUME_DISK_EXTENTS, Extents);
constexpr std::size_t kDiskNumberOffset = offsetof(win::DISK_EXTENT, DiskNumber);
} // namespace

#include "platform/win32/win32_edge.h"

#include <winioctl.h>

// From here on the plain names mean the Windows macros, so each captured value is compared with
// the system's own.
static_assert(kDiskExtents == IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS);
static_assert(kShareRead == FILE_SHARE_READ && kShareWrite == FILE_SHARE_WRITE);
static_assert(kOpenExisting == OPEN_EXISTING);
// These records travel through DeviceIoControl as untyped bytes, so no compiler check would catch
// a differing layout at the call.
static_assert(sizeof(win::VOLUME_DISK_EXTENTS) == sizeof(::VOLUME_DISK_EXTENTS));
static_assert(sizeof(win::DISK_EXTENT) == sizeof(::DISK_EXTENT));
// Equal sizes alone could hide a moved field, so the offsets of the fields are compared too.
static_assert(kExtentsOffset == offsetof(::VOLUME_DISK_EXTENTS, Extents));
static_assert(kDiskNumberOffset == offsetof(::DISK_EXTENT, DiskNumber));

namespace win {

using win32::Native;
using win32::W;

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   SECURITY_ATTRIBUTES* security, DWORD creationDisposition, DWORD flags,
                   HANDLE templateFile) {
    return ::CreateFileW(W(fileName), desiredAccess, shareMode,
                         reinterpret_cast<LPSECURITY_ATTRIBUTES>(security), creationDisposition,
                         flags, templateFile);
}

BOOL CloseHandle(HANDLE handle) {
    return ::CloseHandle(handle);
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize,
                     void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned,
                     OVERLAPPED* overlapped) {
    // The output buffer is passed on as it is: Windows fills it in its own layout, and the caller
    // reads it through the platform's records.
    return ::DeviceIoControl(device, ioControlCode, inBuffer, inBufferSize, outBuffer,
                             outBufferSize, Native(bytesReturned),
                             reinterpret_cast<LPOVERLAPPED>(overlapped));
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return ::GetWindowsDirectoryW(W(buffer), size);
}

BOOL GetVolumePathNameW(LPCWSTR fileName, LPWSTR volumePathName, DWORD bufferLength) {
    return ::GetVolumePathNameW(W(fileName), W(volumePathName), bufferLength);
}

} // namespace win
