// The opt-in detection options: what each makes of a sample either side of its bound, how
// setting.ini switches them on, and the observer's hold and timer period with them on. With
// every option off the observer's own tests stand unchanged.
#include "engine_rig.h"

#include "alloc_counter.h"
#include "engine/DetectionOptions.h"
#include "engine/GravityDirection.h"

namespace {

using engine_test::EngineTest;
using engine_test::Lines;
using engine_test::T;
using engine_test::V;

AppState Thresholds() {
    AppState state;
    state.pitchThreshold = 9;
    state.rollThreshold = 8;
    return state;
}

TEST(DetectionRefinement, EachOptionEitherSideOfItsBound) {
    struct Case {
        const char* name;
        int tolerance, shake, hysteresis, upsideDown;
        GravitySample sample;
        Direction display;
        bool mirrored;
        Direction expected;
    };
    const Case cases[] = {
        // 1 g is 64 counts: 10 % admits 57.6 to 70.4.
        {"near 1 g", 10, 0, 0, 0, {20, 0, 60}, 0, false, 0},
        {"heavy: passed over", 10, 0, 0, 0, {20, 0, 68}, 0, false, kSampleIgnored},
        {"just within", 10, 0, 0, 0, {0, 20, 67}, 0, false, 270},
        {"light: passed over", 10, 0, 0, 0, {20, 0, 53}, 0, false, kSampleIgnored},
        {"all four bytes zero", 10, 0, 0, 0, {0, 0, -34}, 0, false, kSampleIgnored},
        {"nothing on any axis", 10, 0, 0, 0, {0, 0, 0}, 0, false, kSampleIgnored},
        {"no direction stays none", 10, 0, 0, 0, {0, 0, 64}, 0, false, -1},
        {"shaken: no direction", 0, 10, 0, 0, {20, 0, 68}, 0, false, -1},
        {"steady: kept", 0, 10, 0, 0, {20, 0, 60}, 0, false, 0},
        // Hysteresis 8: another direction than the display's needs 9 + 8 on the positive side,
        // 8 + 8 on the negative; the display's own direction keeps the plain thresholds.
        {"towards 270, short", 0, 0, 8, 0, {0, 16, 62}, 0, false, -1},
        {"towards 270, enough", 0, 0, 8, 0, {0, 17, 62}, 0, false, 270},
        {"towards 90, short", 0, 0, 8, 0, {0, -15, 62}, 0, false, -1},
        {"towards 90, enough", 0, 0, 8, 0, {0, -16, 62}, 0, false, 90},
        {"the display's own", 0, 0, 8, 0, {9, 0, 63}, 0, false, 0},
        {"display unknown", 0, 0, 8, 0, {0, 9, 63}, -1, false, 270},
        // Upside down needs 30 counts on its axis; in a mirrored profile the display's upside
        // down is the gravity direction 0.
        {"upside down, short", 0, 0, 0, 30, {-29, 0, 56}, 0, false, -1},
        {"upside down, enough", 0, 0, 0, 30, {-30, 0, 56}, 0, false, 180},
        {"mirrored upside down, short", 0, 0, 0, 30, {29, 0, 56}, 0, true, -1},
        {"mirrored gravity 180 is no upside down", 0, 0, 0, 30, {-10, 0, 63}, 0, true, 180},
        {"sideways is not concerned", 0, 0, 0, 30, {0, -10, 63}, 0, false, 90},
    };
    for (const Case& c : cases) {
        AppState state = Thresholds();
        state.detectGravityTolerance = c.tolerance;
        state.detectShakeTolerance = c.shake;
        state.detectHysteresis = c.hysteresis;
        state.detectUpsideDownTilt = c.upsideDown;
        Direction classified = ClassifyGravity(c.sample.x, c.sample.y, 9, 8);
        EXPECT_EQ(RefineGravity(state, c.sample, classified, c.display, c.mirrored), c.expected)
            << c.name;
    }
}

class DetectionOptionsTest : public EngineTest {};

TEST_F(DetectionOptionsTest, SettingIniSwitchesEachOnWithinItsRange) {
    struct Case {
        const char* lines;
        int tolerance, shake, hysteresis, upsideDown, fastMs;
        Lines traced;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0, {}},
        {"[Detection]\r\nGravityTolerance=12\r\nShakeTolerance=25\r\nHysteresis=6\r\n"
         "UpsideDownTilt=20\r\nFastInterval=50\r\n",
         12,
         25,
         6,
         20,
         50,
         {V(u"INI::Detection Gravity Tolerance =", 12), V(u"INI::Detection Shake Tolerance =", 25),
          V(u"INI::Detection Hysteresis =", 6), V(u"INI::Detection Upside Down Tilt =", 20),
          V(u"INI::Detection Fast Interval =", 50)}},
        // Off: zero, negative, empty, a word, beyond the range.
        {"[Detection]\r\nGravityTolerance=0\r\nShakeTolerance=-5\r\nHysteresis=\r\n"
         "UpsideDownTilt=steep\r\nFastInterval=60001\r\n",
         0,
         0,
         0,
         0,
         0,
         {}},
        {"[Detection]\r\nGravityTolerance=100\r\nHysteresis=65\r\nUpsideDownTilt=64\r\n",
         0,
         0,
         0,
         64,
         0,
         {V(u"INI::Detection Upside Down Tilt =", 64)}},
    };
    for (const Case& c : cases) {
        WriteSettingIni("", std::string("VarexMode=0\r\n") + c.lines);
        Start();
        LoadDetectionSettings(R().state, R().trace, R().settings);
        const AppState& s = R().state;
        EXPECT_EQ(s.detectGravityTolerance, c.tolerance) << c.lines;
        EXPECT_EQ(s.detectShakeTolerance, c.shake) << c.lines;
        EXPECT_EQ(s.detectHysteresis, c.hysteresis) << c.lines;
        EXPECT_EQ(s.detectUpsideDownTilt, c.upsideDown) << c.lines;
        EXPECT_EQ(s.detectFastIntervalMs, c.fastMs) << c.lines;
        EXPECT_EQ(Traced(), c.traced) << c.lines;
    }
}

TEST_F(DetectionOptionsTest, APassedOverSampleNeitherGrowsNorRestartsTheHold) {
    Start();
    R().state.detectGravityTolerance = 10;
    Hold(0, -20, 60); // 90, near 1 g
    Tick();
    Tick();
    EXPECT_EQ(O().sameGravityCount, 1u);
    Hold(0, -20, 100); // shaken: about 1.6 g
    Lines shaken = Tick();
    EXPECT_NE(std::find(shaken.begin(), shaken.end(), T(u"* Gravity : Sample ignored")),
              shaken.end());
    EXPECT_EQ(O().sameGravityCount, 1u);
    EXPECT_EQ(O().prevGravityDir, 90);
    Hold(0, -20, 60);
    Tick(); // the hold reaches 1000 ms with the third sample that counts
    EXPECT_EQ(PanelDirection(), 90);
}

TEST_F(DetectionOptionsTest, FastIntervalLooksFastOnlyWhileANewDirectionIsHeld) {
    Start();
    R().state.detectFastIntervalMs = 100;
    std::uint32_t period = 0;
    auto tickAfter = [&](std::uint64_t ms) {
        M().clock.Advance(ms);
        Tick();
        return TakeObservingPeriodChange(E(), period);
    };
    Hold(20, 0, 60);
    EXPECT_FALSE(tickAfter(500)) << "gravity agrees with the display: no change";
    Hold(0, -20, 60);
    ASSERT_TRUE(tickAfter(500));
    EXPECT_EQ(period, 100u);
    // The hold is the time elapsed since the direction was first seen: 1000 ms after it, not
    // after two more observing intervals.
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(tickAfter(100));
        EXPECT_EQ(PanelDirection(), 0) << i;
    }
    ASSERT_TRUE(tickAfter(100));
    EXPECT_EQ(PanelDirection(), 90);
    EXPECT_EQ(period, 500u) << "turned: back to two wake-ups a second";

    // Laid flat after a direction: fast for two seconds, then at rest.
    Hold(0, 0, 64);
    ASSERT_TRUE(tickAfter(500));
    EXPECT_EQ(period, 100u);
    int fastTicks = 0;
    while (!tickAfter(100) && fastTicks < 100) {
        ++fastTicks;
    }
    EXPECT_EQ(period, 500u);
    EXPECT_EQ(fastTicks, 14); // 1.5 s more of 100 ms ticks after the first half second
    EXPECT_FALSE(tickAfter(500));
}

TEST_F(DetectionOptionsTest, PausingReturnsTheTimerToTheObservingInterval) {
    Start();
    R().state.detectFastIntervalMs = 100;
    std::uint32_t period = 0;
    Hold(0, -20, 60);
    Tick();
    ASSERT_TRUE(TakeObservingPeriodChange(E(), period));
    R().state.paused = 1;
    Tick();
    ASSERT_TRUE(TakeObservingPeriodChange(E(), period));
    EXPECT_EQ(period, 500u);
}

} // namespace

namespace {

// The tick itself allocates a little today, in the profile's registry reads; the options
// must add nothing to it, on the steady path and while a new direction is held and applied.
TEST_F(DetectionOptionsTest, EveryOptionOnAddsNoAllocationToATick) {
    auto allocations = [&](bool optionsOn) {
        // The trace off, as shipped: a trace line's formatting is no part of the decision.
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, u"DebugLevel", 0);
        Start();
        AppState& s = R().state;
        if (optionsOn) {
            s.detectGravityTolerance = 10;
            s.detectShakeTolerance = 25;
            s.detectHysteresis = 8;
            s.detectUpsideDownTilt = 30;
            s.detectFastIntervalMs = 50;
        }
        Hold(20, 0, 61);
        for (int i = 0; i < 3; ++i) {
            ObservingTick(E());
            M().clock.Advance(500);
        }
        std::vector<std::size_t> counts;
        {
            harness::CountAllocations count;
            ObservingTick(E()); // steady: gravity and display agree
            counts.push_back(count.Count());
        }
        Hold(0, -20, 61);
        for (int i = 0; i < 3; ++i) { // a new direction, held, then turned to
            harness::CountAllocations count;
            ObservingTick(E());
            std::uint32_t period = 0;
            TakeObservingPeriodChange(E(), period);
            counts.push_back(count.Count());
            M().clock.Advance(500);
        }
        EXPECT_EQ(PanelDirection(), 90);
        return counts;
    };
    std::vector<std::size_t> off = allocations(false);
    std::vector<std::size_t> on = allocations(true);
    EXPECT_EQ(on, off);
}

} // namespace
