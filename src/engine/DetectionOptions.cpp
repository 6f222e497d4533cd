#include "engine/DetectionOptions.h"

#include "engine/GravityDirection.h"
#include "platform/time.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"
#include "support/SettingKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr win::DWORD kLevel = 1;
constexpr int kCountsPerG = 64;
// With FastInterval: how long the observer keeps looking fast after the gravity left a
// direction, so that the next one is seen at once, while a tablet laid flat soon rests.
constexpr std::uint32_t kFastAfterDirectionMs = 2000;
// Without HoldGap a hold in elapsed time still starts again after a gap: two of the longer
// period, and never less than this, as a real timer delivers late by its resolution and more.
constexpr std::int64_t kLeastImplicitGapMs = 1000;
constexpr std::int64_t kMostGapMs = 3600000; // an hour, as HoldGap itself

// The value when it lies within [least, most], else 0 (off).
std::int32_t WithinOrOff(int value, int least, int most) {
    return value >= least && value <= most ? value : 0;
}

// The key's value within the range of its row of the settings' table, else 0 (off).
std::int32_t WithinRowOrOff(const win::WCHAR* section, const win::WCHAR* key, int value) {
    const SettingKey* row = FindSettingKey(section, key);
    return row == nullptr ? 0 : WithinOrOff(value, row->least, row->most);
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
    // Each key with its trace line, in the trace's order (the accepted range is the table's).
    struct Key {
        const char16_t* name;
        const char16_t* traced;
        std::int32_t AppState::*value;
    };
    static const Key keys[] = {
        {u"GravityTolerance", u"INI::Detection Gravity Tolerance =",
         &AppState::detectGravityTolerance},
        {u"ShakeTolerance", u"INI::Detection Shake Tolerance =", &AppState::detectShakeTolerance},
        {u"Hysteresis", u"INI::Detection Hysteresis =", &AppState::detectHysteresis},
        {u"UpsideDownTilt", u"INI::Detection Upside Down Tilt =", &AppState::detectUpsideDownTilt},
        {u"FastInterval", u"INI::Detection Fast Interval =", &AppState::detectFastIntervalMs},
        {u"StillSpread", u"INI::Detection Still Spread =", &AppState::detectStillSpread},
        {u"HoldGap", u"INI::Detection Hold Gap =", &AppState::detectHoldGapMs},
        {u"GainHold", u"INI::Detection Gain Hold =", &AppState::detectGainHoldMs},
        {u"LeaveCredit", u"INI::Detection Leave Credit =", &AppState::detectLeaveCreditMs},
        {u"MinimumHold", u"INI::Detection Minimum Hold =", &AppState::detectMinimumHoldMs},
        {u"LeanLimit", u"INI::Detection Lean Limit =", &AppState::detectLeanLimit},
    };
    for (const Key& key : keys) {
        state.*key.value =
            WithinRowOrOff(u"Detection", key.name, settings.GetDetectionSetting(key.name));
    }
    for (const Key& key : keys) {
        if (state.*key.value != 0) {
            trace.TraceValue(key.traced, state.*key.value, kLevel);
        }
    }
}

std::int32_t FlatIntervalSetting(int value) {
    return WithinRowOrOff(u"Power", u"FlatInterval", value);
}

bool AnyDetectionOption(const AppState& state) {
    return state.detectGravityTolerance != 0 || state.detectShakeTolerance != 0 ||
           state.detectHysteresis != 0 || state.detectUpsideDownTilt != 0 ||
           state.detectFastIntervalMs != 0 || state.detectStillSpread != 0 ||
           state.detectHoldGapMs != 0 || state.detectLeaveCreditMs != 0 ||
           state.detectLeanLimit != 0;
}

double LeanDegrees(const GravitySample& sample) {
    double inPlane = std::sqrt(static_cast<double>(sample.x * sample.x + sample.y * sample.y));
    return std::atan2(static_cast<double>(std::abs(sample.z)), inPlane) * 180.0 / std::numbers::pi;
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
        // The display's upside down: in a mirrored profile the gravity direction 0.
        bool upsideDown = classified == (mirrored ? 0 : 180);
        if (upsideDown && AxisTowards(sample, classified) < state.detectUpsideDownTilt) {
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

Direction LimitLean(const AppState& state, const GravitySample& sample, Direction refined,
                    Direction shown) {
    if (state.detectLeanLimit == 0 || refined < 0 || shown == -1 || refined == shown) {
        return refined;
    }
    return LeanDegrees(sample) > state.detectLeanLimit ? -1 : refined;
}

namespace {

bool Times(const AppState& state) {
    return state.detectFastIntervalMs != 0 || state.detectHoldGapMs != 0 ||
           state.detectLeaveCreditMs != 0;
}

// The gap that starts a hold again: HoldGap's, or for a hold in elapsed time an implicit one.
int GapMs(const AppState& state) {
    if (state.detectHoldGapMs != 0) {
        return state.detectHoldGapMs;
    }
    if (state.detectFastIntervalMs == 0) {
        return 0;
    }
    std::int64_t longer = std::max(state.observeIntervalMs, state.detectFastIntervalMs);
    return static_cast<int>(std::min(std::max(2 * longer, kLeastImplicitGapMs), kMostGapMs));
}

// Fast for a while after the gravity last showed a direction, so that the next one is seen at
// once; at rest after that.
void LookAfterDirection(const AppState& state, DetectionState& d) {
    bool justLeft = d.sawDirection != 0 && d.now - d.lastDirectionTick < kFastAfterDirectionMs;
    d.wantedPeriodMs = justLeft ? state.detectFastIntervalMs : 0;
}

} // namespace

void ResetDetection(DetectionState& d) {
    d.wantedPeriodMs = 0;
    d.sawDirection = 0;
    d.ignoring = 0;
    d.sawSample = 0;
    d.afterGap = 0;
    d.shownDir = -1;
    d.left = 0;
    d.creditMs = 0;
    d.flatCount = 0;
    d.flatStill = 0;
}

Direction DetectSample(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                       const GravitySample& sample, Direction gravity, Direction display,
                       bool mirrored) {
    d.afterGap = 0;
    if (!AnyDetectionOption(state)) {
        return gravity;
    }
    d.now = Times(state) ? win::GetTickCount() : 0;
    if (sample.z == kSampleNotRead) {
        return gravity;
    }
    int gapMs = GapMs(state);
    if (gapMs != 0) {
        d.afterGap = d.sawSample != 0 && AfterSampleGap(d.lastSampleTick, d.now, gapMs) ? 1 : 0;
        d.sawSample = 1;
        d.lastSampleTick = d.now;
    }
    Direction refined = RefineGravity(state, sample, gravity, display, mirrored);
    // The display as last turned or read: `display` is read only once a sample shows a direction.
    refined = LimitLean(state, sample, refined, d.shownDir != -1 ? d.shownDir : display);
    if (refined == kSampleIgnored) {
        trace.Trace(u"* Gravity : Sample ignored", kLevel);
        if (state.detectFastIntervalMs != 0) {
            if (d.ignoring == 0) {
                d.ignoring = 1;
                d.ignoredSinceTick = d.now;
            }
            LookAfterDirection(state, d);
        }
        return kSampleIgnored;
    }
    if (d.ignoring != 0) {
        d.holdStartTick += d.now - d.ignoredSinceTick; // what was passed over is not held
        d.ignoring = 0;
    }
    if (refined != gravity) {
        trace.TraceValue(u"- Detection Gravity Direction = ", refined, kLevel);
    }
    if (state.detectFastIntervalMs != 0 && refined != -1) {
        d.sawDirection = 1;
        d.lastDirectionTick = d.now;
    }
    if (state.detectLeaveCreditMs != 0 && d.shownDir != -1) {
        if (refined == d.shownDir) {
            d.left = 0;
        } else if (d.left == 0) {
            d.left = 1;
            d.leftTick = d.now;
        }
    }
    return refined;
}

bool LiesFlat(const GravitySample& sample) {
    // The gain control's flat test in a narrower band, face up: a sample not read (Z at
    // kSampleNotRead) lies far outside it.
    return IsLyingFlat(sample, kFlatBandCounts * kFlatBandCounts) &&
           std::abs(sample.z - kCountsPerG) <= kFlatZSlackCounts;
}

void DetectFlatRest(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                    const GravitySample& sample, Direction gravity) {
    if (state.flatIntervalMs == 0) {
        return;
    }
    bool still = false;
    if (gravity == -1 && LiesFlat(sample)) {
        const int axes[3] = {sample.x, sample.y, sample.z};
        for (int i = 0; i < 3; ++i) {
            d.flatSamples[d.flatNext][i] = axes[i];
        }
        d.flatNext = (d.flatNext + 1) % kFlatWindow;
        d.flatCount = std::min(d.flatCount + 1, kFlatWindow);
        still = d.flatCount == kFlatWindow;
        for (int i = 0; i < 3 && still; ++i) {
            int low = d.flatSamples[0][i];
            int high = low;
            for (const auto& kept : d.flatSamples) {
                low = std::min(low, kept[i]);
                high = std::max(high, kept[i]);
            }
            still = high - low <= kFlatSpreadCounts;
        }
    } else {
        d.flatCount = 0;
    }
    if (still && d.flatStill == 0) {
        trace.Trace(u"* Gravity : Lying flat and still", kLevel);
    } else if (!still && d.flatStill != 0) {
        trace.Trace(u"* Gravity : No longer lying still", kLevel);
    }
    d.flatStill = still ? 1 : 0;
}

void DetectNoDirection(const AppState& state, DetectionState& d) {
    if (state.detectFastIntervalMs != 0) {
        LookAfterDirection(state, d);
    }
}

bool DetectHoldGoesOn(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                      const GravitySample& sample) {
    if (d.afterGap != 0) {
        trace.Trace(u"* Gravity : Sample gap, hold restarted", kLevel);
    } else if (state.detectStillSpread != 0 &&
               WidenSpread(d.holdLow, d.holdHigh, sample, state.detectStillSpread)) {
        trace.Trace(u"* Gravity : Moving, hold restarted", kLevel);
    } else {
        return true;
    }
    d.holdStartTick = d.now;
    StartSpread(d.holdLow, d.holdHigh, sample);
    return false;
}

void DetectNewDirection(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                        const GravitySample& sample, Direction gravity) {
    d.holdStartTick = d.now;
    StartSpread(d.holdLow, d.holdHigh, sample);
    if (state.detectLeaveCreditMs != 0) {
        // The time it took to get here from the display's direction, if it left it at all.
        std::uint32_t took = d.left != 0 && gravity != d.shownDir ? d.now - d.leftTick : 0;
        d.creditMs = std::min(took, static_cast<std::uint32_t>(state.detectLeaveCreditMs));
        trace.TraceValue(u"- Detection Leave Credit = ", static_cast<int>(d.creditMs), kLevel);
    }
}

std::uint32_t DetectHeldMs(const AppState& state, const DetectionState& d, std::uint32_t countedMs,
                           std::uint32_t limitMs) {
    if (state.detectFastIntervalMs == 0) {
        return countedMs;
    }
    std::uint32_t held = d.now - d.holdStartTick;
    return held < limitMs ? held : limitMs;
}

std::uint32_t DetectThresholdMs(const AppState& state, const DetectionState& d) {
    std::int64_t full = state.gravityTimeThresholdMs;
    if (state.detectLeaveCreditMs == 0) {
        return static_cast<std::uint32_t>(full);
    }
    std::int64_t credited = full - static_cast<std::int64_t>(d.creditMs);
    return static_cast<std::uint32_t>(
        std::max<std::int64_t>(std::max<std::int64_t>(credited, state.detectMinimumHoldMs), 0));
}

void DetectHoldDecided(const AppState& state, DetectionState& d, Direction gravity,
                       Direction display, bool held) {
    if (state.detectFastIntervalMs != 0) {
        // Fast only while a new direction is being held: at rest, two wake-ups a second.
        d.wantedPeriodMs = gravity != display && !held ? state.detectFastIntervalMs : 0;
    }
    d.shownDir = display;
}

void DetectTurned(DetectionState& d, Direction gravity) {
    d.wantedPeriodMs = 0;
    d.shownDir = gravity;
    d.left = 0;
}
