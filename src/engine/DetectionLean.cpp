// LeanLimit: a new direction read while the screen leans far back (or forward) is no direction.
#include "engine/DetectionFamilies.h"

#include "engine/GravityDirection.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

double LeanDegrees(const GravitySample& sample) {
    double inPlane = std::sqrt(static_cast<double>(sample.x * sample.x + sample.y * sample.y));
    return std::atan2(static_cast<double>(std::abs(sample.z)), inPlane) * 180.0 / std::numbers::pi;
}

Direction LimitLean(const AppState& state, const GravitySample& sample, Direction refined,
                    Direction shown) {
    if (state.detectLeanLimit == 0 || refined < 0 || shown == -1 || refined == shown) {
        return refined;
    }
    return LeanDegrees(sample) > state.detectLeanLimit ? -1 : refined;
}
