#include "engine/DetectionOptions.h"

#include "engine/GravityDirection.h"
#include "engine/RotationObserver.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"

namespace {

constexpr win::DWORD kLevel = 1;
constexpr int kCountsPerG = 64;

// The setting when it lies within [1, most], else 0 (off).
std::int32_t Option(const CSettingMgr& settings, const win::WCHAR* key, int most) {
    int value = settings.GetDetectionSetting(key);
    return value >= 1 && value <= most ? value : 0;
}

// Whether the sample's magnitude lies within `percent` of 1 g. In squares, to stay in integers:
// at most 3 * 128 * 128 * 100 * 100 and 128 * 199 * 128 * 199.
bool NearOneG(const GravitySample& s, int percent) {
    std::int64_t squared = s.x * s.x + s.y * s.y + s.z * s.z;
    std::int64_t low = kCountsPerG * (100 - percent);
    std::int64_t high = kCountsPerG * (100 + percent);
    return squared * 100 * 100 >= low * low && squared * 100 * 100 <= high * high;
}

// How far the sample's deciding axis points towards the direction, in counts.
int AxisTowards(const GravitySample& s, Direction direction) {
    switch (direction) {
    case 0:
        return s.x;
    case 180:
        return -s.x;
    case 270:
        return s.y;
    case 90:
        return -s.y;
    default:
        return 0;
    }
}

} // namespace

void LoadDetectionSettings(AppState& state, const CDebugTrace& trace, const CSettingMgr& settings) {
    state.detectGravityTolerance = Option(settings, u"GravityTolerance", 99);
    state.detectShakeTolerance = Option(settings, u"ShakeTolerance", 99);
    state.detectHysteresis = Option(settings, u"Hysteresis", 64);
    state.detectUpsideDownTilt = Option(settings, u"UpsideDownTilt", 64);
    state.detectFastIntervalMs = Option(settings, u"FastInterval", 60000);
    state.detectStillSpread = Option(settings, u"StillSpread", 255);
    state.detectHoldGapMs = Option(settings, u"HoldGap", 3600000);
    state.detectGainHoldMs = Option(settings, u"GainHold", 3600000);
    if (state.detectGravityTolerance != 0) {
        trace.TraceValue(u"INI::Detection Gravity Tolerance =", state.detectGravityTolerance,
                         kLevel);
    }
    if (state.detectShakeTolerance != 0) {
        trace.TraceValue(u"INI::Detection Shake Tolerance =", state.detectShakeTolerance, kLevel);
    }
    if (state.detectHysteresis != 0) {
        trace.TraceValue(u"INI::Detection Hysteresis =", state.detectHysteresis, kLevel);
    }
    if (state.detectUpsideDownTilt != 0) {
        trace.TraceValue(u"INI::Detection Upside Down Tilt =", state.detectUpsideDownTilt, kLevel);
    }
    if (state.detectFastIntervalMs != 0) {
        trace.TraceValue(u"INI::Detection Fast Interval =", state.detectFastIntervalMs, kLevel);
    }
    if (state.detectStillSpread != 0) {
        trace.TraceValue(u"INI::Detection Still Spread =", state.detectStillSpread, kLevel);
    }
    if (state.detectHoldGapMs != 0) {
        trace.TraceValue(u"INI::Detection Hold Gap =", state.detectHoldGapMs, kLevel);
    }
    if (state.detectGainHoldMs != 0) {
        trace.TraceValue(u"INI::Detection Gain Hold =", state.detectGainHoldMs, kLevel);
    }
}

bool AnyDetectionOption(const AppState& state) {
    return state.detectGravityTolerance != 0 || state.detectShakeTolerance != 0 ||
           state.detectHysteresis != 0 || state.detectUpsideDownTilt != 0 ||
           state.detectFastIntervalMs != 0 || state.detectStillSpread != 0 ||
           state.detectHoldGapMs != 0;
}

void StartSpread(std::int32_t low[3], std::int32_t high[3], const GravitySample& sample) {
    const int axes[3] = {sample.x, sample.y, sample.z};
    for (int i = 0; i < 3; ++i) {
        low[i] = axes[i];
        high[i] = axes[i];
    }
}

bool WidenSpread(std::int32_t low[3], std::int32_t high[3], const GravitySample& sample,
                 int bound) {
    const int axes[3] = {sample.x, sample.y, sample.z};
    bool beyond = false;
    for (int i = 0; i < 3; ++i) {
        low[i] = axes[i] < low[i] ? axes[i] : low[i];
        high[i] = axes[i] > high[i] ? axes[i] : high[i];
        beyond = beyond || high[i] - low[i] > bound;
    }
    return beyond;
}

bool AfterSampleGap(std::uint32_t last, std::uint32_t now, int gapMs) {
    return now - last > static_cast<std::uint32_t>(gapMs);
}

Direction RefineGravity(const AppState& state, const GravitySample& sample, Direction classified,
                        Direction display, bool mirrored) {
    if (state.detectGravityTolerance != 0 && !NearOneG(sample, state.detectGravityTolerance)) {
        return kSampleIgnored;
    }
    if (state.detectShakeTolerance != 0 && !NearOneG(sample, state.detectShakeTolerance)) {
        return -1;
    }
    if (classified == -1) {
        return -1;
    }
    if (state.detectUpsideDownTilt != 0) {
        Direction target = mirrored ? MirrorDirection(classified) : classified;
        if (target == 180 && AxisTowards(sample, classified) < state.detectUpsideDownTilt) {
            return -1;
        }
    }
    if (state.detectHysteresis != 0 && display != -1 && classified != display) {
        // The positive side of an axis needs the pitch threshold, the negative side the roll.
        int threshold =
            classified == 0 || classified == 270 ? state.pitchThreshold : state.rollThreshold;
        if (AxisTowards(sample, classified) < threshold + state.detectHysteresis) {
            return -1;
        }
    }
    return classified;
}
