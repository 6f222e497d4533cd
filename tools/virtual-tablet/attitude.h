// How the virtual tablet turns the way it is held into the shock sensor's samples.
//
// The sensor's axes, seen by a user looking at the screen in landscape: X points to the bottom
// edge, Y to the right edge, Z out of the back (down when the tablet lies flat, face up). Each
// axis reads the part of gravity along it, 64 counts to 1 g. The attitude is given by two
// angles: pitch, how far the bottom edge points down (90: held upright in landscape, -90: upside
// down), and roll, how far the right edge points down (90: upright in portrait on the right
// edge, -90: on the left edge). So
//
//     X = 64 sin(pitch),   Y = 64 sin(roll),   Z = 64 sqrt(1 - sin²(pitch) - sin²(roll)),
//
// each rounded to the nearest count; the driver delivers Z + 34 in byte 0 (docs/scenarios.md
// shows what angle each threshold of setting.ini means under this model).
#pragma once

#include <cstdint>

namespace vt {

inline constexpr int kCountsPerG = 64;

struct Reading {
    int x = 0;
    int y = 0;
    int z = 0;
    bool operator==(const Reading&) const = default;
};

// Both axes cannot point further down together than gravity allows.
bool AttitudePossible(double pitchDegrees, double rollDegrees);

// The reading of a tablet held so. `reversed`: the sensor lies turned by half a turn under the
// screen (a convertible folded into tablet mode), so it reads X and Y with the opposite sign.
Reading ReadingOf(double pitchDegrees, double rollDegrees, bool reversed = false);
inline Reading FlatReading() {
    return {0, 0, kCountsPerG};
}

// The 4 bytes the driver delivers: Z + 34, X and Y as signed bytes, an unused byte; and back.
std::uint32_t SampleOf(int x, int y, int z);
inline std::uint32_t SampleOf(const Reading& r) {
    return SampleOf(r.x, r.y, r.z);
}
Reading Decode(std::uint32_t sample);

// The tilt in degrees at which an axis reads this many counts (asin(counts / 64)).
double AngleOfCounts(int counts);

} // namespace vt
