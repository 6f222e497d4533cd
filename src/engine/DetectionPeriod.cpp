// The observing period: FastInterval (fast while a new direction is being held, and a while
// after the gravity left one) and FlatInterval (at rest while the tablet lies flat and still).
#include "engine/DetectionFamilies.h"

#include "engine/GravityDirection.h"
#include "support/CDebugTrace.h"
#include "support/SettingKeys.h"

#include <algorithm>
#include <cstdlib>

namespace {

// With FastInterval: how long the observer keeps looking fast after the gravity left a
// direction, so that the next one is seen at once, while a tablet laid flat soon rests.
constexpr std::uint32_t kFastAfterDirectionMs = 2000;

// Fast for a while after the gravity last showed a direction, so that the next one is seen at
// once; at rest after that.
void LookAfterDirection(const AppState& state, DetectionState& d) {
    bool justLeft = d.sawDirection != 0 && d.now - d.lastDirectionTick < kFastAfterDirectionMs;
    d.wantedPeriodMs = justLeft ? state.detectFastIntervalMs : 0;
}

} // namespace

std::int32_t FlatIntervalSetting(int value) {
    const SettingKey* row = FindSettingKey(u"Power", u"FlatInterval");
    return row != nullptr && value >= row->least && value <= row->most ? value : 0;
}

void PeriodPassedOver(const AppState& state, DetectionState& d) {
    if (state.detectFastIntervalMs != 0) {
        LookAfterDirection(state, d);
    }
}

void PeriodSawDirection(const AppState& state, DetectionState& d, Direction refined) {
    if (state.detectFastIntervalMs != 0 && refined != -1) {
        d.sawDirection = 1;
        d.lastDirectionTick = d.now;
    }
}

void DetectNoDirection(const AppState& state, DetectionState& d) {
    d.heldDir = -1;
    if (state.detectFastIntervalMs != 0) {
        LookAfterDirection(state, d);
    }
}

void PeriodHoldDecided(const AppState& state, DetectionState& d, Direction gravity,
                       Direction display, bool held) {
    if (state.detectFastIntervalMs != 0) {
        // Fast only while a new direction is being held: at rest, two wake-ups a second.
        d.wantedPeriodMs = gravity != display && !held ? state.detectFastIntervalMs : 0;
    }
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
        trace.Trace(u"* Gravity : Lying flat and still", kDetectionTraceLevel);
    } else if (!still && d.flatStill != 0) {
        trace.Trace(u"* Gravity : No longer lying still", kDetectionTraceLevel);
    }
    d.flatStill = still ? 1 : 0;
}
