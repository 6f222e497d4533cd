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
using engine_test::Machine;
using engine_test::T;
using engine_test::V;

bool Has(const Lines& lines, const win::WCHAR* line) {
    return std::find(lines.begin(), lines.end(), T(line)) != lines.end();
}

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

TEST(DetectionRefinement, LeanLimitEitherSideOfItsBound) {
    struct Case {
        const char* name;
        int limit;
        GravitySample sample;
        Direction display; // the display's direction, as last turned or read
        Direction expected;
    };
    // X 20 and Z 34 lean back 59.5 degrees, Z 35 60.3; X 9 and Z 64 82.0.
    const Case cases[] = {
        {"off", 0, {20, 0, 35}, 90, 0},
        {"just within", 60, {20, 0, 34}, 90, 0},
        {"just beyond", 60, {20, 0, 35}, 90, -1},
        {"beyond, one degree more allowed", 61, {20, 0, 35}, 90, 0},
        {"leaning forward just beyond", 60, {20, 0, -35}, 90, -1},
        {"the negative side of the other axis", 60, {0, -20, 35}, 0, -1},
        {"the display's own direction holds on", 60, {20, 0, 35}, 0, 0},
        {"display unknown", 60, {20, 0, 35}, -1, 0},
        {"far back, just within the widest", 89, {9, 0, 64}, 90, 0},
        {"far back, just beyond", 81, {9, 0, 64}, 90, -1},
        {"far back, just within", 82, {9, 0, 64}, 90, 0},
        {"no direction stays none", 60, {0, 0, 64}, 90, -1},
    };
    for (const Case& c : cases) {
        AppState state = Thresholds();
        state.detectLeanLimit = c.limit;
        Direction classified = ClassifyGravity(c.sample.x, c.sample.y, 9, 8);
        EXPECT_EQ(LimitLean(state, c.sample, classified, c.display), c.expected) << c.name;
    }
}

TEST(DetectionRefinement, StillSpreadEitherSideOfItsBound) {
    struct Case {
        const char* name;
        GravitySample first, second, third;
        bool beyond; // after the third sample
    };
    // Bound 20: a range of 20 counts on every axis is still, 21 on any one is moving.
    const Case cases[] = {
        {"steady", {0, -40, 48}, {1, -41, 48}, {0, -40, 47}, false},
        {"x just within", {-10, -40, 48}, {10, -40, 48}, {0, -40, 48}, false},
        {"x just beyond", {-10, -40, 48}, {11, -40, 48}, {0, -40, 48}, true},
        {"y just within, over two samples", {0, -30, 48}, {0, -40, 48}, {0, -50, 48}, false},
        {"y just beyond, over two samples", {0, -30, 48}, {0, -40, 48}, {0, -51, 48}, true},
        {"z just within", {0, -40, 30}, {0, -40, 50}, {0, -40, 40}, false},
        {"z just beyond", {0, -40, 30}, {0, -40, 40}, {0, -40, 51}, true},
        {"a swing that came back", {0, -40, 48}, {0, -62, 48}, {0, -40, 48}, true},
    };
    for (const Case& c : cases) {
        std::int32_t low[3];
        std::int32_t high[3];
        StartSpread(low, high, c.first);
        bool beyond = WidenSpread(low, high, c.second, 20);
        beyond = WidenSpread(low, high, c.third, 20) || beyond;
        EXPECT_EQ(beyond, c.beyond) << c.name;
    }
}

TEST(DetectionRefinement, HoldGapEitherSideOfItsBound) {
    struct Case {
        std::uint32_t last, now;
        bool gap;
    };
    const Case cases[] = {
        {1000, 3000, false},
        {1000, 3001, true},
        {1000, 1000, false},
        {0xFFFFFF00u, 0xFFFFFF00u + 2000u, false}, // the tick count wraps after 49.7 days
        {0xFFFFFF00u, 0xFFFFFF00u + 2001u, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AfterSampleGap(c.last, c.now, 2000), c.gap) << c.last << " " << c.now;
    }
}

class DetectionOptionsTest : public EngineTest {};

TEST_F(DetectionOptionsTest, SettingIniSwitchesOnTheHoldOptionsWithinTheirRange) {
    struct Case {
        const char* lines;
        int still, gapMs;
        Lines traced;
    };
    const Case cases[] = {
        {"", 0, 0, {}},
        {"[Detection]\r\nStillSpread=20\r\nHoldGap=2000\r\n",
         20,
         2000,
         {V(u"INI::Detection Still Spread =", 20), V(u"INI::Detection Hold Gap =", 2000)}},
        {"[Detection]\r\nStillSpread=255\r\nHoldGap=3600000\r\n",
         255,
         3600000,
         {V(u"INI::Detection Still Spread =", 255), V(u"INI::Detection Hold Gap =", 3600000)}},
        {"[Detection]\r\nStillSpread=256\r\nHoldGap=3600001\r\n",
         0,
         0,
         {V(u"INI::Detection Still Spread refused =", 256),
          V(u"INI::Detection Hold Gap refused =", 3600001)}},
        {"[Detection]\r\nStillSpread=0\r\nHoldGap=-1\r\n", 0, 0, {}},
    };
    for (const Case& c : cases) {
        WriteSettingIni("", std::string("VarexMode=0\r\n") + c.lines);
        Start();
        LoadDetectionSettings(R().state, R().trace, R().settings);
        EXPECT_EQ(R().state.detectStillSpread, c.still) << c.lines;
        EXPECT_EQ(R().state.detectHoldGapMs, c.gapMs) << c.lines;
        EXPECT_EQ(AnyDetectionOption(R().state), c.still != 0 || c.gapMs != 0) << c.lines;
        EXPECT_EQ(Traced(), c.traced) << c.lines;
    }
}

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
         {V(u"INI::Detection Fast Interval refused =", 60001)}},
        {"[Detection]\r\nGravityTolerance=100\r\nHysteresis=65\r\nUpsideDownTilt=63\r\n",
         0,
         0,
         0,
         63,
         0,
         {V(u"INI::Detection Gravity Tolerance refused =", 100),
          V(u"INI::Detection Hysteresis refused =", 65),
          V(u"INI::Detection Upside Down Tilt =", 63)}},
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

// Every key at the least and the most it accepts, and one past each: within, on and traced;
// past, traced as refused and off (0, not set, is off without a word). The accepted ranges keep
// the display able to turn: HoldGap above two of the longer period, Hysteresis and
// UpsideDownTilt within reach of an axis below 1 g (64 counts), StillSpread above the noise.
TEST_F(DetectionOptionsTest, EveryKeyIsOnWithinItsBoundsAndRefusedPastThem) {
    struct Key {
        const char* name;
        int least, most;
        const win::WCHAR* traced;
        const win::WCHAR* refused;
        std::int32_t AppState::*value;
        const char* before; // lines read before the key
        int pitch;          // GrvSensitivityPitch (-1: the fall-back, a tilt of 9 counts)
    };
    const Key keys[] = {
        {"GravityTolerance", 1, 99, u"INI::Detection Gravity Tolerance =",
         u"INI::Detection Gravity Tolerance refused =", &AppState::detectGravityTolerance, "", -1},
        {"ShakeTolerance", 1, 99, u"INI::Detection Shake Tolerance =",
         u"INI::Detection Shake Tolerance refused =", &AppState::detectShakeTolerance, "", -1},
        // The tilt of 9 counts and 54 beyond it: 63.
        {"Hysteresis", 1, 54, u"INI::Detection Hysteresis =",
         u"INI::Detection Hysteresis refused =", &AppState::detectHysteresis, "", -1},
        // GrvSensitivityPitch=10: a tilt of 20 counts, 43 beyond it.
        {"Hysteresis", 1, 43, u"INI::Detection Hysteresis =",
         u"INI::Detection Hysteresis refused =", &AppState::detectHysteresis, "", 10},
        {"UpsideDownTilt", 1, 63, u"INI::Detection Upside Down Tilt =",
         u"INI::Detection Upside Down Tilt refused =", &AppState::detectUpsideDownTilt, "", -1},
        {"FastInterval", 1, 60000, u"INI::Detection Fast Interval =",
         u"INI::Detection Fast Interval refused =", &AppState::detectFastIntervalMs, "", -1},
        {"StillSpread", 4, 255, u"INI::Detection Still Spread =",
         u"INI::Detection Still Spread refused =", &AppState::detectStillSpread, "", -1},
        // Two observing periods of 500 ms, or two of a longer FastInterval.
        {"HoldGap", 1000, 3600000, u"INI::Detection Hold Gap =",
         u"INI::Detection Hold Gap refused =", &AppState::detectHoldGapMs, "", -1},
        {"HoldGap", 1000, 3600000, u"INI::Detection Hold Gap =",
         u"INI::Detection Hold Gap refused =", &AppState::detectHoldGapMs, "FastInterval=50\r\n",
         -1},
        {"HoldGap", 4000, 3600000, u"INI::Detection Hold Gap =",
         u"INI::Detection Hold Gap refused =", &AppState::detectHoldGapMs, "FastInterval=2000\r\n",
         -1},
        {"GainHold", 1, 3600000, u"INI::Detection Gain Hold =",
         u"INI::Detection Gain Hold refused =", &AppState::detectGainHoldMs, "", -1},
        {"LeaveCredit", 1, 60000, u"INI::Detection Leave Credit =",
         u"INI::Detection Leave Credit refused =", &AppState::detectLeaveCreditMs, "", -1},
        {"MinimumHold", 1, 60000, u"INI::Detection Minimum Hold =",
         u"INI::Detection Minimum Hold refused =", &AppState::detectMinimumHoldMs, "", -1},
        {"LeanLimit", 30, 89, u"INI::Detection Lean Limit =",
         u"INI::Detection Lean Limit refused =", &AppState::detectLeanLimit, "", -1},
        {"StrayTolerance", 1, 1000, u"INI::Detection Stray Tolerance =",
         u"INI::Detection Stray Tolerance refused =", &AppState::detectStrayToleranceMs, "", -1},
        {"StillHold", 1, 60000, u"INI::Detection Still Hold =",
         u"INI::Detection Still Hold refused =", &AppState::detectStillHoldMs, "", -1},
        // As StillSpread: no narrower than the sensor's own noise over a hold.
        {"StillHoldSpread", 4, 255, u"INI::Detection Still Hold Spread =",
         u"INI::Detection Still Hold Spread refused =", &AppState::detectStillHoldSpread, "", -1},
    };
    for (const Key& key : keys) {
        const int values[] = {key.least - 1, key.least, key.most, key.most + 1};
        for (int value : values) {
            SCOPED_TRACE(testing::Message() << key.name << "=" << value << " after " << key.before
                                            << " pitch " << key.pitch);
            WriteSettingIni("", std::string("VarexMode=0\r\n[Detection]\r\n") + key.before +
                                    key.name + "=" + std::to_string(value) + "\r\n");
            Start();
            LoadGravitySettings(R().state, R().trace, 1000, key.pitch, -1);
            Traced();
            LoadDetectionSettings(R().state, R().trace, R().settings);
            Lines traced = Traced();
            bool within = value >= key.least && value <= key.most;
            EXPECT_EQ(R().state.*key.value, within ? value : 0);
            if (value <= 0) {
                EXPECT_TRUE(traced.empty());
            } else {
                EXPECT_NE(std::find(traced.begin(), traced.end(),
                                    V(within ? key.traced : key.refused, value)),
                          traced.end());
            }
            EXPECT_EQ(std::find(traced.begin(), traced.end(),
                                V(within ? key.refused : key.traced, value)),
                      traced.end());
        }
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

TEST_F(DetectionOptionsTest, AReadingThatMovesWhileHeldStartsTheHoldAfresh) {
    Start();
    R().state.detectStillSpread = 20;
    Hold(0, -20, 60); // 90
    Tick();
    Tick();
    EXPECT_EQ(O().sameGravityCount, 1u);
    Hold(0, -40, 48); // still 90, its Y 20 counts further: still enough
    EXPECT_FALSE(Has(Tick(), u"* Gravity : Moving, hold restarted"));
    EXPECT_EQ(O().sameGravityCount, 2u);
    EXPECT_EQ(PanelDirection(), 90) << "the hold of 1000 ms was reached";

    Hold(20, 0, 60); // back to 0, then swung while it is held
    Tick();
    Tick();
    Hold(41, 0, 40);
    Lines swung = Tick();
    EXPECT_TRUE(Has(swung, u"* Gravity : Moving, hold restarted"));
    EXPECT_EQ(O().sameGravityCount, 0u);
    EXPECT_EQ(O().prevGravityDir, 0);
    EXPECT_EQ(PanelDirection(), 90) << "a hold of 1000 ms, but not a still one";
    Tick();
    EXPECT_EQ(PanelDirection(), 90);
    Tick(); // still for 1000 ms from the swing on
    EXPECT_EQ(PanelDirection(), 0);
}

TEST_F(DetectionOptionsTest, ASampleAfterAGapStartsTheHoldAfresh) {
    struct Case {
        int fastMs, gapMs;
        bool turnsAfterTheGap;
    };
    // The hold in elapsed time would count a suspended hour as held; counted in samples it
    // would count the sample before the gap as the one before. A hold in elapsed time always
    // starts again after a gap (two observing periods when HoldGap does not say).
    const Case cases[] = {{100, 2000, false}, {0, 2000, false}, {100, 0, false}, {0, 0, true}};
    for (const Case& c : cases) {
        Start();
        R().state.detectFastIntervalMs = c.fastMs;
        R().state.detectHoldGapMs = c.gapMs;
        Hold(0, -20, 60); // 90
        Tick();
        M().clock.Advance(500);
        Tick();
        M().clock.Advance(3600000); // a suspended hour
        Lines resumed = Tick();
        EXPECT_EQ(PanelDirection(), c.turnsAfterTheGap ? 90 : 0) << c.fastMs << " " << c.gapMs;
        EXPECT_EQ(Has(resumed, u"* Gravity : Sample gap, hold restarted"), !c.turnsAfterTheGap);
    }
    // Just within the gap the hold goes on.
    Start();
    R().state.detectHoldGapMs = 2000;
    Hold(0, 20, 60); // 270
    Tick();
    M().clock.Advance(2000);
    Tick();
    M().clock.Advance(2000);
    Tick();
    EXPECT_EQ(PanelDirection(), 270);
}

// A gap whose first sample is passed over (GravityTolerance) is still a gap for the next sample
// that counts: the stalled time is not held, in elapsed time or in periods.
TEST_F(DetectionOptionsTest, AGapEndedByAPassedOverSampleStillStartsTheHoldAfresh) {
    struct Case {
        int fastMs, gapMs;
        std::uint64_t periodMs;
    };
    const Case cases[] = {{100, 0, 100}, {100, 2000, 100}, {0, 2000, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fast " << c.fastMs << ", gap " << c.gapMs);
        Start();
        R().state.detectFastIntervalMs = c.fastMs;
        R().state.detectHoldGapMs = c.gapMs;
        R().state.detectGravityTolerance = 10;
        TurnPanelByHand(0);
        Hold(0, -20, 60); // 90
        Tick();
        M().clock.Advance(c.periodMs);
        Tick();
        M().clock.Advance(3600000); // the display off for an hour, the timer stopped
        Hold(0, -20, 100);          // its first sample shaken: passed over
        EXPECT_TRUE(Has(Tick(), u"* Gravity : Sample ignored"));
        Hold(0, -20, 60);
        M().clock.Advance(c.periodMs);
        Lines resumed = Tick();
        EXPECT_TRUE(Has(resumed, u"* Gravity : Sample gap, hold restarted"));
        EXPECT_EQ(PanelDirection(), 0) << "the stall counted as held";
        // Held from the sample after the gap on, it turns after the full hold.
        std::uint64_t heldMs = 0;
        while (PanelDirection() != 90 && heldMs < 5000) {
            M().clock.Advance(c.periodMs);
            Tick();
            heldMs += c.periodMs;
        }
        EXPECT_EQ(heldMs, 1000u);
        // Past that one, samples in time are no gap.
        EXPECT_FALSE(Has(Tick(), u"* Gravity : Sample gap, hold restarted"));
    }
}

// A hold towards a turn keeps through a short run of samples that show no direction or another
// one: they are passed over (not held); a longer run starts the hold again as without the
// option. The display's own direction keeps nothing.
TEST_F(DetectionOptionsTest, AHoldSurvivesAShortRunOfStraySamples) {
    struct Case {
        const char* name;
        int toleranceMs;
        int strays;          // samples 100 ms apart, from 500 ms into the hold of 90
        GravitySample stray; // what they read
        int turnsAfterMs;    // from the hold's first sample
    };
    // The hold is 1000 ms at FastInterval=100; a kept run adds its own length.
    const Case cases[] = {
        {"off: a sample without a direction restarts", 0, 1, {0, 0, 64}, 1600},
        {"one sample without a direction", 200, 1, {0, 0, 64}, 1100},
        {"three, within 200 ms", 200, 3, {0, 0, 64}, 1300},
        {"one of another direction", 200, 1, {0, 20, 60}, 1100},
        {"four: 300 ms, beyond the tolerance", 200, 4, {0, 0, 64}, 1900},
        {"off: another direction restarts", 0, 1, {0, 20, 60}, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        R().state.detectFastIntervalMs = 100;
        R().state.detectStrayToleranceMs = c.toleranceMs;
        TurnPanelByHand(0);
        Hold(20, 0, 60); // the display's direction
        Tick();
        int heldMs = 0;
        auto tick = [&] {
            M().clock.Advance(100);
            heldMs += 100;
            return Tick();
        };
        Hold(0, -20, 60); // 90
        Tick();
        for (int i = 0; i < 4; ++i) {
            tick();
        }
        Hold(c.stray.x, c.stray.y, c.stray.z);
        for (int i = 0; i < c.strays; ++i) {
            Lines lines = tick();
            bool kept = c.toleranceMs != 0 && i * 100 <= c.toleranceMs;
            EXPECT_EQ(Has(lines, u"* Gravity : Sample ignored"), false);
            EXPECT_EQ(lines.end() != std::find_if(lines.begin(), lines.end(),
                                                  [](const std::u16string& line) {
                                                      return line.starts_with(
                                                          u"* Gravity : Stray sample, hold kept");
                                                  }),
                      kept)
                << i;
        }
        Hold(0, -20, 60);
        while (PanelDirection() != 90 && heldMs < 5000) {
            tick();
        }
        EXPECT_EQ(heldMs, c.turnsAfterMs);
    }
    // With StillSpread, a sample beyond the spread strays too: one is passed over, a swing
    // that lasts beyond the tolerance starts the hold again.
    struct Spike {
        const char* name;
        int samples;
        int turnsAfterMs;
    };
    // The swing's fourth sample restarts the hold from there; coming back is beyond the spread
    // again: passed over for 200 ms, then the hold restarts at 1200 ms.
    const Spike spikes[] = {{"one spike", 1, 1100}, {"a swing of four", 4, 2200}};
    for (const Spike& c : spikes) {
        SCOPED_TRACE(c.name);
        Start();
        R().state.detectFastIntervalMs = 100;
        R().state.detectStrayToleranceMs = 200;
        R().state.detectStillSpread = 20;
        TurnPanelByHand(0);
        Hold(20, 0, 60);
        Tick();
        Hold(0, -20, 60); // 90
        Tick();
        int heldMs = 0;
        auto tick = [&] {
            M().clock.Advance(100);
            heldMs += 100;
            return Tick();
        };
        for (int i = 0; i < 4; ++i) {
            tick();
        }
        Hold(0, -42, 50); // still 90, 22 counts beyond the first sample's Y
        for (int i = 0; i < c.samples; ++i) {
            tick();
        }
        Hold(0, -20, 60);
        while (PanelDirection() != 90 && heldMs < 5000) {
            tick();
        }
        EXPECT_EQ(heldMs, c.turnsAfterMs);
    }
    // Held on the display's direction, a stray sample is taken as it is.
    Start();
    R().state.detectFastIntervalMs = 100;
    R().state.detectStrayToleranceMs = 200;
    TurnPanelByHand(0);
    Hold(20, 0, 60);
    Tick();
    M().clock.Advance(100);
    Tick();
    Hold(0, 0, 64);
    M().clock.Advance(100);
    EXPECT_TRUE(Has(Tick(), u"* Get Gravity No Direction"));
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

TEST_F(DetectionOptionsTest, AHoldInElapsedTimeTurnsWhateverTheTimerDelivers) {
    struct Case {
        const char* name;
        int observeMs, fastMs, deliveredMs;
    };
    // Every tick comes when the timer delivers it; none of them is a gap, so the hold of
    // 1000 ms is reached within its first tick beyond it.
    const Case cases[] = {
        {"fast period above two observing periods", 500, 2000, 2000},
        {"fast period of a second", 500, 1000, 1000},
        {"an observing period below the timer's resolution", 5, 5, 16},
        {"the timer a little late", 500, 50, 63},
    };
    for (const Case& c : cases) {
        Start();
        R().state.observeIntervalMs = c.observeMs;
        R().state.detectFastIntervalMs = c.fastMs;
        TurnPanelByHand(0); // as every case begins
        Hold(0, -20, 60);   // 90
        Tick();
        int elapsed = 0;
        while (PanelDirection() != 90 && elapsed < 5000) {
            M().clock.Advance(static_cast<std::uint64_t>(c.deliveredMs));
            elapsed += c.deliveredMs;
            EXPECT_FALSE(Has(Tick(), u"* Gravity : Sample gap, hold restarted")) << c.name;
        }
        EXPECT_EQ(PanelDirection(), 90) << c.name;
        EXPECT_LT(elapsed, 1000 + c.deliveredMs) << c.name;
    }
}

TEST_F(DetectionOptionsTest, PassedOverSamplesDoNotKeepTheTimerFast) {
    Start();
    R().state.detectFastIntervalMs = 100;
    R().state.detectGravityTolerance = 10;
    std::uint32_t period = 0;
    Hold(0, -20, 60); // a new direction: fast
    Tick();
    ASSERT_TRUE(TakeObservingPeriodChange(E(), period));
    ASSERT_EQ(period, 100u);
    Hold(0, 0, 0); // a sensor stuck at zeros from now on
    int fastMs = 0;
    while (!TakeObservingPeriodChange(E(), period) && fastMs < 10000) {
        M().clock.Advance(100);
        fastMs += 100;
        EXPECT_TRUE(Has(Tick(), u"* Gravity : Sample ignored"));
    }
    EXPECT_EQ(period, 500u);
    // Fast for as long as after a direction was left, then at rest.
    EXPECT_EQ(fastMs, 2000);
    M().clock.Advance(500);
    Tick();
    EXPECT_FALSE(TakeObservingPeriodChange(E(), period));
}

TEST_F(DetectionOptionsTest, TimePassedOverIsNoHeldTime) {
    Start();
    R().state.detectFastIntervalMs = 100;
    R().state.detectGravityTolerance = 10;
    Hold(0, -20, 60); // one sample of 90
    Tick();
    Hold(0, -20, 100); // a second of shaking
    for (int i = 0; i < 10; ++i) {
        M().clock.Advance(100);
        Tick();
    }
    Hold(0, -20, 60);
    M().clock.Advance(100);
    Tick();
    EXPECT_EQ(PanelDirection(), 0) << "a sample of 90 before the shaking, one after it";
    // The hold has its first 100 ms only: 900 ms more of good samples are needed.
    for (int i = 0; i < 8; ++i) {
        M().clock.Advance(100);
        Tick();
        EXPECT_EQ(PanelDirection(), 0) << i;
    }
    M().clock.Advance(100);
    Tick();
    EXPECT_EQ(PanelDirection(), 90);
}

TEST_F(DetectionOptionsTest, SettingIniSwitchesOnTheLeaveCredit) {
    struct Case {
        const char* lines;
        int creditMs, minimumMs;
        Lines traced;
    };
    const Case cases[] = {
        {"[Detection]\r\nLeaveCredit=500\r\nMinimumHold=1000\r\n",
         500,
         1000,
         {V(u"INI::Detection Leave Credit =", 500), V(u"INI::Detection Minimum Hold =", 1000)}},
        {"[Detection]\r\nLeaveCredit=60000\r\nMinimumHold=60001\r\n",
         60000,
         0,
         {V(u"INI::Detection Leave Credit =", 60000),
          V(u"INI::Detection Minimum Hold refused =", 60001)}},
        {"[Detection]\r\nLeaveCredit=0\r\nMinimumHold=-1\r\n", 0, 0, {}},
        // The least hold alone shortens nothing: no option is on.
        {"[Detection]\r\nMinimumHold=1000\r\n",
         0,
         1000,
         {V(u"INI::Detection Minimum Hold =", 1000)}},
    };
    for (const Case& c : cases) {
        WriteSettingIni("", std::string("VarexMode=0\r\n") + c.lines);
        Start();
        LoadDetectionSettings(R().state, R().trace, R().settings);
        EXPECT_EQ(R().state.detectLeaveCreditMs, c.creditMs) << c.lines;
        EXPECT_EQ(R().state.detectMinimumHoldMs, c.minimumMs) << c.lines;
        EXPECT_EQ(AnyDetectionOption(R().state), c.creditMs != 0) << c.lines;
        EXPECT_EQ(Traced(), c.traced) << c.lines;
    }
}

TEST_F(DetectionOptionsTest, SettingIniSwitchesOnTheLeanLimitWithinItsRange) {
    struct Case {
        const char* lines;
        int limit;
    };
    const Case cases[] = {
        {"", 0},
        {"[Detection]\r\nLeanLimit=30\r\n", 30},
        {"[Detection]\r\nLeanLimit=89\r\n", 89},
        {"[Detection]\r\nLeanLimit=0\r\n", 0},
        {"[Detection]\r\nLeanLimit=-60\r\n", 0},
        {"[Detection]\r\nLeanLimit=\r\n", 0},
        {"[Detection]\r\nLeanLimit=steep\r\n", 0},
    };
    for (const Case& c : cases) {
        WriteSettingIni("", std::string("VarexMode=0\r\n") + c.lines);
        Start();
        LoadDetectionSettings(R().state, R().trace, R().settings);
        EXPECT_EQ(R().state.detectLeanLimit, c.limit) << c.lines;
        EXPECT_EQ(AnyDetectionOption(R().state), c.limit != 0) << c.lines;
        EXPECT_EQ(Traced(),
                  c.limit != 0 ? Lines{V(u"INI::Detection Lean Limit =", c.limit)} : Lines{})
            << c.lines;
    }
}

// Leaning back beyond the limit, a new direction starts no hold and the display stays; the
// same tilt leaning back less turns it, and so does the tilt once the tablet sits up again.
TEST_F(DetectionOptionsTest, LeaningBeyondTheLimitTakesNoNewDirection) {
    Start();
    R().state.detectLeanLimit = 60;
    Hold(55, 0, 32); // 0, 30 degrees back
    Tick();
    ASSERT_EQ(PanelDirection(), 0);
    Hold(0, -32, 56); // 90, 60.3 degrees back
    for (int i = 0; i < 4; ++i) {
        Lines lines = Tick();
        EXPECT_TRUE(Has(lines, u"* Get Gravity No Direction")) << i;
        EXPECT_EQ(O().prevGravityDir, -1) << i;
    }
    EXPECT_EQ(PanelDirection(), 0) << "two seconds beyond the limit";
    Hold(0, -32, 55); // 59.8 degrees back: within it, a hold of 1000 ms from here
    Tick();
    Tick();
    EXPECT_EQ(PanelDirection(), 0);
    Tick();
    EXPECT_EQ(PanelDirection(), 90);
    Hold(0, -32, 56); // the display's own direction beyond the limit holds on
    Tick();
    EXPECT_EQ(O().prevGravityDir, 90);
    EXPECT_EQ(PanelDirection(), 90);
    // Beyond the limit from the tick after the turn on, when the display was last read before
    // it: the way back to 0 is as new as any other.
    Hold(55, 0, 32);
    Tick();
    Tick();
    Tick();
    ASSERT_EQ(PanelDirection(), 0);
    Hold(0, -32, 56);
    Tick();
    Tick();
    Tick();
    Hold(32, 0, 56); // back to 0, still beyond the limit
    for (int i = 0; i < 4; ++i) {
        Tick();
    }
    EXPECT_EQ(PanelDirection(), 0);
    Hold(0, -32, 55);
    Tick();
    Tick();
    Tick();
    ASSERT_EQ(PanelDirection(), 90);
    Hold(32, 0, 56);
    for (int i = 0; i < 4; ++i) {
        Tick();
    }
    EXPECT_EQ(PanelDirection(), 90) << "the display as turned, not as last read";
}

TEST_F(DetectionOptionsTest, TheTimeTakenToLeaveTheDisplaysDirectionShortensTheHold) {
    struct Case {
        const char* name;
        int fastMs;    // 0: the hold counted in observing periods of 500 ms
        int leavingMs; // without a direction between the display's and the new one
        bool cameBack; // back to the display's direction once before
        int creditMs, minimumMs;
        int credited;     // traced at the new direction's first sample
        int turnsAfterMs; // from that sample on
    };
    // The full hold is 1700 ms.
    const Case cases[] = {
        {"flicked over: no credit", 100, 0, false, 500, 1000, 0, 1700},
        {"left slowly: the time taken", 100, 400, false, 500, 1000, 400, 1300},
        {"left slower still: the credit's bound", 100, 1000, false, 500, 1000, 500, 1200},
        {"the least hold", 100, 2000, false, 1500, 1000, 1500, 1000},
        {"no least hold", 100, 2000, false, 1500, 0, 1500, 200},
        // The least hold bounds the shortening only: above the full hold it lengthens nothing.
        {"a least hold above the full hold", 100, 400, false, 500, 2000, 400, 1700},
        {"a least hold above the full hold, no credit", 100, 0, false, 500, 2000, 0, 1700},
        // Left at once, back 100 ms later, left again 100 ms after that: 900 ms, not 1100.
        {"came back in between: left anew", 100, 1000, true, 1500, 0, 900, 800},
        {"counted in periods", 0, 1000, false, 500, 1000, 500, 1500},
    };
    for (const Case& c : cases) {
        Start(Machine::Slate, 1700);
        AppState& s = R().state;
        s.detectFastIntervalMs = c.fastMs;
        s.detectLeaveCreditMs = c.creditMs;
        s.detectMinimumHoldMs = c.minimumMs;
        const std::uint64_t period = c.fastMs != 0 ? 100 : 500;
        auto tick = [&] {
            M().clock.Advance(period);
            return Tick();
        };
        TurnPanelByHand(0);
        Hold(20, 0, 60); // the display's direction
        tick();
        tick();
        for (int ms = 0; ms < c.leavingMs; ms += static_cast<int>(period)) {
            Hold(0, 0, 64); // on the way: no direction
            tick();
            if (c.cameBack && ms == 0) {
                Hold(20, 0, 60);
                tick();
                Hold(0, 0, 64);
            }
        }
        Hold(0, -20, 60); // 90
        Lines arrived = tick();
        EXPECT_NE(std::find(arrived.begin(), arrived.end(),
                            V(u"- Detection Leave Credit = ", c.credited)),
                  arrived.end())
            << c.name;
        int heldMs = 0;
        while (PanelDirection() != 90 && heldMs < 5000) {
            tick();
            heldMs += static_cast<int>(period);
        }
        EXPECT_EQ(heldMs, c.turnsAfterMs) << c.name;
    }
}

// A new direction held still for StillHold turns before the full hold; one that sways beyond
// StillHoldSpread waits for it. A sample passed over, or one that moves, starts the stillness
// again from the next one.
TEST_F(DetectionOptionsTest, ANewDirectionHeldStillTurnsBeforeTheFullHold) {
    struct Case {
        const char* name;
        int fastMs; // 0: counted in observing periods of 500 ms
        int stillMs, spread;
        int swing;       // counts of Y, every other sample, until moveUntilMs
        int moveUntilMs; // from the new direction's first sample
        int strayAtMs;   // a sample without a direction then (-1: none), StrayTolerance=200
        int leaveCreditMs, minimumMs;
        int turnsAfterMs; // from the new direction's first sample
    };
    // The full hold is 1700 ms.
    const Case cases[] = {
        {"off: the full hold", 100, 0, 0, 0, 0, -1, 0, 0, 1700},
        {"held still", 100, 500, 4, 0, 0, -1, 0, 0, 500},
        {"swaying beyond the spread all along: the full hold", 100, 500, 4, 5, 5000, -1, 0, 0,
         1700},
        {"swaying within a wider spread", 100, 500, 8, 5, 5000, -1, 0, 0, 500},
        {"swaying within the default spread", 100, 500, 0, 3, 5000, -1, 0, 0, 500},
        {"settled from the last sample that moved", 100, 500, 4, 5, 300, -1, 0, 0, 700},
        {"a stray sample passed over starts it again", 100, 500, 4, 0, 0, 300, 0, 0, 900},
        {"counted in periods", 0, 1000, 4, 0, 0, -1, 0, 0, 1000},
        {"below LeaveCredit's least hold", 100, 500, 4, 0, 0, -1, 500, 1000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Machine::Slate, 1700);
        AppState& s = R().state;
        s.detectFastIntervalMs = c.fastMs;
        s.detectStillHoldMs = c.stillMs;
        s.detectStillHoldSpread = c.spread;
        s.detectStrayToleranceMs = c.strayAtMs >= 0 ? 200 : 0;
        s.detectLeaveCreditMs = c.leaveCreditMs;
        s.detectMinimumHoldMs = c.minimumMs;
        const int period = c.fastMs != 0 ? 100 : 500;
        TurnPanelByHand(0);
        Hold(20, 0, 60); // the display's direction
        M().clock.Advance(period);
        Tick();
        int heldMs = 0;
        Lines lines;
        auto sample = [&] {
            bool swung = heldMs < c.moveUntilMs && (heldMs / period) % 2 == 1;
            if (heldMs == c.strayAtMs) {
                Hold(0, 0, 64);
            } else {
                Hold(0, swung ? -20 - c.swing : -20, 60); // 90
            }
            M().clock.Advance(period);
            lines = Tick();
        };
        sample();
        while (PanelDirection() != 90 && heldMs < 5000) {
            heldMs += period;
            sample();
        }
        EXPECT_EQ(heldMs, c.turnsAfterMs);
        bool still = c.turnsAfterMs < 1700;
        EXPECT_EQ(std::find(lines.begin(), lines.end(),
                            V(u"* Gravity : Held still, hold ended = ", c.turnsAfterMs)) !=
                      lines.end(),
                  still && c.strayAtMs < 0);
    }
}

TEST(FlatRest, TheSettingAndTheFlatSample) {
    const int settings[][2] = {{0, 0},       {-1, 0},        {999, 0},  {1000, 1000},
                               {5000, 5000}, {60000, 60000}, {60001, 0}};
    for (const auto& c : settings) {
        EXPECT_EQ(FlatIntervalSetting(c[0]), c[1]) << c[0];
    }
    struct Case {
        const char* name;
        GravitySample sample;
        bool flat;
    };
    // X² + Y² up to 64, Z within 16 of 64.
    const Case cases[] = {
        {"level", {0, 0, 64}, true},
        {"band's edge", {8, 0, 64}, true},
        {"beyond the band", {8, 1, 64}, false},
        {"tilted on both axes", {6, 6, 64}, false},
        {"z light, within", {0, 0, 48}, true},
        {"z light, beyond", {0, 0, 47}, false},
        {"z heavy, within", {0, 0, 80}, true},
        {"z heavy, beyond", {0, 0, 81}, false},
        {"standing upright", {0, 0, 10}, false},
        {"nothing read", {0, 0, kSampleNotRead}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiesFlat(c.sample), c.flat) << c.name;
    }
}

// The period after each sample: FlatInterval once four samples in a row have lain flat within
// three counts of each other on every axis, the observing interval again at the first that is
// not; with the option off it never changes.
TEST_F(DetectionOptionsTest, FlatIntervalRestsOnlyWhileTheTabletLiesFlatAndStill) {
    struct Step {
        const char* name;
        GravitySample sample;
        std::uint32_t period; // with the option on; 0: no change
    };
    const Step steps[] = {
        {"held upright, as the display", {20, 0, 60}, 0},
        {"laid flat", {1, -1, 63}, 0},
        {"flat, second", {1, -1, 63}, 0},
        {"flat, third", {1, -1, 63}, 0},
        {"flat, fourth: at rest", {1, -1, 63}, 5000},
        {"a count of noise", {2, -1, 62}, 0},
        {"nudged on the table: moving", {5, -1, 63}, 500},
        {"settling", {5, -1, 63}, 0},
        {"settled within the spread again", {5, -1, 63}, 5000},
        {"lifted a little on one corner: beyond the band", {6, 6, 63}, 500},
        {"laid down", {0, 0, 64}, 0},
        {"down", {0, 0, 64}, 0},
        {"down", {0, 0, 64}, 0},
        {"down, at rest", {0, 0, 64}, 5000},
        {"picked up towards 90", {0, -20, 60}, 500},
        {"held on 90", {0, -20, 60}, 0},
    };
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "option on" : "option off");
        Start();
        R().state.flatIntervalMs = on ? 5000 : 0;
        std::uint32_t timerMs = 500;
        for (const Step& step : steps) {
            Hold(step.sample.x, step.sample.y, step.sample.z);
            Lines lines = Tick();
            std::uint32_t period = 0;
            bool changed = TakeObservingPeriodChange(E(), period);
            std::uint32_t expected = on ? step.period : 0;
            EXPECT_EQ(changed, expected != 0) << step.name;
            if (changed) {
                EXPECT_EQ(period, expected) << step.name;
                EXPECT_EQ(Has(lines, u"* Gravity : Lying flat and still"), expected == 5000)
                    << step.name;
                EXPECT_EQ(Has(lines, u"* Gravity : No longer lying still"), expected == 500)
                    << step.name;
                timerMs = period;
            } else {
                EXPECT_FALSE(Has(lines, u"* Gravity : Lying flat and still")) << step.name;
                EXPECT_FALSE(Has(lines, u"* Gravity : No longer lying still")) << step.name;
            }
            M().clock.Advance(timerMs);
        }
    }
}

// A turn that starts from lying at rest is seen at the next tick of the longer period and then
// held as ever: it waits at most one FlatInterval longer than it would at the observing
// interval, with or without FastInterval (which takes over at the first sample of the turn).
TEST_F(DetectionOptionsTest, ATurnFromLyingAtRestWaitsAtMostOneFlatInterval) {
    struct Case {
        int flatMs, fastMs;
        std::uint32_t pickedUpAfterMs; // after the last tick at rest
    };
    const Case cases[] = {
        {0, 0, 1},       {0, 0, 499},       {0, 100, 1},       {2000, 0, 1},
        {2000, 0, 1999}, {5000, 0, 1},      {5000, 0, 2500},   {5000, 0, 4999},
        {5000, 100, 1},  {5000, 100, 4999}, {60000, 0, 59999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flat " << c.flatMs << ", fast " << c.fastMs
                                        << ", picked up after " << c.pickedUpAfterMs);
        Start();
        R().state.flatIntervalMs = c.flatMs;
        R().state.detectFastIntervalMs = c.fastMs;
        TurnPanelByHand(0);
        std::uint32_t timerMs = 500;
        auto tick = [&] {
            Tick();
            std::uint32_t period = 0;
            if (TakeObservingPeriodChange(E(), period)) {
                timerMs = period;
            }
        };
        Hold(0, 0, 64); // lying on the table for a minute
        for (std::uint64_t lain = 0; lain < 60000; lain += timerMs) {
            tick();
            M().clock.Advance(timerMs);
        }
        tick();
        const std::uint32_t restMs = c.flatMs != 0 ? static_cast<std::uint32_t>(c.flatMs) : 500;
        ASSERT_EQ(timerMs, restMs);
        M().clock.Advance(c.pickedUpAfterMs);
        Hold(0, -20, 60); // picked up and held on 90
        std::uint64_t waitedMs = 0;
        std::uint32_t untilTickMs = restMs - c.pickedUpAfterMs;
        while (PanelDirection() != 90 && waitedMs < 120000) {
            M().clock.Advance(untilTickMs);
            waitedMs += untilTickMs;
            tick();
            untilTickMs = timerMs;
        }
        ASSERT_EQ(PanelDirection(), 90);
        // The next tick of the period at rest sees it; the hold of 1000 ms follows at once.
        EXPECT_EQ(waitedMs, restMs - c.pickedUpAfterMs + 1000);
        EXPECT_LE(waitedMs, restMs + 1000u);
        EXPECT_EQ(timerMs, 500u) << "turned: at the observing interval";
    }
}

// The rest only ever lengthens the period: a FlatInterval no longer than the observing
// interval leaves the timer at the observing interval.
TEST_F(DetectionOptionsTest, AFlatIntervalNoLongerThanTheObservingIntervalNeverRests) {
    const int cases[][2] = {{2000, 1000}, {2000, 2000}, {1000, 1000}, {2000, 2001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "observing " << c[0] << ", flat " << c[1]);
        Start();
        R().state.observeIntervalMs = c[0];
        R().state.flatIntervalMs = c[1];
        Hold(0, 0, 64); // lying still
        std::uint32_t period = 0;
        bool changed = false;
        for (int i = 0; i < 8; ++i) {
            Tick();
            if (TakeObservingPeriodChange(E(), period)) {
                changed = true;
                EXPECT_EQ(period, static_cast<std::uint32_t>(c[1]));
            }
            M().clock.Advance(static_cast<std::uint64_t>(c[0]));
        }
        EXPECT_EQ(changed, c[1] > c[0]);
    }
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

// A warmed tick allocates nothing (tests/engine/RotationEngine_test.cpp); the options must add
// nothing to it, on the steady path and while a new direction is held and applied.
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
            s.detectStillSpread = 20;
            s.detectHoldGapMs = 2000;
            s.detectLeaveCreditMs = 500;
            s.detectMinimumHoldMs = 1000;
            s.detectLeanLimit = 80; // these samples lean back 72 degrees
            s.detectStrayToleranceMs = 150;
            s.detectStillHoldMs = 700;
            s.detectStillHoldSpread = 4;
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
