/*
 * Answers device opens, control requests and two path queries for the simulated machine. Create
 * checks a name against the scripted failures and the known volumes and drives, then hands out a
 * handle; Control looks that handle up and passes the request to the volume's extents answer or to
 * the shock-sensor driver. Opens are logged before any check, requests once their handle and count
 * pointer have passed, and the outcome is filled in afterwards. Failures set the simulated last
 * error.
 */
#include "platform/sim/device_io.h"

#include "platform/errors.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/shock_sensor_driver.h"
#include "platform/sim/system_call.h"

#include <cstddef>
#include <cstring>

namespace sim {

namespace {

constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
constexpr std::u16string_view kPhysicalDrive = u"PhysicalDrive";

bool IsDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

DeviceIo::DeviceIo(FileSystem& files, ShockSensorDriver& driver) : files_(files), driver_(driver) {
    volumes[u"C:"].extents.push_back(Extent(0));
}

win::DISK_EXTENT DeviceIo::Extent(win::DWORD disk, win::LONGLONG start, win::LONGLONG length) {
    win::DISK_EXTENT extent{};
    extent.DiskNumber = disk;
    extent.StartingOffset.QuadPart = start;
    extent.ExtentLength.QuadPart = length;
    return extent;
}

// Counts the handles still open under this name, ignoring case. A failed open never enters
// handles_, so it does not count.
int DeviceIo::OpenCount(std::u16string_view name) const {
    int n = 0;
    for (const auto& [handle, open] : handles_) {
        n += EqualsNoCase(open.name, name) ? 1 : 0;
    }
    return n;
}

win::HANDLE DeviceIo::Create(const char16_t* name, win::DWORD access, win::DWORD share,
                             win::DWORD creation, win::DWORD flags) {
    std::u16string text = name == nullptr ? std::u16string() : std::u16string(name);
    // Logged as not opened, so that each early return below leaves a truthful record; only the
    // successful end of the function flips the flag.
    opens.push_back({text, access, share, creation, flags, false});
    auto fail = [](win::DWORD error) {
        win::SetLastError(error);
        return win::INVALID_HANDLE_VALUE;
    };
    // Scripted failures match the whole name and win over the checks below, so even a device that
    // exists can be made to fail.
    if (auto it = openFailures.find(text); it != openFailures.end()) {
        return fail(it->second);
    }
    std::u16string_view view(text);
    if (view.size() <= kDevicePrefix.size() || view.substr(0, 4) != kDevicePrefix) {
        // Only devices live here; the files of the simulated disk are not opened this way.
        return fail(win::ERROR_FILE_NOT_FOUND);
    }
    std::u16string_view device = view.substr(kDevicePrefix.size());
    Open open{text, {}, 0};
    // With C: among the volumes, "C:" after the prefix opens the volume, "C:\" is denied as a
    // directory, and a longer rest such as "C:\x" is not found.
    if (device.size() >= 2 && IsDriveLetter(device[0]) && device[1] == u':') {
        std::u16string drive(device.substr(0, 2));
        if (volumes.count(drive) == 0) {
            return fail(win::ERROR_FILE_NOT_FOUND);
        }
        if (device.size() > 2) {
            // The root folder, a directory: not opened without backup semantics.
            return fail(device.substr(2) == u"\\" ? win::ERROR_ACCESS_DENIED
                                                  : win::ERROR_FILE_NOT_FOUND);
        }
        open.volume = drive;
    } else if (device.size() > kPhysicalDrive.size() &&
               EqualsNoCase(device.substr(0, kPhysicalDrive.size()), kPhysicalDrive)) {
        std::u16string_view digits = device.substr(kPhysicalDrive.size());
        std::uint64_t number = 0;
        for (char16_t c : digits) {
            // The limit is tested before each digit is added, so the 64-bit number cannot wrap.
            // 4294967296 passes the loop, because it exceeds the limit only with its last digit,
            // and is caught by the check after it; one more digit would be refused here.
            if (c < u'0' || c > u'9' || number > 0xFFFFFFFFu) {
                return fail(win::ERROR_FILE_NOT_FOUND);
            }
            number = number * 10 + static_cast<std::uint64_t>(c - u'0');
        }
        if (number > 0xFFFFFFFFu || physicalDrives.count(static_cast<win::DWORD>(number)) == 0) {
            return fail(win::ERROR_FILE_NOT_FOUND);
        }
        open.disk = static_cast<win::DWORD>(number);
    } else {
        return fail(win::ERROR_FILE_NOT_FOUND);
    }
    // Handle values go up by 4 and are not handed out again, so a closed handle stays unknown
    // instead of reaching a device opened later.
    win::HANDLE handle = reinterpret_cast<win::HANDLE>(nextHandle_);
    nextHandle_ += 4;
    handles_[handle] = std::move(open);
    opens.back().opened = true;
    win::SetLastError(0);
    return handle;
}

bool DeviceIo::Close(win::HANDLE handle) {
    if (handle == win::INVALID_HANDLE_VALUE) {
        return true; // the pseudo handle of the current process, as on Windows
    }
    if (handles_.erase(handle) == 0) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

bool DeviceIo::DiskExtents(Volume& volume, void* out, win::DWORD outSize, win::DWORD* returned,
                           win::DWORD* error) {
    // Each request uses up one scripted failure, before the buffer is even looked at. The byte
    // count it reports may be nonzero although the request fails.
    if (!volume.extentsFailures.empty()) {
        ExtentsFailure failure = volume.extentsFailures.front();
        volume.extentsFailures.pop_front();
        *returned = failure.reportedBytes;
        *error = failure.error;
        return false;
    }
    // Wine answers a buffer below one record with success; Windows refuses it.
    if (out == nullptr || outSize < sizeof(win::VOLUME_DISK_EXTENTS)) {
        *error = win::ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    // The record's own size already includes one extent, so the room is measured from the offset
    // of the array. The size check above keeps the subtraction from wrapping. With the Windows
    // layout, an 8-byte head and 24-byte extents, a buffer of 56 bytes fits two.
    constexpr std::size_t head = offsetof(win::VOLUME_DISK_EXTENTS, Extents);
    std::size_t fit = (outSize - head) / sizeof(win::DISK_EXTENT);
    std::size_t count = volume.extents.size();
    std::size_t written = count < fit ? count : fit;
    auto* bytes = static_cast<win::BYTE*>(out);
    win::DWORD number = static_cast<win::DWORD>(count);
    // This is the full number of extents, not the number copied, so a caller with too small a
    // buffer learns how much room to bring next time.
    std::memcpy(bytes, &number, sizeof(number));
    for (std::size_t i = 0; i < written; ++i) {
        std::memcpy(bytes + head + i * sizeof(win::DISK_EXTENT), &volume.extents[i],
                    sizeof(win::DISK_EXTENT));
    }
    // A volume without extents (as Wine describes every volume) still fills one record.
    std::size_t size = head + written * sizeof(win::DISK_EXTENT);
    *returned = static_cast<win::DWORD>(
        size < sizeof(win::VOLUME_DISK_EXTENTS) ? sizeof(win::VOLUME_DISK_EXTENTS) : size);
    if (written < count) {
        // Windows' partial answer: the count of extents and those that fit.
        *error = win::ERROR_MORE_DATA;
        return false;
    }
    return true;
}

bool DeviceIo::Control(win::HANDLE device, win::DWORD code, void* in, win::DWORD inSize, void* out,
                       win::DWORD outSize, win::DWORD* returned) {
    auto it = handles_.find(device);
    if (it == handles_.end()) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return false;
    }
    if (returned == nullptr) {
        // Windows needs the count when the call is not overlapped.
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }
    const Open& open = it->second;
    requests.push_back({open.name, code, inSize, outSize, false});
    win::DWORD count = *returned;
    // Stays in force when nobody takes the request: a volume asked for another code, or a physical
    // drive while the driver is not installed.
    win::DWORD error = win::ERROR_NOT_SUPPORTED;
    bool ok = false;
    if (!open.volume.empty()) {
        if (code == win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS) {
            ok = DiskExtents(volumes[open.volume], out, outSize, &count, &error);
        }
    } else if (driver_.installed) {
        ok = driver_.Control(open.disk, code, in, inSize, out, outSize, &count, &error);
    }
    requests.back().succeeded = ok;
    // Only an answer changes the byte count: a request refused outright leaves it as it was.
    *returned = count;
    if (!ok) {
        win::SetLastError(error);
    }
    return ok;
}

win::UINT DeviceIo::WindowsDirectory(win::WCHAR* buffer, win::UINT size) const {
    if (windowsDirectoryFails) {
        win::SetLastError(win::ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const std::u16string& folder = files_.windowsFolder;
    win::UINT length = static_cast<win::UINT>(folder.size());
    // Success returns the length without the terminator, a short or null buffer the size needed
    // with it. For a folder of 10 characters, size 10 returns 11 and writes nothing, while size 11
    // returns 10.
    if (buffer == nullptr || size <= length) {
        return length + 1;
    }
    std::memcpy(buffer, folder.data(), folder.size() * sizeof(win::WCHAR));
    buffer[length] = 0;
    return length;
}

bool DeviceIo::VolumePathName(const char16_t* path, win::WCHAR* buffer, win::DWORD size) const {
    if (volumePathFails || path == nullptr || *path == 0) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::u16string full = files_.FullPath(path);
    // The length is tested first, so the two index reads stay inside the text. A path on a drive
    // that is not among the volumes has no root to report.
    if (full.size() < 2 || !IsDriveLetter(full[0]) || full[1] != u':' ||
        volumes.count(full.substr(0, 2)) == 0) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::u16string root = full.substr(0, 2) + u"\\";
    // The root is three characters, such as "C:\", so 4 is the smallest size that leaves room for
    // the terminator.
    if (buffer == nullptr || size <= root.size()) {
        win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(buffer, root.data(), root.size() * sizeof(win::WCHAR));
    buffer[root.size()] = 0;
    return true;
}

} // namespace sim

namespace win {

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES*,
                   DWORD creationDisposition, DWORD flags, HANDLE) {
    return sim::Machine::Current().deviceIo.Create(fileName, desiredAccess, shareMode,
                                                   creationDisposition, flags);
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize,
                     void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned, OVERLAPPED*) {
    sim::SystemCall call;
    return sim::Machine::Current().deviceIo.Control(device, ioControlCode, inBuffer, inBufferSize,
                                                    outBuffer, outBufferSize, bytesReturned)
               ? 1
               : 0;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return sim::Machine::Current().deviceIo.WindowsDirectory(buffer, size);
}

BOOL GetVolumePathNameW(LPCWSTR fileName, LPWSTR volumePathName, DWORD bufferLength) {
    return sim::Machine::Current().deviceIo.VolumePathName(fileName, volumePathName, bufferLength)
               ? 1
               : 0;
}

} // namespace win
