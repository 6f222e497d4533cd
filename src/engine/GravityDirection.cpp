#include "engine/GravityDirection.h"

#include "devices/CAccelerometer.h"
#include "platform/device_io.h"
#include "platform/strings.h"
#include "platform/time.h"
#include "support/CDebugTrace.h"

#include <bit>

// The sample is read into a word and decoded from it as the driver's little-endian bytes.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr win::DWORD kLevel = 1;
constexpr int kFlatZLimit = 100; // Z from here up: the machine stands or is held upright

int SignedByte(win::DWORD word, int shift) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>((word >> shift) & 0xFFu));
}

bool Within(int value, int bound) {
    return -bound <= value && value <= bound;
}

} // namespace

GravitySample DecodeGravitySample(win::DWORD word) {
    GravitySample sample;
    sample.z = static_cast<int>(word & 0xFFu) - 34;
    sample.x = SignedByte(word, 8);
    sample.y = SignedByte(word, 16);
    return sample;
}

Direction ClassifyGravity(int x, int y, int pitch, int roll) {
    if (Within(y, roll) && x >= pitch) {
        return 0;
    }
    if (Within(y, roll) && x <= -roll) {
        return 180;
    }
    if (Within(x, roll) && y >= pitch) {
        return 270;
    }
    if (Within(x, roll) && y <= -roll) {
        return 90;
    }
    return -1;
}

bool IsLyingFlat(const GravitySample& sample, std::int32_t rangeSquared) {
    // At most 2 * 128 * 128: no overflow.
    int squares = sample.x * sample.x + sample.y * sample.y;
    return squares <= rangeSquared && sample.z < kFlatZLimit;
}

Direction GetGravityDirection(AppState& state, const CDebugTrace& trace,
                              const CAccelerometer& accelerometer, GravitySample* read) {
    if (accelerometer.deviceHandle == win::INVALID_HANDLE_VALUE) {
        trace.Trace(u"* Sensor Failed", kLevel);
        return -1;
    }
    win::DWORD word = 0;
    win::DWORD returned = 0; // the driver's byte count tells nothing the zeroed word does not
    if (win::DeviceIoControl(accelerometer.deviceHandle, IOCTL_SHOCK_SENSOR_READ_SAMPLE, nullptr, 0,
                             &word, sizeof(word), &returned, nullptr) == 0) {
        trace.Trace(u"* Sensor Failed", kLevel);
        return -1;
    }
    GravitySample sample = DecodeGravitySample(word);
    if (read != nullptr) {
        *read = sample;
    }

    // The two threshold labels are crossed: the first line shows the pitch, the second the roll.
    trace.TraceValue(u"- Sensitive Roll  = ", state.pitchThreshold, kLevel);
    trace.TraceValue(u"- Sensitive Pitch = ", state.rollThreshold, kLevel);
    trace.TraceValue(u"- Accelerometer X = ", sample.x, kLevel);
    trace.TraceValue(u"- Accelerometer Y = ", sample.y, kLevel);
    trace.TraceValue(u"- Accelerometer Z = ", sample.z, kLevel);
    if (trace.GetDebugLevel() >= kSampleTraceLevel) {
        win::WCHAR line[96];
        win::StringCchPrintfW(line, 96, u"- Sample : Tick %u X %d Y %d Z %d",
                              static_cast<unsigned int>(win::GetTickCount()), sample.x, sample.y,
                              sample.z);
        trace.Trace(line, kSampleTraceLevel);
    }

    state.gravitySampled = 1;
    state.pcHorizontal = 0;
    if (state.gainControlEnabled != 0) {
        trace.Trace(u"- Gain Control : Enabled", kLevel);
        trace.TraceValue(u"- Gain Control : Square X = ", sample.x * sample.x, kLevel);
        trace.TraceValue(u"- Gain Control : Square Y = ", sample.y * sample.y, kLevel);
        if (IsLyingFlat(sample, state.gainRangeSquared)) {
            trace.Trace(u"- Gain Control : PC Horizontal", kLevel);
            state.pcHorizontal = 1;
        }
    }
    return ClassifyGravity(sample.x, sample.y, state.pitchThreshold, state.rollThreshold);
}

void LoadGravitySettings(AppState& state, const CDebugTrace& trace, int time, int pitch, int roll) {
    // A missing or negative hold time is a broken installation, not a wish never to rotate (as
    // an unsigned threshold it would never be reached): it falls back as 0 does.
    state.gravityTimeThresholdMs = time > 0 ? time : kFallbackGravityTimeMs;

    int pitchSetting = pitch <= 0 || pitch >= 30 ? kFallbackPitchSetting : pitch;
    state.pitchThreshold = 30 - pitchSetting; // a larger setting: a smaller tilt

    state.rollThreshold =
        roll <= 0 || roll > state.pitchThreshold ? state.pitchThreshold - 1 : roll;

    trace.TraceValue(u"INI::Gravity Threshold =", state.gravityTimeThresholdMs, kLevel);
    trace.TraceValue(u"INI::Pitch Otiginal =", pitch, kLevel);
    trace.TraceValue(u"INI::Pitch Final =", state.pitchThreshold, kLevel);
    trace.TraceValue(u"INI::Roll Original =", roll, kLevel);
    trace.TraceValue(u"INI::Roll Final =", state.rollThreshold, kLevel);
}
