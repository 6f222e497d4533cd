#include "engine_rig.h"

namespace {

using engine_test::EngineTest;
using engine_test::Lines;
using engine_test::Machine;
using engine_test::T;
using engine_test::V;

const std::u16string kTick = u"### OnRotationObserveTimer";
const std::u16string kChanged = u"PC Profile : Changed";
const std::u16string kKeyboardBack = u"# Landscape With Keyboard = Keyboard back";

// How the machine is used: in its cradle or not, the rotation switch in tablet mode or not
// (a slate reads its switch only while docked).
struct Use {
    bool docked;
    bool tablet;
};
constexpr Use kTablet{false, true}, kDockedTablet{true, true}, kNote{false, false},
    kDockedNote{true, false};

class LandscapeWithKeyboardTest : public EngineTest {
protected:
    // A slate here has a cradle: the button driver's dock switch (button 4) and its rotation
    // switch (button 3), which a slate reads only while docked.
    void StartWithOption(Machine machine, bool on) {
        if (machine == Machine::Slate) {
            LoadButtonSwitches();
        }
        Start(machine);
        R().state.landscapeWithKeyboard = on ? 1 : 0;
        HoldDirection(-1); // the sensor plays no part in it
    }

    static void Enter(Use use) {
        SetDocked(use.docked);
        SetTabletMode(use.tablet);
    }
};

struct Case {
    const char* name;
    Machine machine;
    Use before;
    Use after;
    Direction panel;              // the panel's rotation before the change
    bool on;                      // the option
    Direction panelAfter;         // after the first tick of the new profile
    const char16_t* refusingLine; // the new profile's line
};

TEST_F(LandscapeWithKeyboardTest, TurnsToLandscapeOnceWhenTheKeyboardComesBack) {
    const char16_t* const kNoteLine = u"PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_NOTE = Disable";
    const char16_t* const kDockedNoteLine =
        u"PC Profile : PROFILE_CONVERTIBLE_DOCKED_NOTE = Disable";
    const char16_t* const kSlateDocked = u"PC Profile : PROFILE_SLATE_DOCKED_LANDSCAPE = Disable";
    const char16_t* const kPortraitCradle = u"PC Profile : PROFILE_SLATE_DOCKED_PORTRAIT = Disable";
    const Case cases[] = {
        {"folded out of tablet mode", Machine::Convertible, kTablet, kNote, 90, true, 0, kNoteLine},
        {"folded out in the cradle", Machine::Convertible, kDockedTablet, kDockedNote, 270, true, 0,
         kDockedNoteLine},
        {"upside-down landscape", Machine::Convertible, kTablet, kNote, 180, true, 0, kNoteLine},
        {"slate into its cradle", Machine::Slate, kNote, kDockedNote, 90, true, 0, kSlateDocked},
        {"slate into a portrait cradle", Machine::Slate, kNote, kDockedTablet, 90, true, 90,
         kPortraitCradle},
        {"a convertible docked in notebook mode", Machine::Convertible, kNote, kDockedNote, 90,
         true, 90, kDockedNoteLine},
        {"option off", Machine::Convertible, kTablet, kNote, 90, false, 90, kNoteLine},
        {"already landscape", Machine::Convertible, kTablet, kNote, 0, true, 0, kNoteLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithOption(c.machine, c.on);
        Enter(c.before);
        TurnPanelByHand(c.panel);
        Tick();
        Enter(c.after);
        const std::size_t rotations = Rotations();
        Lines expected{T(kTick), T(kChanged), T(c.refusingLine)};
        if (c.panelAfter != c.panel) {
            expected.push_back(kKeyboardBack);
            expected.push_back(V(u"- Rotation Dir : ", 0));
        }
        EXPECT_EQ(Tick(), expected);
        EXPECT_EQ(PanelDirection(), c.panelAfter);
        EXPECT_EQ(Rotations(), rotations + (c.panelAfter != c.panel ? 1u : 0u));

        // Once: turned by hand under the keyboard, the picture stays where the owner put it.
        TurnPanelByHand(90);
        EXPECT_EQ(Tick(), (Lines{T(kTick), T(c.refusingLine)}));
        EXPECT_EQ(PanelDirection(), 90);
        TearDown();
        SetUp();
    }
}

TEST_F(LandscapeWithKeyboardTest, TheFirstProfileOfARunIsNoChange) {
    StartWithOption(Machine::Convertible, true);
    TurnPanelByHand(90); // started in notebook mode with the picture in portrait
    Tick();
    Tick();
    EXPECT_EQ(PanelDirection(), 90);
    EXPECT_EQ(Rotations(), 0u);
}

TEST_F(LandscapeWithKeyboardTest, BackInTabletModeTheObserverDecidesAsAlways) {
    StartWithOption(Machine::Convertible, true);
    SetTabletMode(true);
    TurnPanelByHand(90);
    Tick();
    SetTabletMode(false);
    Tick();
    ASSERT_EQ(PanelDirection(), 0);

    // Gravity 90 in the screen's frame turns the mirrored display to 270 after the full hold.
    SetTabletMode(true);
    HoldDirection(90);
    Tick();
    Tick();
    EXPECT_EQ(PanelDirection(), 0);
    Tick();
    EXPECT_EQ(PanelDirection(), 270);
}

TEST_F(LandscapeWithKeyboardTest, ARefusedTurnIsNotTriedAgainUnderTheKeyboard) {
    StartWithOption(Machine::Convertible, true);
    SetTabletMode(true);
    TurnPanelByHand(90);
    Tick();
    SetTabletMode(false);
    M().display.applyResult = 31; // ERROR_GEN_FAILURE
    Lines lines = Tick();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{V(u"- Rotation Dir : ", 0), T(u"* Change Display Dir Failed")}));
    M().display.applyResult = win::ERROR_SUCCESS;
    const std::size_t rotations = Rotations();
    Tick();
    EXPECT_EQ(Rotations(), rotations);
    EXPECT_EQ(PanelDirection(), 90);
}

} // namespace
