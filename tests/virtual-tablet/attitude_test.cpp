// The attitude model: the way the tablet is held, as the sensor reads it, and the angles at
// which the shipped thresholds act (docs/scenarios.md lists them).
#include "attitude.h"

#include <gtest/gtest.h>

namespace {

using vt::Reading;
using vt::ReadingOf;

TEST(AttitudeModel, ReadingsOfTypicalAttitudes) {
    struct Case {
        double pitch;
        double roll;
        Reading reading;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 64}},     // flat, face up
        {90, 0, {64, 0, 0}},    // upright in landscape
        {-90, 0, {-64, 0, 0}},  // upside down
        {0, 90, {0, 64, 0}},    // upright on the right edge
        {0, -90, {0, -64, 0}},  // upright on the left edge
        {60, 0, {55, 0, 32}},   // landscape, leaning back by 30 degrees
        {0, -60, {0, -55, 32}}, // portrait, leaning back
        {30, 30, {32, 32, 45}}, // a corner down
        {45, 45, {45, 45, 0}},  // a corner straight down
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadingOf(c.pitch, c.roll), c.reading) << c.pitch << " " << c.roll;
    }
    EXPECT_EQ(ReadingOf(60, 10, true), (Reading{-55, -11, 30})) << "turned by half a turn";
    EXPECT_TRUE(vt::AttitudePossible(45, 45));
    EXPECT_FALSE(vt::AttitudePossible(46, 45));
}

TEST(AttitudeModel, SamplesCarryZPlus34AndSignedBytes) {
    EXPECT_EQ(vt::SampleOf(0, 0, 64), 0x00000062u);
    EXPECT_EQ(vt::SampleOf(9, -8, 0), 0x00F80922u);
    EXPECT_EQ(vt::SampleOf(-128, 127, 221), 0x007F80FFu);
    EXPECT_EQ(vt::SampleOf(-200, 200, 300), 0x007F80FFu) << "clamped to what a byte carries";
    EXPECT_EQ(vt::Decode(0x00F80922u), (Reading{9, -8, 0}));
    EXPECT_EQ(vt::Decode(vt::SampleOf(-55, 32, -34)), (Reading{-55, 32, -34}));
}

// With the shipped GrvSensitivityPitch 21 and GrvSensitivityRoll 8 a direction needs 9 counts
// on the positive side of an axis, 8 on the negative side, and at most 8 on the other axis; the
// flat position of the gain control (GainControlRange 15) at most 15 counts. Counts are rounded,
// so each threshold acts where 64 sin(angle) passes the half count before it.
TEST(AttitudeModel, AnglesOfTheShippedThresholds) {
    struct Case {
        int counts;
        double below; // still fewer counts here
        double above; // the counts reached here
    };
    const Case cases[] = {
        {9, 7.6, 7.7},    // tilt for 0 and 270, and the band of the other axis: 7.6 degrees
        {8, 6.7, 6.8},    // tilt for 180 and 90: 6.7 degrees
        {16, 14.0, 14.1}, // no longer flat for the gain control beyond 14.0 degrees
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadingOf(c.below, 0).x, c.counts - 1) << c.counts;
        EXPECT_EQ(ReadingOf(c.above, 0).x, c.counts) << c.counts;
        EXPECT_EQ(ReadingOf(0, -c.above).y, -c.counts) << c.counts;
    }
    EXPECT_NEAR(vt::AngleOfCounts(32), 30.0, 1e-9);
}

} // namespace
