#include "devices/CAccelerometer.h"

#include "cclib/CcRegistry.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/windows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

constexpr const win::WCHAR* kDriverServiceKey = u"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk";
constexpr const win::WCHAR* kUtilityKey = u"Software\\Korvane\\GLUtility";
constexpr win::DWORD kMinimumVersion = 0x130;

// Whether the key opens and the value reads as a string that is not empty.
bool KeyHasText(const win::WCHAR* path, const win::WCHAR* value) {
    CcRegistry key;
    if (!key.Open(win::HKEY_LOCAL_MACHINE, path, win::KEY_READ)) {
        return false;
    }
    return key.QueryString(value).GetLength() != 0;
}

// A zeroed buffer for the extents request.
std::unique_ptr<win::BYTE[]> ExtentsBuffer(win::DWORD size) {
    return std::make_unique<win::BYTE[]>(size);
}

bool RequestExtents(win::HANDLE volume, win::BYTE* buffer, win::DWORD size, win::DWORD* returned) {
    *returned = 0;
    return win::DeviceIoControl(volume, win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0,
                                buffer, size, returned, nullptr) != 0;
}

// The size of the answer for the extents the partial record counts. Windows reports the bytes
// it wrote, one record's worth, not the bytes needed, when the volume spans several extents.
win::DWORD SizeForCountedExtents(const win::BYTE* record) {
    constexpr win::DWORD kMostExtents = 64; // beyond any volume; guards a garbled count
    win::DWORD count = 0;
    std::memcpy(&count, record, sizeof(count));
    count = std::min(count, kMostExtents);
    return static_cast<win::DWORD>(offsetof(win::VOLUME_DISK_EXTENTS, Extents) +
                                   count * sizeof(win::DISK_EXTENT));
}

} // namespace

CAccelerometer::~CAccelerometer() {
    CloseDevice();
}

void CAccelerometer::CloseDevice() {
    if (deviceHandle != win::INVALID_HANDLE_VALUE) {
        win::CloseHandle(deviceHandle);
        deviceHandle = win::INVALID_HANDLE_VALUE;
    }
}

int CAccelerometer::Initialize() {
    if (!KeyHasText(kDriverServiceKey, u"DisplayName")) {
        return kNoDriverOrController;
    }
    if (KeyHasText(kUtilityKey, u"InstPath")) {
        externalUtilityMode = 1;
    }
    int opened = OpenPhysicalDrive();
    if (opened != kReady) {
        return opened;
    }
    if (externalUtilityMode == 1) {
        return kReady;
    }
    return EnableController() ? kReady : kNoDriverOrController;
}

// The drive that holds the Windows volume, found through the volume's first disk extent.
int CAccelerometer::OpenPhysicalDrive() {
    win::WCHAR windowsFolder[win::MAX_PATH] = {};
    win::WCHAR volumePath[win::MAX_PATH] = {};
    win::WCHAR deviceName[win::MAX_PATH] = {};
    win::UINT length = win::GetWindowsDirectoryW(windowsFolder, win::MAX_PATH);
    if (length == 0 || length >= static_cast<win::UINT>(win::MAX_PATH) ||
        win::GetVolumePathNameW(windowsFolder, volumePath, win::MAX_PATH) == 0) {
        return kNoVolume;
    }
    win::StringCchPrintfW(deviceName, win::MAX_PATH, u"%s%s", u"\\\\.\\", volumePath);
    int nameLength = win::lstrlenW(deviceName);
    if (nameLength > 0 && deviceName[nameLength - 1] == u'\\') {
        deviceName[nameLength - 1] = 0;
    }

    deviceHandle = win::CreateFileW(deviceName, 0, win::FILE_SHARE_READ, nullptr,
                                    win::OPEN_EXISTING, 0, nullptr);
    if (deviceHandle == win::INVALID_HANDLE_VALUE) {
        return kNoVolume;
    }
    win::DWORD size = sizeof(win::VOLUME_DISK_EXTENTS);
    win::DWORD returned = 0;
    auto extents = ExtentsBuffer(size);
    if (!RequestExtents(deviceHandle, extents.get(), size, &returned)) {
        if (returned < size) {
            CloseDevice();
            return kNoDiskExtents;
        }
        win::DWORD retrySize = std::max(returned, SizeForCountedExtents(extents.get()));
        extents = ExtentsBuffer(retrySize);
        if (!RequestExtents(deviceHandle, extents.get(), retrySize, &returned)) {
            CloseDevice();
            return kNoDiskExtents;
        }
    }
    CloseDevice();
    win::VOLUME_DISK_EXTENTS record;
    std::memcpy(&record, extents.get(), sizeof(record));
    extents.reset();

    win::StringCchPrintfW(deviceName, win::MAX_PATH, u"\\\\.\\PhysicalDrive%d",
                          static_cast<int>(record.Extents[0].DiskNumber));
    deviceHandle = win::CreateFileW(deviceName, 0, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                    nullptr, win::OPEN_EXISTING, 0, nullptr);
    return deviceHandle == win::INVALID_HANDLE_VALUE ? kNoDrive : kReady;
}

bool CAccelerometer::EnableController() {
    CKVD71A9& library = shockSensor.library;
    if (library.Load() == 0) {
        return false;
    }
    win::DWORD version = 0;
    if (library.GetVersionInfo(&version) != 0 || version < kMinimumVersion) {
        return false;
    }
    win::DWORD information = 0;
    if (library.GetECDevInfo(&information) != 0 || (information & 1) == 0) {
        return false;
    }
    win::DWORD register0 = 0;
    if (library.ReadECDevAS(0, &register0) != 0 || shockSensor.SendCommand(1, 1) == 0) {
        return false;
    }
    win::DWORD register2 = 0;
    if (library.ReadECDevAS(2, &register2) != 0) {
        return false;
    }
    shockSensor.ready = 1;

    // Little-endian: register 0 plus 4, then register 0.
    win::DWORD input[2] = {register0 + 4, register0};
    win::DWORD returned = 0;
    win::DeviceIoControl(deviceHandle, IOCTL_SHOCK_SENSOR_ENABLE, input, sizeof(input), nullptr, 0,
                         &returned, nullptr);
    shockSensor.Reactivate();
    return true;
}

int CAccelerometer::Calibrate() {
    calibrationUnanswered = 0;
    if (externalUtilityMode == 0) {
        return shockSensor.Calibrate() == CShockSensor::kDone ? 1 : 0;
    }
    win::HWND utility = win::FindWindowW(kUtilityWindowClass, nullptr);
    if (win::IsWindow(utility) == 0) {
        return 0;
    }
    win::UINT message = win::RegisterWindowMessageW(kUtilityCalibrateMessage);
    // A hung utility must not freeze the tray and the observing timer for ever: the wait is
    // bounded, a window that no longer answers is given up at once, and either is a calibration
    // not carried out, which the utility may still be doing.
    win::ULONG_PTR answer = 0;
    if (win::SendMessageTimeoutW(utility, message, 0, 0, win::SMTO_ABORTIFHUNG,
                                 kUtilityCalibrationWaitMs, &answer) == 0) {
        calibrationUnanswered = 1;
        return 0;
    }
    return answer != 0 ? 1 : 0;
}
