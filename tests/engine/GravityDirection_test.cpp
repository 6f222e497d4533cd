/*
 * Checks how a raw accelerometer word becomes a screen direction, first through the pure decision
 * functions and then through a whole read against the rig's simulated sensor. A read fetches one
 * word, decodes it into x, y and z, compares these with the pitch and roll thresholds, and yields
 * 0, 90, 180, 270, or -1 for no direction. On the way it updates the gravitySampled and
 * pcHorizontal flags in the shared state and writes trace lines, so the read tests check result,
 * flags and trace together. The last test covers how thresholds and hold time are derived from raw
 * settings.
 */
#include "engine_rig.h"

#include "engine/GainControl.h"

namespace {

using engine_test::Driver;
using engine_test::EngineTest;
using engine_test::Join;
using engine_test::Lines;
using engine_test::SampleLines;
using engine_test::T;
using engine_test::V;

// --- the decisions -------------------------------------------------------------------------

TEST(GravityDecisions, SampleDecoding) {
    struct Case {
        win::DWORD word;
        int x, y, z;
    };
    // The low byte is z, unsigned with 34 subtracted, so it spans -34 to 221; the next two bytes
    // are x and y as signed values, and the top byte is ignored. 0x0003F886 gives x = 0xF8 = -8, y
    // = 3 and z = 0x86 - 34 = 134 - 34 = 100.
    const Case cases[] = {
        {0x00000022, 0, 0, 0},      {0x00000000, 0, 0, -34},  {0x000000FF, 0, 0, 221},
        {0x00000086, 0, 0, 100},    {0x00000085, 0, 0, 99},   {0x00007F00, 127, 0, -34},
        {0x00008000, -128, 0, -34}, {0x0000FF00, -1, 0, -34}, {0x007F0000, 0, 127, -34},
        {0x00800000, 0, -128, -34}, {0x0003F886, -8, 3, 100}, {0xFF000022, 0, 0, 0},
        {0xFFFFFFFF, -1, -1, 221},
    };
    for (const Case& c : cases) {
        GravitySample s = DecodeGravitySample(c.word);
        EXPECT_EQ(s.x, c.x) << std::hex << c.word;
        EXPECT_EQ(s.y, c.y) << std::hex << c.word;
        EXPECT_EQ(s.z, c.z) << std::hex << c.word;
    }
    // The sim's driver builds the same bytes.
    GravitySample s = DecodeGravitySample(Driver::MakeSample(-8, 3, 100));
    EXPECT_EQ(s.x, -8);
    EXPECT_EQ(s.y, 3);
    EXPECT_EQ(s.z, 100);
}

// A direction needs one axis past its threshold and the other no further than roll from zero: (9,
// 8) gives 0, but (9, 9) gives -1 because both axes lean too far. At (-8, -8) both negative sides
// qualify and x wins, giving 180 rather than 90.
TEST(GravityDecisions, ClassificationEitherSideOfEachThreshold) {
    struct Case {
        int x, y;
        Direction expected;
    };
    // Pitch 9, roll 8: the positive side needs 9, the negative side only 8.
    const Case cases[] = {
        {9, 0, 0},     {8, 0, -1},     {-8, 0, 180}, {-7, 0, -1},   {-9, 0, 180},   {0, 9, 270},
        {0, 8, -1},    {0, -8, 90},    {0, -7, -1},  {0, -9, 90},   {9, 8, 0},      {9, -8, 0},
        {9, 9, -1},    {9, -9, -1},    {-9, 9, -1},  {-8, -8, 180}, {-8, 8, 180},   {-8, 9, 270},
        {8, 9, 270},   {8, -8, 90},    {-8, -9, 90}, {127, 0, 0},   {-128, 0, 180}, {0, 127, 270},
        {0, -128, 90}, {127, 127, -1}, {0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyGravity(c.x, c.y, 9, 8), c.expected) << c.x << ", " << c.y;
    }
    // The finest tilt (setting 29): pitch 1 and roll 0 take only samples whose other axis is
    // exactly 0; with roll 1 the band widens to one either side.
    EXPECT_EQ(ClassifyGravity(1, 0, 1, 0), 0);
    EXPECT_EQ(ClassifyGravity(1, 1, 1, 0), -1);
    EXPECT_EQ(ClassifyGravity(0, 1, 1, 0), 270);
    EXPECT_EQ(ClassifyGravity(1, 1, 1, 1), 0);
    EXPECT_EQ(ClassifyGravity(0, -1, 1, 1), 90);
}

TEST(GravityDecisions, FlatPosition) {
    struct Case {
        int x, y, z;
        int range;
        bool flat;
    };
    // Flat means z below 100 and x² + y² no greater than the squared range, limit included: 36 +
    // 64 = 100 passes for range 10, 36 + 81 = 117 does not. The corner (-128, -128) sums to 32768,
    // between 181² = 32761 and 182² = 33124. The square of 1000000 does not fit in 32 bits, yet
    // that range must still accept every x and y while leaving the z limit in force.
    const Case cases[] = {
        {6, 8, 50, 10, true},        {6, 9, 50, 10, false},      {-6, -8, 50, 10, true},
        {0, 0, 99, 10, true},        {0, 0, 100, 10, false},     {0, 0, -34, 10, true},
        {10, 0, 0, 10, true},        {11, 0, 0, 10, false},      {15, 0, 0, 15, true},
        {-128, -128, 0, 181, false}, {-128, -128, 0, 182, true}, {127, -128, 99, 1000000, true},
        {0, 0, 100, 1000000, false},
    };
    for (const Case& c : cases) {
        GravitySample s{c.x, c.y, c.z};
        EXPECT_EQ(IsLyingFlat(s, GainRangeSquared(c.range)), c.flat)
            << c.x << ", " << c.y << ", " << c.z << " range " << c.range;
    }
}

// --- the read ------------------------------------------------------------------------------

class GravityReadTest : public EngineTest {
protected:
    // Runs the read on the rig's own state, trace and accelerometer, so a test can prepare the
    // state beforehand and inspect the flags afterwards.
    Direction Read() { return GetGravityDirection(R().state, R().trace, R().accelerometer); }
};

TEST_F(GravityReadTest, TracesTheSampleWithTheCrossedThresholdLabels) {
    Start();
    Sensor().samples = {Driver::MakeSample(-9, 3, 40)};
    // Preset to 1 so that the 0 expected below can only come from the read clearing it.
    R().state.pcHorizontal = 1;
    EXPECT_EQ(Read(), 180);
    // The line labelled roll shows the pitch threshold (9), the one labelled pitch the roll (8).
    EXPECT_EQ(Traced(), SampleLines(9, 8, -9, 3, 40));
    EXPECT_EQ(R().state.gravitySampled, 1);
    EXPECT_EQ(R().state.pcHorizontal, 0) << "without gain control no sample is flat";
    EXPECT_EQ(Sensor().sampleReads, 1);
    // The read must be the last device request made; it sends no input and asks for 4 bytes, the
    // single word that is then decoded.
    const auto& request = M().deviceIo.requests.back();
    EXPECT_EQ(request.code, 0x220208u);
    EXPECT_EQ(request.inSize, 0u);
    EXPECT_EQ(request.outSize, 4u);
}

// A trace at the sample level records the motion: every read with its tick, after the lines
// of level 1, which stay as they are; below that level nothing is added.
TEST_F(GravityReadTest, TheSampleLevelTracesEachReadWithItsTick) {
    struct Case {
        win::DWORD level;
        bool sampleLine;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
        // The level is written before Start(), and every pass starts again, so each run begins
        // with its own level.
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, u"DebugLevel",
                              c.level);
        Start();
        M().clock.Advance(61234);
        Sensor().samples = {Driver::MakeSample(-9, 3, 40)};
        // Taken before the read, and the traced line must show the same value, so this relies on
        // the simulated clock standing still in between.
        win::DWORD tick = win::GetTickCount();
        EXPECT_EQ(Read(), 180);
        Lines expected = SampleLines(9, 8, -9, 3, 40);
        if (c.sampleLine) {
            std::string line = "- Sample : Tick " + std::to_string(tick) + " X -9 Y 3 Z 40";
            // Widening character by character is enough because the line is pure ASCII.
            expected.push_back(std::u16string(line.begin(), line.end()));
        }
        EXPECT_EQ(Traced(), expected) << "DebugLevel " << c.level;
    }
}

TEST_F(GravityReadTest, FlatTestWithGainControl) {
    Start();
    R().state.gainControlEnabled = 1;
    // The state holds the range already squared, so 100 stands for a range of 10.
    R().state.gainRangeSquared = 100;
    struct Case {
        win::DWORD sample;
        int flat;
        Direction direction;
    };
    // The last sample is outside the range, since 36 + 81 = 117, and also classifies: y = 9
    // reaches the pitch threshold while x = 6 stays within roll 8, hence 270. In the flat samples
    // neither x nor y reaches a threshold.
    const Case cases[] = {
        {0x00000086, 0, -1},                   // Z 100: not flat whatever the range
        {0x00000085, 1, -1},                   // Z 99, X 0, Y 0
        {Driver::MakeSample(6, 8, 50), 1, -1}, // 36 + 64 = 100
        {Driver::MakeSample(6, 9, 50), 0, 270},
    };
    // All cases share one state, so the flag must go from 0 to 1 and back to 0 as the samples
    // change; each read has to write it either way.
    for (const Case& c : cases) {
        Sensor().samples = {c.sample};
        EXPECT_EQ(Read(), c.direction) << std::hex << c.sample;
        EXPECT_EQ(R().state.pcHorizontal, c.flat) << std::hex << c.sample;
        GravitySample s = DecodeGravitySample(c.sample);
        Lines gain = {T(u"- Gain Control : Enabled"), V(u"- Gain Control : Square X = ", s.x * s.x),
                      V(u"- Gain Control : Square Y = ", s.y * s.y)};
        // The squares are traced for every sample, even one that z alone rules out; only this
        // closing line depends on the outcome.
        if (c.flat == 1) {
            gain.push_back(T(u"- Gain Control : PC Horizontal"));
        }
        EXPECT_EQ(Traced(), Join({SampleLines(9, 8, s.x, s.y, s.z), gain})) << std::hex << c.sample;
    }
}

TEST_F(GravityReadTest, FailedReadsLeaveTheFlagsAlone) {
    Start();
    // Both flags start at 1 so that a failed read which cleared either of them would be noticed.
    R().state.gravitySampled = 1;
    R().state.pcHorizontal = 1;
    Sensor().failingReads = 1;
    EXPECT_EQ(Read(), -1);
    EXPECT_EQ(Traced(), Lines{T(u"* Sensor Failed")});
    EXPECT_EQ(R().state.gravitySampled, 1);
    EXPECT_EQ(R().state.pcHorizontal, 1);

    // A drive that was never opened: nothing is asked of the driver.
    CAccelerometer closed;
    // Counted after the failed read above, so the comparison below covers only the attempt on the
    // unopened accelerometer.
    int reads = Sensor().sampleReads;
    // Now 0, the opposite of the first half, to show that a failure does not set the flag either.
    R().state.gravitySampled = 0;
    EXPECT_EQ(GetGravityDirection(R().state, R().trace, closed), -1);
    EXPECT_EQ(Traced(), Lines{T(u"* Sensor Failed")});
    EXPECT_EQ(Sensor().sampleReads, reads);
    EXPECT_EQ(R().state.gravitySampled, 0);
    EXPECT_EQ(R().state.pcHorizontal, 1);
}

// --- the settings --------------------------------------------------------------------------

TEST_F(GravityReadTest, SettingsDerivation) {
    Start();
    struct Case {
        int time, pitch, roll;
        int thresholdMs, pitchThreshold, rollThreshold;
    };
    // A pitch setting from 1 to 29 becomes 30 minus the setting, so 20 gives 10; anything else
    // gives 9. A roll setting is kept if it lies between 1 and the pitch threshold, and otherwise
    // becomes that threshold minus 1: with pitch 20, roll 10 stays 10 but 12 becomes 9. A hold
    // time of zero or less becomes 10 ms. The smallest int is written as a subtraction because
    // 2147483648 does not fit in an int.
    const Case cases[] = {
        {-1, -1, -1, 10, 9, 8}, // all absent
        {0, 21, 8, 10, 9, 8},
        {1000, 21, 8, 1000, 9, 8},
        {1, 21, 8, 1, 9, 8},
        // A negative hold time is a broken installation: it falls back as 0 does.
        {-5, 21, 8, 10, 9, 8},
        {-2147483647 - 1, 21, 8, 10, 9, 8},
        {500, 30, 3, 500, 9, 3},
        {500, 0, 3, 500, 9, 3},
        {500, -4, 3, 500, 9, 3},
        {500, 29, 1, 500, 1, 1},
        {500, 29, 2, 500, 1, 0},
        {500, 29, -1, 500, 1, 0},
        {500, 1, 5, 500, 29, 5},
        {500, 20, 12, 500, 10, 9},
        {500, 20, 10, 500, 10, 10},
        {500, 20, 0, 500, 10, 9},
        {500, 20, 1, 500, 10, 1},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps a value derived earlier from hiding a field that was
        // not written.
        AppState state;
        LoadGravitySettings(state, R().trace, c.time, c.pitch, c.roll);
        std::string label =
            std::to_string(c.time) + " " + std::to_string(c.pitch) + " " + std::to_string(c.roll);
        EXPECT_EQ(state.gravityTimeThresholdMs, c.thresholdMs) << label;
        EXPECT_EQ(state.pitchThreshold, c.pitchThreshold) << label;
        EXPECT_EQ(state.rollThreshold, c.rollThreshold) << label;
        // The values as read beside the values used.
        EXPECT_EQ(
            Traced(),
            (Lines{V(u"INI::Gravity Threshold =", c.thresholdMs),
                   V(u"INI::Pitch Otiginal =", c.pitch), V(u"INI::Pitch Final =", c.pitchThreshold),
                   V(u"INI::Roll Original =", c.roll), V(u"INI::Roll Final =", c.rollThreshold)}))
            << label;
    }
}

} // namespace
