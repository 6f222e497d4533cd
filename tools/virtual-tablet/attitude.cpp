/*
 * Turns a pitch and a roll into the sensor's counts, and packs counts into the driver's 32-bit
 * sample or unpacks them. ReadingOf builds on Sin and Counts. SampleOf and Decode share one byte
 * layout with its offset of 34, so they have to change together.
 */
#include "attitude.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

namespace {

double Sin(double degrees) {
    // Exact at the right angles, so that 90 reads a full g and 0 nothing at all.
    if (degrees == 90) {
        return 1;
    }
    if (degrees == -90) {
        return -1;
    }
    if (degrees == 0) {
        return 0;
    }
    return std::sin(degrees * std::numbers::pi / 180);
}

int Counts(double g) {
    return static_cast<int>(std::lround(g * kCountsPerG));
}

} // namespace

bool AttitudePossible(double pitchDegrees, double rollDegrees) {
    double p = Sin(pitchDegrees);
    double r = Sin(rollDegrees);
    return p * p + r * r <= 1 + 1e-9;
}

Reading ReadingOf(double pitchDegrees, double rollDegrees, bool reversed) {
    double p = Sin(pitchDegrees);
    double r = Sin(rollDegrees);
    // Pitch 90 with roll 90 would leave 1 - 1 - 1 = -1 under the root; the max makes Z 0 instead
    // of NaN.
    double z = std::sqrt(std::max(0.0, 1 - p * p - r * r));
    Reading reading{Counts(p), Counts(r), Counts(z)};
    if (reversed) {
        reading.x = -reading.x;
        reading.y = -reading.y;
    }
    return reading;
}

std::uint32_t SampleOf(int x, int y, int z) {
    x = std::clamp(x, -128, 127);
    y = std::clamp(y, -128, 127);
    // With 34 added, this range fills byte 0 exactly, from 0 to 255.
    z = std::clamp(z, -34, 221);
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(z + 34)) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(x)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(y)) << 16;
}

Reading Decode(std::uint32_t sample) {
    return {static_cast<std::int8_t>(sample >> 8 & 0xFF),
            static_cast<std::int8_t>(sample >> 16 & 0xFF), static_cast<int>(sample & 0xFF) - 34};
}

double AngleOfCounts(int counts) {
    // A signed byte reaches 127 counts, and asin above 1 is NaN.
    double ratio = std::clamp(static_cast<double>(counts) / kCountsPerG, -1.0, 1.0);
    return std::asin(ratio) * 180 / std::numbers::pi;
}

} // namespace vt
