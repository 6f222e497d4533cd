#include "engine_rig.h"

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

} // namespace
