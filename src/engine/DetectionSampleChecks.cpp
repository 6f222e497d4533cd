// The sample checks: GravityTolerance and ShakeTolerance (the sample's magnitude against 1 g),
// Hysteresis and UpsideDownTilt (how far the deciding axis must point).
#include "engine/DetectionFamilies.h"

#include "engine/GravityDirection.h"

#include <algorithm>

namespace {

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

DetectionRange HysteresisRange(const AppState& state) {
    // Another direction needs its axis the larger tilt threshold and this much beyond it.
    int tilt = std::max(state.pitchThreshold, state.rollThreshold);
    return {1, std::max(kMostTiltCounts - tilt, 0)};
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
