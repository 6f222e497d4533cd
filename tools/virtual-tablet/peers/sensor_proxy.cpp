/*
 * Turns three axis readings into one of four screen orientations, or keeps the last one, from two
 * angles rounded to whole degrees.
 */
#include "peers/sensor_proxy.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vt::peers {

namespace {

constexpr int kThresholdPortrait = 35;
constexpr int kThresholdLandscape = 35;

// Readings of 0.6, 0.8 and 0 give 36.87 degrees, rounded to 37 and so past 35; 35.4 rounds to 35
// and is not. Three zeros give 0, which keeps the previous orientation.
int DegreesOutOfPlane(double axis, double a, double b) {
    return static_cast<int>(
        std::lround(std::atan2(axis, std::sqrt(a * a + b * b)) * 180 / std::numbers::pi));
}

} // namespace

ProxyOrientation SensorProxyOrientation(ProxyOrientation previous, double x, double y, double z) {
    int portrait = DegreesOutOfPlane(x, y, z);
    int landscape = DegreesOutOfPlane(y, x, z);
    // On the common border of both thresholds: no change.
    if (std::abs(portrait) > kThresholdPortrait && std::abs(landscape) > kThresholdLandscape) {
        return previous;
    }
    if (std::abs(portrait) > kThresholdPortrait) {
        return portrait > 0 ? ProxyOrientation::LeftUp : ProxyOrientation::RightUp;
    }
    if (std::abs(landscape) > kThresholdLandscape) {
        return landscape > 0 ? ProxyOrientation::BottomUp : ProxyOrientation::Normal;
    }
    return previous;
}

} // namespace vt::peers
