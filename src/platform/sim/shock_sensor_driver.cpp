/*
 * Answers the sensor's two device requests from test-set fields and logs what arrives. Control is
 * the entry point: it takes one request at a time, reports failure through `error` with a false
 * result, and stamps enabling requests with the virtual clock. Install touches the registry and
 * the installed flag but does not gate Control.
 */
#include "platform/sim/shock_sensor_driver.h"

#include "platform/sim/clock.h"
#include "platform/sim/registry.h"

#include <cstring>

namespace sim {

namespace {
constexpr win::DWORD ERROR_GEN_FAILURE = 31; // the device does not answer
}

ShockSensorDriver::ShockSensorDriver(Registry& registry, Clock& clock)
    : registry_(registry), clock_(clock) {}

void ShockSensorDriver::Install(std::u16string_view displayName) {
    registry_.SetString(win::HKEY_LOCAL_MACHINE, kServiceKey, u"DisplayName", displayName);
    installed = true;
}

// Each axis is cut to a byte before shifting, so a negative value cannot spill into its
// neighbours: MakeSample(-1, 2, 64) gives 0x0002FF62, where 0x62 is 64 + 34.
win::DWORD ShockSensorDriver::MakeSample(int x, int y, int z) {
    return static_cast<win::DWORD>(static_cast<std::uint8_t>(z + 34)) |
           static_cast<win::DWORD>(static_cast<std::uint8_t>(x)) << 8 |
           static_cast<win::DWORD>(static_cast<std::uint8_t>(y)) << 16;
}

bool ShockSensorDriver::Control(win::DWORD disk, win::DWORD code, const void* in, win::DWORD inSize,
                                void* out, win::DWORD outSize, win::DWORD* returned,
                                win::DWORD* error) {
    if (code == kEnable) {
        if (in == nullptr || inSize != 8) {
            *error = win::ERROR_INVALID_PARAMETER;
            return false;
        }
        const auto* bytes = static_cast<const win::BYTE*>(in);
        enableRequests.push_back(
            {disk, std::vector<win::BYTE>(bytes, bytes + inSize), outSize, clock_.Now()});
        *returned = 0;
        return true;
    }
    if (code == kReadSample) {
        ++sampleReads;
        if (out == nullptr || outSize < 4) {
            *error = win::ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        // The buffer check comes first, so a short buffer uses up no planned failure, and a
        // failing read leaves the queued samples in place. A negative count is not decremented and
        // keeps failing.
        if (failingReads != 0) {
            if (failingReads > 0) {
                --failingReads;
            }
            *error = ERROR_GEN_FAILURE;
            return false;
        }
        win::DWORD sample = steadySample;
        if (!samples.empty()) {
            sample = samples.front();
            samples.pop_front();
        } else if (sampleAt) {
            sample = sampleAt(clock_.Now());
        }
        std::memcpy(out, &sample, 4);
        *returned = 4;
        return true;
    }
    *error = win::ERROR_NOT_SUPPORTED;
    return false;
}

} // namespace sim
