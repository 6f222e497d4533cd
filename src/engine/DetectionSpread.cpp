// The range of each axis over a run of samples: StillSpread's since the hold began, StillHold's
// since the tablet last moved beyond its spread.
#include "engine/DetectionFamilies.h"

#include "engine/GravityDirection.h"

#include <algorithm>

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

bool BeyondSpread(const std::int32_t low[3], const std::int32_t high[3],
                  const GravitySample& sample, int bound) {
    const int axes[3] = {sample.x, sample.y, sample.z};
    for (int i = 0; i < 3; ++i) {
        if (std::max(high[i], axes[i]) - std::min(low[i], axes[i]) > bound) {
            return true;
        }
    }
    return false;
}
