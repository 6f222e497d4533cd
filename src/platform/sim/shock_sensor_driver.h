// The maker's shock-sensor disk filter driver (service "KVGLDisk") on the simulated machine. It
// sits on the physical drives and answers two requests of its own there: one sample of the
// accelerometer (4 bytes: Z + 34, X and Y as signed bytes, one unused byte), and the enabling
// request with its 8-byte input. Samples come from a queue, else from a function of the virtual
// time, else a steady value; reads can be made to fail.
#pragma once

#include "platform/device_io.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

namespace sim {

class Clock;
class Registry;

class ShockSensorDriver {
public:
    ShockSensorDriver(Registry& registry, Clock& clock);

    static constexpr win::DWORD kReadSample =
        win::CTL_CODE(win::FILE_DEVICE_UNKNOWN, 0x82, win::METHOD_BUFFERED, win::FILE_ANY_ACCESS);
    static constexpr win::DWORD kEnable =
        win::CTL_CODE(win::FILE_DEVICE_UNKNOWN, 0x83, win::METHOD_BUFFERED, win::FILE_ANY_ACCESS);
    static constexpr const char16_t* kServiceKey = u"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk";

    // The driver's service key with its "DisplayName", and the driver on the drives.
    void Install(std::u16string_view displayName = u"Korvane Shock Sensor Disk Filter");
    bool installed = false;

    // A sample as the driver delivers it, from the accelerations (Z from -34 to 221).
    static win::DWORD MakeSample(int x, int y, int z);

    std::deque<win::DWORD> samples;
    std::function<win::DWORD(std::uint64_t nowMs)> sampleAt;
    win::DWORD steadySample = MakeSample(0, 0, 64);
    int failingReads = 0; // the next reads that fail; -1: every read
    int sampleReads = 0;  // read requests that reached the driver, failed ones included

    struct EnableRequest {
        win::DWORD disk = 0;
        std::vector<win::BYTE> input;
        win::DWORD outputSize = 0;
        std::uint64_t atMs = 0; // on the virtual clock
    };
    std::vector<EnableRequest> enableRequests;

    // The driver's part of DeviceIoControl on physical drive `disk`: false with the error code
    // when the request is refused.
    bool Control(win::DWORD disk, win::DWORD code, const void* in, win::DWORD inSize, void* out,
                 win::DWORD outSize, win::DWORD* returned, win::DWORD* error);

private:
    Registry& registry_;
    Clock& clock_;
};

} // namespace sim
