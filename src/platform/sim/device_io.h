// Devices of the simulated machine that CreateFileW opens: the volumes ("\\.\C:") with their
// disk extents and the physical drives ("\\.\PhysicalDrive0"), on which the shock-sensor driver
// answers its requests. Handles are counted, so a test sees what was left open. Also where
// Windows lives: GetWindowsDirectoryW answers FileSystem::windowsFolder, GetVolumePathNameW the
// root of the path's drive; either can be made to fail.
#pragma once

#include "platform/device_io.h"
#include "platform/sim/text.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class FileSystem;
class ShockSensorDriver;

class DeviceIo {
public:
    DeviceIo(FileSystem& files, ShockSensorDriver& driver);

    struct ExtentsFailure {
        win::DWORD error = win::ERROR_INVALID_FUNCTION;
        win::DWORD reportedBytes = 0; // what the failed request reports as its byte count
    };
    struct Volume {
        std::vector<win::DISK_EXTENT> extents;
        // The next extents requests fail as scripted, front first; then the extents answer.
        std::deque<ExtentsFailure> extentsFailures;
    };
    // By drive ("C:"). C: lies on disk 0, in one extent.
    std::map<std::u16string, Volume, NoCaseLess> volumes;
    std::set<win::DWORD> physicalDrives{0};
    // Opening this device name ("\\.\PhysicalDrive0") fails with the error.
    std::map<std::u16string, win::DWORD, NoCaseLess> openFailures;

    bool windowsDirectoryFails = false;
    bool volumePathFails = false;

    static win::DISK_EXTENT Extent(win::DWORD disk, win::LONGLONG start = 0x100000,
                                   win::LONGLONG length = 0x1900000000);

    // --- what happened ---
    struct OpenRecord {
        std::u16string name;
        win::DWORD access = 0;
        win::DWORD share = 0;
        win::DWORD creation = 0;
        win::DWORD flags = 0;
        bool opened = false;
    };
    std::vector<OpenRecord> opens;
    struct Request {
        std::u16string device;
        win::DWORD code = 0;
        win::DWORD inSize = 0;
        win::DWORD outSize = 0;
        bool succeeded = false;
    };
    std::vector<Request> requests;
    std::size_t OpenHandleCount() const { return handles_.size(); }
    // This process exits: its device handles are gone.
    void ExitThisProcess() { handles_.clear(); }
    int OpenCount(std::u16string_view name) const;

    // --- the seam's operations ---
    win::HANDLE Create(const char16_t* name, win::DWORD access, win::DWORD share,
                       win::DWORD creation, win::DWORD flags);
    bool Close(win::HANDLE handle);
    bool Control(win::HANDLE device, win::DWORD code, void* in, win::DWORD inSize, void* out,
                 win::DWORD outSize, win::DWORD* returned);
    win::UINT WindowsDirectory(win::WCHAR* buffer, win::UINT size) const;
    bool VolumePathName(const char16_t* path, win::WCHAR* buffer, win::DWORD size) const;

private:
    struct Open {
        std::u16string name;
        std::u16string volume; // "C:" for a volume, empty for a drive
        win::DWORD disk = 0;
    };
    bool DiskExtents(Volume& volume, void* out, win::DWORD outSize, win::DWORD* returned,
                     win::DWORD* error);

    FileSystem& files_;
    ShockSensorDriver& driver_;
    std::map<win::HANDLE, Open> handles_;
    std::uintptr_t nextHandle_ = 0x40010;
};

} // namespace sim
