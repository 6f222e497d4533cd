#include "engine_rig.h"

#include "alloc_counter.h"
#include "engine/DetectionOptions.h"
#include "engine/GainControl.h"

#include <algorithm>

namespace {

using engine_test::EngineTest;
using engine_test::GainSampleLines;
using engine_test::Join;
using engine_test::Lines;
using engine_test::Rig;
using engine_test::T;
using engine_test::V;

const std::u16string kStart = u"### GainControl : Start";
const std::u16string kEnd = u"### GainControl : End";
const std::u16string kHigh = u"* Position of PC is NOT horizontal : Gain = High";
const std::u16string kLow = u"* Position of PC is horizontal : Gain = Low";
const std::u16string kCradle = u"* Cradle Connected : Gain = High";
const std::u16string kSecondaryLandscape = u"* Secondary Landscape : Gain = Low";

constexpr const char16_t* kIconValue = u"DisableTTIconColorChange";

class GainControlTest : public EngineTest {
protected:
    // A slate whose library offers the gain control, switched on in setting.ini with the
    // fall-back range (15).
    void StartWithGainControl() {
        WriteSettingIni("", "EnableGainControl=1\r\n");
        Start();
        LoadGainControlSettings(E());
        ASSERT_EQ(R().state.gainControlEnabled, 1);
        ASSERT_EQ(R().state.gainRangeSquared, 225);
        Traced();
    }
    static void SetCradle(bool in) { Ec().switchStatus = in ? 0x200 : 0; }
    static const std::vector<std::uint32_t>& GainsSet() { return Ec().gainsSet; }
    // One gain step by itself, as the first thing in a period.
    Lines Step() {
        R().state.gravitySampled = 0;
        GainControl(E());
        return Traced();
    }
};

// --- set-up --------------------------------------------------------------------------------

TEST_F(GainControlTest, UnavailableWithoutTheLibrarysSupport) {
    struct Case {
        const char* name;
        void (*arrange)();
    };
    const Case cases[] = {
        {"the GravLock Utility owns the sensor",
         [] {
             M().registry.SetString(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\GLUtility",
                                    u"InstPath", u"C:\\Program Files\\Korvane\\GravLock");
         }},
        {"entry point not exported",
         [] { M().modules.RemoveExport(kAccessLibraryPath, "GetAntennaGainControlInfo"); }},
        {"information refused", [] { Ec().gainInfoStatus = 1; }},
        {"support bit clear", [] { Ec().gainInfo = 0xFFFFFFFEu; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Machine machine;
        PrepareMachine();
        LoadPlatformData(engine_test::Machine::Slate);
        harness::TestFiles files = harness::TestFiles::InProgramFolder();
        files.Write(u"Language.ini", "[Folder]\r\nDefault=English\r\n");
        files.Write(
            u"English\\setting.ini",
            "[DefaultSetting]\r\nGainControlRange=10\r\n[System]\r\nEnableGainControl=1\r\n");
        c.arrange();
        Rig rig;
        ASSERT_EQ(rig.accelerometerResult, CAccelerometer::kReady);
        rig.state.gainRangeSquared = 7;
        harness::DebugCapture capture;
        LoadGainControlSettings(rig.engine);
        EXPECT_EQ(rig.state.gainControlEnabled, 0);
        EXPECT_EQ(rig.state.gainRangeSquared, 7);
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(u") KVD71A9 : Antenna Gain Control : Disable\r\n"));
        EXPECT_TRUE(machine.embeddedController.gainsSet.empty());
    }
}

TEST_F(GainControlTest, SettingsDerivation) {
    const std::u16string kSupported = u"KVD71A9 : Antenna Gain Control : Enable";
    struct Case {
        const char* defaultSetting;
        const char* system;
        int enabled;
        int rawRange;
        std::int32_t squared;
    };
    const Case cases[] = {
        {"GainControlRange=10\r\n", "", 0, 0, 0}, // supported, but not switched on
        {"GainControlRange=10\r\n", "EnableGainControl=0\r\n", 0, 0, 0},
        {"GainControlRange=10\r\n", "EnableGainControl=2\r\n", 0, 0, 0},
        {"GainControlRange=10\r\n", "EnableGainControl=1\r\n", 1, 10, 100},
        {"", "EnableGainControl=1\r\n", 1, 15, 225},
        {"GainControlRange=\r\n", "EnableGainControl=1\r\n", 1, 15, 225},
        {"GainControlRange=0\r\n", "EnableGainControl=1\r\n", 1, 15, 225},
        {"GainControlRange=-3\r\n", "EnableGainControl=1\r\n", 1, 15, 225},
        {"GainControlRange=wide\r\n", "EnableGainControl=1\r\n", 1, 15, 225},
        {"GainControlRange=182\r\n", "EnableGainControl=1\r\n", 1, 182, 33124},
        {"GainControlRange=46340\r\n", "EnableGainControl=1\r\n", 1, 46340, 2147395600},
        // Squares beyond 32 bits saturate: such ranges accept every X and Y anyway.
        {"GainControlRange=46341\r\n", "EnableGainControl=1\r\n", 1, 46341, 2147483647},
        {"GainControlRange=99999999999\r\n", "EnableGainControl=1\r\n", 1, 2147483647, 2147483647},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defaultSetting << c.system);
        WriteSettingIni(c.defaultSetting, c.system);
        R().state.gainRangeSquared = 0;
        LoadGainControlSettings(E());
        EXPECT_EQ(R().state.gainControlEnabled, c.enabled);
        EXPECT_EQ(R().state.gainRangeSquared, c.squared);
        if (c.enabled == 1) {
            EXPECT_EQ(Traced(), (Lines{kSupported, T(u"Setting : Antenna Gain Control : Enable"),
                                       V(u"INI::Gain Control Range : RAW VALUE =", c.rawRange),
                                       V(u"INI::Gain Control Range : FINAL VALUE =", c.squared)}));
        } else {
            EXPECT_EQ(Traced(),
                      (Lines{kSupported, T(u"Setting : Antenna Gain Control : Disable")}));
        }
    }
}

TEST_F(GainControlTest, SwitchedOffInSettingsNoStepEverRuns) {
    WriteSettingIni("", "");
    Start();
    LoadGainControlSettings(E());
    ASSERT_EQ(R().state.gainControlEnabled, 0);
    Traced();
    HoldDirection(90);
    for (int tick = 0; tick < 4; ++tick) {
        Lines lines = Tick();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kStart), 0);
    }
    EXPECT_TRUE(GainsSet().empty());
    EXPECT_EQ(R().state.trayIconIndex, 0);
    EXPECT_TRUE(R().tray.changes.empty());
}

// --- the decision --------------------------------------------------------------------------

TEST_F(GainControlTest, Precedence) {
    struct Case {
        const char* name;
        bool cradle;
        win::DWORD switchStatusStatus;
        Direction panel;
        int x, y, z;
        Lines lines; // between the opening and the closing line
        int gain;    // -1: none passed
        bool sampled;
    };
    const Case cases[] = {
        {"cradle wins over secondary landscape", true, 0, 180, 0, 0, 50, {kCradle}, 1, false},
        {"cradle", true, 0, 0, 0, 0, 50, {kCradle}, 1, false},
        {"secondary landscape, no sample read",
         false,
         0,
         180,
         0,
         0,
         50,
         {kSecondaryLandscape},
         0,
         false},
        {"switch status refused: not the cradle",
         true,
         1,
         180,
         0,
         0,
         50,
         {kSecondaryLandscape},
         0,
         false},
        {"lying flat", false, 0, 0, 3, -4, 50,
         Join({GainSampleLines(9, 8, 3, -4, 50, true), {kLow}}), 0, true},
        {"portrait, lying flat", false, 0, 90, 0, 0, 99,
         Join({GainSampleLines(9, 8, 0, 0, 99, true), {kLow}}), 0, true},
        {"standing", false, 0, 0, 0, 0, 100,
         Join({GainSampleLines(9, 8, 0, 0, 100, false), {kHigh}}), 1, true},
        {"just inside the range", false, 0, 270, 12, 9, 50,
         Join({GainSampleLines(9, 8, 12, 9, 50, true), {kLow}}), 0, true},
        {"just outside the range", false, 0, 270, 12, -10, 50,
         Join({GainSampleLines(9, 8, 12, -10, 50, false), {kHigh}}), 1, true},
    };
    StartWithGainControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCradle(c.cradle);
        Ec().switchStatusStatus = c.switchStatusStatus;
        TurnPanelByHand(c.panel);
        Hold(c.x, c.y, c.z);
        int reads = Sensor().sampleReads;
        std::size_t gains = GainsSet().size();
        EXPECT_EQ(Step(), Join({{kStart}, c.lines, {kEnd}}));
        ASSERT_EQ(GainsSet().size(), gains + 1);
        EXPECT_EQ(GainsSet().back(), static_cast<std::uint32_t>(c.gain));
        EXPECT_EQ(Sensor().sampleReads, reads + (c.sampled ? 1 : 0));
    }
}

TEST_F(GainControlTest, NoSampleNoDecision) {
    StartWithGainControl();
    Hold(0, 0, 50);
    Step(); // low
    Sensor().failingReads = 1;
    EXPECT_EQ(Step(), (Lines{kStart, T(u"* Sensor Failed"), T(u"* Get Gravity : Failed")}));
    EXPECT_EQ(GainsSet(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(R().state.trayIconIndex, 0);
    EXPECT_TRUE(R().tray.changes.empty());
}

// The observer read a sample in this period: the gain step reads none and uses its flat test.
TEST_F(GainControlTest, OneSamplePerPeriod) {
    StartWithGainControl();
    Hold(2, 1, 40); // flat; no direction for the observer
    EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), T(u"PC Profile : Changed"),
                             T(u"PC Profile : PROFILE_SLATE_UNDOCKED = Enable")},
                            GainSampleLines(9, 8, 2, 1, 40, true),
                            {V(u"- Gravity Direction = ", -1), T(u"* Get Gravity No Direction"),
                             kStart, kLow, kEnd}}));
    EXPECT_EQ(Sensor().sampleReads, 1);

    // The observer's read failed: the gain step tries once itself.
    Sensor().failingReads = 1;
    Lines lines = Tick();
    EXPECT_EQ(Sensor().sampleReads, 3);
    EXPECT_EQ(lines.back(), kEnd);
    EXPECT_EQ(GainsSet(), (std::vector<std::uint32_t>{0, 0}));
}

TEST_F(GainControlTest, RunsWhilePausedButNotWhileTheSessionIsAway) {
    StartWithGainControl();
    R().state.paused = 1;
    Hold(0, -20, 10); // upright: high
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"),
                                 T(u"Pause/NotCurrent/NotSingleLCD"), kStart},
                                GainSampleLines(9, 8, 0, -20, 10, false),
                                {kHigh, kEnd}}));
        EXPECT_EQ(Sensor().sampleReads, tick) << "its own sample in every period";
    }
    EXPECT_EQ(GainsSet(), (std::vector<std::uint32_t>{1, 1, 1}));

    R().state.sessionActive = 0;
    EXPECT_EQ(Tick(),
              (Lines{T(u"### OnRotationObserveTimer"), T(u"Pause/NotCurrent/NotSingleLCD")}));
    EXPECT_EQ(GainsSet().size(), 3u);
}

// --- the tray icon -------------------------------------------------------------------------

TEST_F(GainControlTest, IconChangesOnlyWithTheGain) {
    StartWithGainControl();
    Hold(0, -20, 10);
    Step();
    Step();
    EXPECT_EQ(GainsSet(), (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(R().tray.changes, std::vector<int>{1});
    EXPECT_EQ(R().state.trayIconIndex, 1);
    // The machine's choice is consulted only when the gain changes.
    M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, kIconValue, 1);
    Step();
    EXPECT_EQ(R().state.trayIconIndex, 1);
    EXPECT_EQ(R().tray.changes, std::vector<int>{1});
    Hold(0, 0, 20);
    Step();
    Step();
    EXPECT_EQ(GainsSet(), (std::vector<std::uint32_t>{1, 1, 1, 0, 0}));
    EXPECT_EQ(R().tray.changes, (std::vector<int>{1, 0}));
    EXPECT_EQ(R().state.trayIconIndex, 0);
}

TEST_F(GainControlTest, IconColourFollowsTheMachineChoiceThenSettingIni) {
    struct Case {
        const char* name;
        int value; // -1: absent; -2: a string
        int iconColourLocked;
        int showTrayIcon;
        int shownIndex;
        bool changed;
    };
    const Case cases[] = {
        {"switched off for the machine", 1, 0, 1, 0, false},
        {"switched off for the machine, locked", 1, 1, 1, 0, false},
        {"switched on for the machine, despite the lock", 0, 1, 1, 1, true},
        {"switched on for the machine", 0, 0, 1, 1, true},
        {"not set, not locked", -1, 0, 1, 1, true},
        {"not set, locked", -1, 1, 1, 0, false},
        {"another number, locked", 7, 1, 1, 0, false},
        {"another number, not locked", 7, 0, 1, 1, true},
        {"not a number, locked", -2, 1, 1, 0, false},
        {"no tray icon", -1, 0, 0, 1, false},
    };
    StartWithGainControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value == -1) {
            M().registry.DeleteValue(win::HKEY_LOCAL_MACHINE, harness::kProductKey, kIconValue);
        } else if (c.value == -2) {
            M().registry.SetString(win::HKEY_LOCAL_MACHINE, harness::kProductKey, kIconValue, u"1");
        } else {
            M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, kIconValue,
                                  static_cast<win::DWORD>(c.value));
        }
        R().state.iconColourLocked = c.iconColourLocked;
        R().state.showTrayIcon = c.showTrayIcon;
        R().state.trayIconIndex = 0;
        R().tray.changes.clear();
        Hold(0, -20, 10); // high
        Step();
        EXPECT_EQ(R().state.trayIconIndex, c.shownIndex);
        EXPECT_EQ(R().tray.changes, c.changed ? std::vector<int>{1} : std::vector<int>{});
    }
}

TEST_F(GainControlTest, IconNeverLeavesTheFirstImageWhenTheMachineSwitchedColourOff) {
    M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, kIconValue, 1);
    StartWithGainControl();
    for (int round = 0; round < 3; ++round) {
        Hold(0, -20, 10);
        Step();
        Hold(0, 0, 20);
        Step();
    }
    EXPECT_EQ(GainsSet(), (std::vector<std::uint32_t>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(R().state.trayIconIndex, 0);
    EXPECT_TRUE(R().tray.changes.empty());

    // The value is read at the next change of the gain.
    M().registry.DeleteValue(win::HKEY_LOCAL_MACHINE, harness::kProductKey, kIconValue);
    Hold(0, -20, 10);
    Step();
    EXPECT_EQ(R().tray.changes, std::vector<int>{1});
}

TEST(GainDecisions, IconIndexAndRange) {
    // gain image, GetIconColorChange, iconColourLocked -> shown image
    const int cases[][4] = {
        {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 0, 1}, {1, 1, 1, 1}, {1, 2, 0, 1},
        {1, 2, 1, 0}, {0, 0, 0, 0}, {0, 1, 1, 0}, {0, 2, 0, 0}, {0, 2, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownTrayIconIndex(c[0], c[1], c[2]), c[3]) << c[0] << c[1] << c[2];
    }
    EXPECT_EQ(GainRangeSquared(15), 225);
    EXPECT_EQ(GainRangeSquared(46340), 2147395600);
    EXPECT_EQ(GainRangeSquared(46341), 2147483647);
    EXPECT_EQ(GainRangeSquared(2147483647), 2147483647);
}

// --- the hold (GainHold) -------------------------------------------------------------------

class GainHoldTest : public GainControlTest {
public:
    // Gain control on, the hold as given, and the gain high: standing upright.
    void StartWithHold(int holdMs) {
        StartWithGainControl();
        R().state.detectGainHoldMs = holdMs;
        Stand();
        Step();
        ASSERT_EQ(GainsSet().back(), kGainHigh);
        ASSERT_EQ(R().tray.changes, std::vector<int>{1});
    }
    static void Stand() { Hold(0, -20, 10); }
    static void LayFlat() { Hold(1, -1, 63); }
    // A gain step after `ms` of virtual time.
    Lines StepAfter(std::uint64_t ms) {
        M().clock.Advance(ms);
        return Step();
    }
    // Steps every periodMs while the reading stays; the time from the first of them to the
    // step that passed the low gain, or -1 when none did within `forMs`.
    std::int64_t MsUntilLow(std::uint64_t periodMs, std::uint64_t forMs) {
        for (std::uint64_t t = 0; t <= forMs; t += periodMs) {
            StepAfter(t == 0 ? 0 : periodMs);
            if (GainsSet().back() == kGainLow) {
                return static_cast<std::int64_t>(t);
            }
        }
        return -1;
    }
};

TEST_F(GainHoldTest, APostureChangesTheGainOnceItHasHeldForTheHold) {
    struct Case {
        int holdMs;
        std::uint64_t periodMs;
        std::int64_t lowAfterMs; // from the first flat sample
    };
    const Case cases[] = {
        {0, 500, 0},       // off: at once, as without the option
        {1, 500, 500},     // one sample holds for no time at all
        {2000, 500, 2000}, // just reached
        {1999, 500, 2000}, // just beyond
        {2001, 500, 2500}, // just short at 2000
        {2000, 50, 2000},  // a fast observing timer: the hold is time, not samples
        {2000, 700, 2100}, // a slow one: the first sample at or after the hold
        {30000, 500, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.holdMs << " ms held, steps every " << c.periodMs);
        StartWithHold(c.holdMs);
        std::size_t before = GainsSet().size();
        M().clock.Advance(500);
        LayFlat();
        EXPECT_EQ(MsUntilLow(c.periodMs, 40000), c.lowAfterMs);
        // Each step passed a gain, the one in force until the change; the icon changed only
        // with the gain.
        std::vector<std::uint32_t> passed(GainsSet().begin() + static_cast<long>(before),
                                          GainsSet().end());
        EXPECT_EQ(passed.size(), static_cast<std::size_t>(c.lowAfterMs) / c.periodMs + 1);
        EXPECT_EQ(std::count(passed.begin(), passed.end(), kGainLow), 1);
        EXPECT_EQ(R().tray.changes, (std::vector<int>{1, 0}));
    }
}

TEST_F(GainHoldTest, WhileThePostureWaitsTheGainInForceIsPassedAndTraced) {
    StartWithHold(2000);
    LayFlat();
    EXPECT_EQ(StepAfter(500), Join({{kStart},
                                    GainSampleLines(9, 8, 1, -1, 63, true),
                                    {kLow, V(u"* Gain Hold : Gain kept, held time =", 0), kEnd}}));
    EXPECT_EQ(StepAfter(500),
              Join({{kStart},
                    GainSampleLines(9, 8, 1, -1, 63, true),
                    {kLow, V(u"* Gain Hold : Gain kept, held time =", 500), kEnd}}));
    EXPECT_EQ(GainsSet(), (std::vector<std::uint32_t>{1, 1, 1}));
    EXPECT_EQ(R().state.trayIconIndex, 1);
}

TEST_F(GainHoldTest, TheWaitStartsAfreshWhenThePostureIsNotSeenToHold) {
    struct Case {
        const char* name;
        void (*interrupt)(GainHoldTest&);
    };
    const Case cases[] = {
        {"picked up for one sample",
         [](GainHoldTest& t) {
             Stand();
             t.StepAfter(500);
             LayFlat();
         }},
        {"a failed sensor read",
         [](GainHoldTest& t) {
             Sensor().failingReads = 1;
             EXPECT_EQ(t.StepAfter(500).back(), u"* Get Gravity : Failed");
         }},
        {"a step after a suspended hour", [](GainHoldTest& t) { t.StepAfter(3600000); }},
        {"a step after a stalled timer: more than two observing periods",
         [](GainHoldTest& t) { t.StepAfter(1001); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithHold(2000);
        LayFlat();
        StepAfter(500);
        StepAfter(500);
        StepAfter(500); // flat for 1000 ms
        c.interrupt(*this);
        EXPECT_EQ(GainsSet().back(), kGainHigh);
        // A whole hold again from the next flat sample (after a gap: from the sample after it,
        // at the same instant).
        EXPECT_EQ(MsUntilLow(500, 10000), 2000);
    }
    // Just within two observing periods the wait goes on.
    StartWithHold(2000);
    LayFlat();
    StepAfter(500);
    StepAfter(1000);
    StepAfter(500);
    EXPECT_EQ(GainsSet().back(), kGainHigh);
    StepAfter(500); // 2000 ms since the first flat sample
    EXPECT_EQ(GainsSet().back(), kGainLow);
    // A longer HoldGap is the bound instead; a shorter one is not, or no wait would ever end.
    StartWithHold(2000);
    R().state.detectHoldGapMs = 5000;
    LayFlat();
    StepAfter(500);
    StepAfter(2000);
    EXPECT_EQ(GainsSet().back(), kGainLow);
    StartWithHold(2000);
    R().state.detectHoldGapMs = 100;
    LayFlat();
    EXPECT_EQ(MsUntilLow(500, 10000), 2000);
}

TEST_F(GainHoldTest, TheCradleAndTheSecondaryLandscapeDecideAtOnce) {
    struct Case {
        const char* name;
        bool flat;   // the posture before
        bool cradle; // then
        Direction panel;
        std::uint32_t gain;
    };
    const Case cases[] = {
        {"into the cradle while lying flat", true, true, 0, kGainHigh},
        {"turned to the secondary landscape while standing", false, false, 180, kGainLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithHold(2000);
        if (c.flat) {
            LayFlat();
            MsUntilLow(500, 2000);
            ASSERT_EQ(GainsSet().back(), kGainLow);
        }
        SetCradle(c.cradle);
        TurnPanelByHand(c.panel);
        std::size_t icons = R().tray.changes.size();
        StepAfter(500);
        EXPECT_EQ(GainsSet().back(), c.gain);
        EXPECT_EQ(R().tray.changes.size(), icons + 1);
        SetCradle(false);
        TurnPanelByHand(0);
    }
    // Out of the cradle onto the table: the posture's change waits for the hold again.
    StartWithHold(2000);
    SetCradle(true);
    StepAfter(500);
    LayFlat();
    SetCradle(false);
    EXPECT_EQ(MsUntilLow(500, 5000), 2000);
    // A wait that the cradle interrupted starts afresh.
    StartWithHold(2000);
    LayFlat();
    StepAfter(500);
    StepAfter(1500);
    SetCradle(true);
    StepAfter(500);
    SetCradle(false);
    EXPECT_EQ(MsUntilLow(500, 5000), 2000);
}

// The whole observing tick, with the hold of the recommended lines: however the observing
// period varies meanwhile (FastInterval looks fast for two seconds after the gravity left a
// direction; pausing looks at rest), the tablet laid flat has the gain low once it has lain
// for the hold, measured from the first sample that saw it flat.
TEST_F(GainHoldTest, TheGainStillGoesLowWithinTheHoldTimeOfTheTabletBeingLaidFlat) {
    struct Case {
        const char* name;
        int fastMs;
        bool pausedMeanwhile;
        std::uint64_t lateMs; // at most this after the hold: the period when it runs out
        int flatMs = 0;       // FlatInterval: no rest while the gain waits
    };
    const Case cases[] = {
        {"observing every 500 ms", 0, false, 0},
        {"looking fast, then at rest", 50, false, 499},
        {"paused by the user while it lies", 50, true, 499},
        {"FlatInterval of 5 s", 0, false, 0, 5000},
        {"FlatInterval of 5 s, looking fast first", 50, false, 499, 5000},
    };
    constexpr int kHoldMs = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithGainControl();
        R().state.detectGainHoldMs = kHoldMs;
        R().state.detectFastIntervalMs = c.fastMs;
        R().state.flatIntervalMs = c.flatMs;
        std::uint32_t period = 500;
        auto tick = [&] {
            Tick();
            std::uint32_t next = 0;
            if (TakeObservingPeriodChange(E(), next)) {
                period = next;
            }
        };
        HoldDirection(0); // in the hands, upright: high
        for (int i = 0; i < 4; ++i) {
            tick();
            M().clock.Advance(period);
        }
        ASSERT_EQ(GainsSet().back(), kGainHigh);
        LayFlat();
        const std::uint64_t laidFlat = M().clock.Now();
        std::uint64_t lowAt = 0;
        std::size_t periodsSeen = 0;
        std::uint32_t lastPeriod = period;
        while (M().clock.Now() - laidFlat <= 2u * kHoldMs) {
            if (c.pausedMeanwhile && M().clock.Now() - laidFlat >= 1000) {
                R().state.paused = 1;
            }
            tick();
            if (GainsSet().back() == kGainLow) {
                lowAt = M().clock.Now();
                break;
            }
            periodsSeen += period != lastPeriod ? 1 : 0;
            lastPeriod = period;
            M().clock.Advance(period);
        }
        ASSERT_NE(lowAt, 0u) << "the gain never went low";
        EXPECT_GE(lowAt - laidFlat, static_cast<std::uint64_t>(kHoldMs));
        EXPECT_LE(lowAt - laidFlat, kHoldMs + c.lateMs);
        EXPECT_EQ(periodsSeen > 0, c.fastMs != 0) << "the period varied while it waited";
        EXPECT_EQ(R().tray.changes, (std::vector<int>{1, 0}));
    }
}

// FlatInterval: lying at rest the gain is still decided at every tick, low; the first sample
// of the tablet picked up decides it high in the same tick, and the icon shows it.
TEST_F(GainControlTest, AtRestFlatTheGainIsDecidedAtEveryTickAndPickedUpAtOnce) {
    StartWithGainControl();
    R().state.flatIntervalMs = 5000;
    std::uint32_t period = 500;
    auto tick = [&] {
        Tick();
        std::uint32_t next = 0;
        if (TakeObservingPeriodChange(E(), next)) {
            period = next;
        }
    };
    Hold(0, -20, 10); // standing: high
    tick();
    ASSERT_EQ(GainsSet().back(), kGainHigh);
    Hold(1, -1, 63); // laid flat: low at its first sample, at rest from the fourth
    M().clock.Advance(period);
    tick();
    EXPECT_EQ(GainsSet().back(), kGainLow);
    for (int i = 0; i < 3; ++i) {
        M().clock.Advance(period);
        tick();
    }
    ASSERT_EQ(period, 5000u);
    std::size_t before = GainsSet().size();
    for (int i = 0; i < 12; ++i) { // a minute at rest
        M().clock.Advance(period);
        tick();
    }
    EXPECT_EQ(GainsSet().size(), before + 12);
    EXPECT_EQ(std::count(GainsSet().begin() + static_cast<std::ptrdiff_t>(before), GainsSet().end(),
                         kGainLow),
              12);
    Hold(0, -20, 10); // picked up
    M().clock.Advance(period);
    tick();
    EXPECT_EQ(GainsSet().back(), kGainHigh);
    EXPECT_EQ(period, 500u);
    EXPECT_EQ(R().tray.changes, (std::vector<int>{1, 0, 1}));
}

TEST_F(GainHoldTest, SettingIniSwitchesItOnWithinItsRange) {
    struct Case {
        const char* lines;
        int holdMs;
    };
    const Case cases[] = {
        {"", 0},
        {"[Detection]\r\nGainHold=5000\r\n", 5000},
        {"[Detection]\r\nGainHold=1\r\n", 1},
        {"[Detection]\r\nGainHold=3600000\r\n", 3600000},
        {"[Detection]\r\nGainHold=0\r\n", 0},
        {"[Detection]\r\nGainHold=-500\r\n", 0},
        {"[Detection]\r\nGainHold=\r\n", 0},
        {"[Detection]\r\nGainHold=long\r\n", 0},
        {"[DefaultSetting]\r\nGainHold=5000\r\n", 0}, // another section's key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteSettingIni("", std::string("EnableGainControl=1\r\n") + c.lines);
        Start();
        LoadDetectionSettings(R().state, R().trace, R().settings);
        EXPECT_EQ(R().state.detectGainHoldMs, c.holdMs);
        EXPECT_EQ(Traced(),
                  c.holdMs != 0 ? Lines{V(u"INI::Detection Gain Hold =", c.holdMs)} : Lines{});
        EXPECT_FALSE(AnyDetectionOption(R().state)) << "the observer's samples are not its own";
    }
}

// The hold keeps a few numbers, no list of samples: a step allocates what it did without it,
// while the posture waits and when the gain changes.
TEST_F(GainHoldTest, AddsNoAllocationToAStep) {
    auto allocations = [&](int holdMs) {
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, u"DebugLevel", 0);
        StartWithHold(holdMs);
        LayFlat();
        std::vector<std::size_t> counts;
        for (int i = 0; i < 3; ++i) {
            M().clock.Advance(500);
            harness::CountAllocations count;
            ObservingTick(E());
            counts.push_back(count.Count());
        }
        EXPECT_EQ(GainsSet().back(), kGainLow);
        return counts;
    };
    // Without the hold the first of the three steps changes the gain, with it the last; the
    // change reads the machine's icon colour choice, which allocates either way.
    std::vector<std::size_t> off = allocations(0);
    std::vector<std::size_t> on = allocations(1000);
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(on, (std::vector<std::size_t>{off[1], off[2], off[0]}));
}

} // namespace
