/*
 * Drives the rotation observer tick by tick against the rig's sensor, display and PC profile, and
 * compares the trace lines, the observation state in O() and the panel's direction with what is
 * expected. A test starts a machine, holds a gravity direction and ticks. The tick passes its
 * gates in a fixed order: pause, session and single panel, then profile, sensor, forbidden flags,
 * hold time, auto-pause and at last the turn. A new direction starts at count 0 and held time is
 * count times period, so a hold of 1000 ms at 500 ms needs three ticks. State carries over from
 * tick to tick, so the order of calls within a test matters.
 */
#include "engine_rig.h"

#include <algorithm>

namespace {

using engine_test::EngineTest;
using engine_test::Information;
using engine_test::InformationLines;
using engine_test::Join;
using engine_test::Lines;
using engine_test::Machine;
using engine_test::SampleLines;
using engine_test::T;
using engine_test::V;

const std::u16string kSlateLine = u"PC Profile : PROFILE_SLATE_UNDOCKED = Enable";
const std::u16string kTabletLine = u"PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_TABLET = Enable";
const std::u16string kDockedTabletLine = u"PC Profile : PROFILE_CONVERTIBLE_DOCKED_TABLET = Enable";
const std::u16string kReverseDisplay = u"Reverse display direction (convertible and tablet-mode)";
// The tests compare whole lines with the trace, so the wording, "Countinous" included, has to
// match what the observer writes.
const std::u16string kBelowThreshold =
    u"* Gravity Countinous Time < Gravity Countinous Time Threshold";

// The lines after the information block: the decision of the tick.
Lines Decision(const Lines& lines) {
    // The line with the last applied direction closes the information block, so what follows it is
    // what the tick decided. It is found by its start because the value after the colon varies.
    auto last = std::find_if(lines.begin(), lines.end(), [](const std::u16string& line) {
        return line.starts_with(u" - Last Applied Display Direction : ");
    });
    // A tick that stopped before the information block gives a placeholder line. That makes the
    // comparison fail with a readable text, and it keeps last + 1 from being formed on the end
    // iterator.
    return last == lines.end() ? Lines{u"<no information block>"} : Lines(last + 1, lines.end());
}

// Whether the tick traced this line.
bool Traces(const Lines& lines, std::u16string_view text) {
    // Only a whole equal line counts as found; a text that is just the beginning of a traced line
    // does not match.
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Adds the two checks that normal and mirrored profiles share or differ in by a table. In a
// mirrored profile the panel's direction is turned by 180 before it is compared with gravity, and
// gravity's direction is turned by 180 before it is applied to the panel.
class RotationObserverTest : public EngineTest {
protected:
    // The worked example in a mirrored profile: gravity 90 from the first tick on, the panel at
    // 0, which the gravity frame sees as 180.
    void RunMirroredExample(const std::u16string& profileLine) {
        HoldDirection(90);
        // The held direction gives the same sample at each tick here, so one expected block serves
        // all four ticks.
        const Lines sample = SampleLines(9, 8, 0, -20, 10);
        EXPECT_EQ(Tick(),
                  Join({{T(u"### OnRotationObserveTimer"), T(u"PC Profile : Changed"), profileLine},
                        sample,
                        {V(u"- Gravity Direction = ", 90), T(u"* Gravity : New direction"),
                         kReverseDisplay, T(u"* Display : New direction")},
                        InformationLines({0, 90, 90, 0, 0, 1000, 180, 180, 0, -1}),
                        {kBelowThreshold}}));
        // The second tick finds the profile unchanged and drops the "Changed" line. Gravity and
        // display both count 1, which is 500 ms of the 1000 needed, so nothing turns yet.
        EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), profileLine},
                                sample,
                                {V(u"- Gravity Direction = ", 90), T(u"* Gravity : Same direction"),
                                 kReverseDisplay, T(u"* Display : Same direction")},
                                InformationLines({0, 90, 90, 1, 500, 1000, 180, 180, 1, -1}),
                                {kBelowThreshold}}));
        EXPECT_EQ(
            Tick(),
            Join({{T(u"### OnRotationObserveTimer"), profileLine},
                  sample,
                  {V(u"- Gravity Direction = ", 90), T(u"* Gravity : Same direction"),
                   kReverseDisplay, T(u"* Display : Same direction")},
                  InformationLines({0, 90, 90, 2, 1000, 1000, 180, 180, 2, -1}),
                  {T(u"#### Display Rotation Start ###"), T(u"Reverse gravity direction for work"),
                   V(u"- Rotation Dir : ", 270), T(u"### OnRotationObserveTimer / Normal End")}}));
        // Gravity 90 is applied to the panel as 90 + 180 = 270.
        EXPECT_EQ(PanelDirection(), 270);
        // The direction is remembered before mirroring. Auto-pause compares it with the display as
        // gravity sees it, so remembering 270 here would make the observer's own turn look like
        // one made by hand.
        EXPECT_EQ(O().lastAppliedDir, 90) << "in the gravity frame";
        // The panel at 270 is mirrored to 90 and agrees with gravity.
        EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), profileLine},
                                sample,
                                {V(u"- Gravity Direction = ", 90), T(u"* Gravity : Same direction"),
                                 kReverseDisplay, T(u"* Display : New direction")},
                                InformationLines({0, 90, 90, 3, 1500, 1000, 90, 90, 0, 90}),
                                {T(u"#### Display Rotation Start ###"),
                                 T(u"* Gravity direction = Display direction")}}));
        // The fourth tick has passed the hold time too, but it stops at the equal directions, so
        // there is still a single rotation.
        EXPECT_EQ(Rotations(), 1u);
    }

    // One tick with gravity g held for a while and only one direction's flag set, for every g
    // and flag: the tick is stopped, and the observation reset, exactly when the flag is the
    // one of blockingFlagOf[g].
    void ExpectForbiddenDirections(const Direction (&blockingFlagOf)[4]) {
        // The position in this table is also the index into ngDirection, so flag 2 stands for 180.
        // For example, with the mirrored table gravity 90 (g = 1) is blocked by flag 3, which is
        // 270, and by no other.
        const Direction kDirections[] = {0, 90, 180, 270};
        for (int g = 0; g < 4; ++g) {
            for (int flag = 0; flag < 4; ++flag) {
                SCOPED_TRACE(testing::Message()
                             << "gravity " << kDirections[g] << ", flag " << kDirections[flag]);
                // Clears the flag of the round before and whatever the caller had set, so that
                // exactly one flag is in force.
                std::fill(std::begin(R().state.ngDirection), std::end(R().state.ngDirection), 0);
                R().state.ngDirection[flag] = 1;
                HoldDirection(kDirections[g]);
                // Pretends that gravity has already been held for six samples. The tick then takes
                // the "same direction" way and counts 5 up to 6, unless the flag stops it and the
                // reset leaves -1 and 0. A new direction would give count 0 in both cases and hide
                // the difference.
                O().prevGravityDir = kDirections[g];
                O().sameGravityCount = 5;
                Lines lines = Tick();
                bool blocked = kDirections[flag] == blockingFlagOf[g];
                EXPECT_EQ(Traces(lines, u"* Gravity : NG direction"), blocked);
                EXPECT_EQ(O().prevGravityDir, blocked ? -1 : kDirections[g]);
                // A count of 6 is past the hold time, so a tick that is not blocked may turn the
                // panel. Callers therefore check their own rotation counts before they call this.
                EXPECT_EQ(O().sameGravityCount, blocked ? 0u : 6u);
            }
        }
    }
};

// --- the tables ----------------------------------------------------------------------------

TEST(ObserverDecisions, Mirroring) {
    // The four quarter turns move by 180 within the circle. Other values come back unchanged: -1
    // has to stay "no direction", and 360 is not folded to 0.
    const std::pair<Direction, Direction> cases[] = {{0, 180}, {90, 270}, {180, 0},  {270, 90},
                                                     {-1, -1}, {45, 45},  {360, 360}};
    for (auto [direction, mirrored] : cases) {
        EXPECT_EQ(MirrorDirection(direction), mirrored) << direction;
    }
}

TEST_F(RotationObserverTest, ProfileTable) {
    Start();
    struct Case {
        PcProfile profile;
        int allowed;
        int mirrored;
        const char16_t* line;
    };
    // Turning is allowed for the undocked slate, for both tablet modes of a convertible and for
    // the unknown profile; of these only the tablet modes mirror.
    const Case cases[] = {
        {PROFILE_SLATE_UNDOCKED, 1, 0, u"PC Profile : PROFILE_SLATE_UNDOCKED = Enable"},
        {PROFILE_SLATE_DOCKED_LANDSCAPE, 0, 0,
         u"PC Profile : PROFILE_SLATE_DOCKED_LANDSCAPE = Disable"},
        {PROFILE_SLATE_DOCKED_PORTRAIT, 0, 0,
         u"PC Profile : PROFILE_SLATE_DOCKED_PORTRAIT = Disable"},
        {PROFILE_NOTE_UNDOCKED, 0, 0, u"PC Profile : PROFILE_NOTE_UNDOCKED = Disable"},
        {PROFILE_NOTE_DOCKED, 0, 0, u"PC Profile : PROFILE_NOTE_DOCKED = Disable"},
        {PROFILE_CONVERTIBLE_UNDOCKED_NOTE, 0, 0,
         u"PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_NOTE = Disable"},
        {PROFILE_CONVERTIBLE_UNDOCKED_TABLET, 1, 1,
         u"PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_TABLET = Enable"},
        {PROFILE_CONVERTIBLE_DOCKED_NOTE, 0, 0,
         u"PC Profile : PROFILE_CONVERTIBLE_DOCKED_NOTE = Disable"},
        {PROFILE_CONVERTIBLE_DOCKED_TABLET, 1, 1,
         u"PC Profile : PROFILE_CONVERTIBLE_DOCKED_TABLET = Enable"},
        {PROFILE_UNKNOWN, 1, 0, u"PC Profile : PROFILE_UNKNOWN = Enable"},
    };
    for (const Case& c : cases) {
        int mirrored = 0;
        EXPECT_EQ(CheckProfile(R().trace, c.profile, mirrored), c.allowed) << c.profile;
        // With a refused profile the tick ends before it uses a direction, so the mirrored value
        // is left open there.
        if (c.allowed == 1) {
            EXPECT_EQ(mirrored, c.mirrored) << c.profile;
        }
        EXPECT_EQ(Traced(), Lines{c.line}) << c.profile;
    }
}

// --- the worked example --------------------------------------------------------------------

TEST_F(RotationObserverTest, WorkedExampleNormalProfile) {
    Start();
    HoldDirection(90);
    const Lines sample = SampleLines(9, 8, 0, -20, 10);
    EXPECT_EQ(Tick(),
              Join({{T(u"### OnRotationObserveTimer"), T(u"PC Profile : Changed"), kSlateLine},
                    sample,
                    {V(u"- Gravity Direction = ", 90), T(u"* Gravity : New direction"),
                     T(u"* Display : New direction")},
                    InformationLines({0, 90, 90, 0, 0, 1000, 0, 0, 0, -1}),
                    {kBelowThreshold}}));
    // Count 1 times 500 ms is 500 ms, below the threshold of 1000.
    EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), kSlateLine},
                            sample,
                            {V(u"- Gravity Direction = ", 90), T(u"* Gravity : Same direction"),
                             T(u"* Display : Same direction")},
                            InformationLines({0, 90, 90, 1, 500, 1000, 0, 0, 1, -1}),
                            {kBelowThreshold}}));
    EXPECT_EQ(Rotations(), 0u);
    // Count 2 gives 1000 ms. Reaching the threshold is enough; it need not be exceeded, so the
    // turn comes at the third tick and not at the fourth.
    EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), kSlateLine},
                            sample,
                            {V(u"- Gravity Direction = ", 90), T(u"* Gravity : Same direction"),
                             T(u"* Display : Same direction")},
                            InformationLines({0, 90, 90, 2, 1000, 1000, 0, 0, 2, -1}),
                            {T(u"#### Display Rotation Start ###"), V(u"- Rotation Dir : ", 90),
                             T(u"### OnRotationObserveTimer / Normal End")}}));
    EXPECT_EQ(PanelDirection(), 90);
    // Has to stop the test on failure, because the next line reads the first entry of the log.
    ASSERT_EQ(Rotations(), 1u);
    EXPECT_EQ(M().display.ApplyLog()[0].flags, CDisplayMgr::kApplyFlags);
    // The turned panel is a new display direction, so its count restarts at 0 while gravity's goes
    // on to 3. The last value of the block is now the applied 90 instead of -1.
    EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), kSlateLine},
                            sample,
                            {V(u"- Gravity Direction = ", 90), T(u"* Gravity : Same direction"),
                             T(u"* Display : New direction")},
                            InformationLines({0, 90, 90, 3, 1500, 1000, 90, 90, 0, 90}),
                            {T(u"#### Display Rotation Start ###"),
                             T(u"* Gravity direction = Display direction")}}));
    EXPECT_EQ(Rotations(), 1u);
    // One sensor read for each of the four ticks.
    EXPECT_EQ(Sensor().sampleReads, 4);
}

TEST_F(RotationObserverTest, WorkedExampleConvertibleInTabletMode) {
    Start(Machine::Convertible);
    SetTabletMode(true);
    RunMirroredExample(kTabletLine);
}

TEST_F(RotationObserverTest, WorkedExampleConvertibleDockedInTabletMode) {
    Start(Machine::Convertible);
    SetTabletMode(true);
    SetDocked(true);
    RunMirroredExample(kDockedTabletLine);
}

// --- holding ------------------------------------------------------------------------------

TEST_F(RotationObserverTest, CountersStopGrowingAtOneMinute) {
    struct Case {
        int intervalMs;
        std::uint32_t limit;
    };
    // The count grows until count times period reaches 60000 ms. 500 ms gives 120. 700 ms gives
    // 86, because 85 * 700 = 59500 is still short and 86 * 700 = 60200 is not. Periods of a minute
    // or more stop at 1.
    for (const Case c : {Case{500, 120}, Case{700, 86}, Case{60000, 1}, Case{70000, 1}}) {
        SCOPED_TRACE(c.intervalMs);
        Start();
        R().state.observeIntervalMs = c.intervalMs;
        HoldDirection(0); // as the panel: nothing to turn
        // The first tick sees a new direction and counts 0, so tick n leaves n - 1. The limit
        // itself is reached by the first of the further ticks below.
        for (std::uint32_t tick = 1; tick <= c.limit; ++tick) {
            Tick();
            EXPECT_EQ(O().sameGravityCount, tick - 1);
            EXPECT_EQ(O().sameDisplayCount, tick - 1);
        }
        for (int more = 0; more < 5; ++more) {
            Lines lines = Tick();
            EXPECT_EQ(O().sameGravityCount, c.limit);
            EXPECT_EQ(O().sameDisplayCount, c.limit);
            EXPECT_TRUE(Traces(lines, V(u" - Gravity Countinous Time : ",
                                        static_cast<int>(c.intervalMs * c.limit))));
        }
        // Equal directions never ask the display to turn.
        EXPECT_EQ(Rotations(), 0u);
        EXPECT_EQ(M().display.CallCounts().apply, 0);
    }
}

TEST_F(RotationObserverTest, ShortestHoldTurnsAtTheSecondEqualSample) {
    // 0 as well as a missing or negative setting give 10 ms.
    for (int setting : {0, -1, -30}) {
        SCOPED_TRACE(setting);
        Start(Machine::Slate, setting);
        // The threshold of 10 ms is shorter than one period, so the first equal sample after the
        // new one already satisfies it.
        EXPECT_EQ(R().state.gravityTimeThresholdMs, 10);
        // The round before ended with the panel at 270, so it is put back to 0 to make gravity 270
        // ask for a turn again. The rotations are counted after that, and only the observer's own
        // turn is measured.
        TurnPanelByHand(0);
        std::size_t before = Rotations();
        HoldDirection(270);
        EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
        Tick();
        EXPECT_EQ(PanelDirection(), 270);
        EXPECT_EQ(Rotations(), before + 1);
    }
}

TEST_F(RotationObserverTest, NoDirectionRestartsOnlyTheGravityCount) {
    Start();
    HoldDirection(90);
    Tick();
    Tick();
    HoldDirection(-1);
    // The tick ends right after the direction is found missing and never gets to the display. That
    // is why the display keeps its direction 0 and its count 1 below, while gravity goes back to
    // -1 and 0.
    EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), kSlateLine},
                            SampleLines(9, 8, 0, 0, 100),
                            {V(u"- Gravity Direction = ", -1), T(u"* Get Gravity No Direction")}}));
    EXPECT_EQ(O().prevGravityDir, -1);
    EXPECT_EQ(O().sameGravityCount, 0u);
    EXPECT_EQ(O().prevDisplayDir, 0);
    EXPECT_EQ(O().sameDisplayCount, 1u);

    // A failed read counts as no direction.
    Sensor().failingReads = 1;
    // A failed read leaves out the sample lines and then goes the same way as a sample without
    // direction.
    EXPECT_EQ(Tick(), (Lines{T(u"### OnRotationObserveTimer"), kSlateLine, T(u"* Sensor Failed"),
                             V(u"- Gravity Direction = ", -1), T(u"* Get Gravity No Direction")}));
    EXPECT_EQ(O().sameDisplayCount, 1u);

    // Counting starts afresh: the full hold again.
    HoldDirection(90);
    // These two ticks give counts 0 and 1. Had the two ticks before the gap still counted, the
    // panel would have turned here.
    Tick();
    Tick();
    EXPECT_EQ(Rotations(), 0u);
    Tick();
    EXPECT_EQ(PanelDirection(), 90);
}

// --- when the observer does not observe ----------------------------------------------------

TEST_F(RotationObserverTest, PausedInactiveOrNotTheBuiltInPanelAloneResetsEveryTick) {
    // There is no profile line, so this gate comes before the profile check.
    const Lines kNotObserving = {T(u"### OnRotationObserveTimer"),
                                 T(u"Pause/NotCurrent/NotSingleLCD")};
    struct Case {
        const char* name;
        int paused;
        int sessionActive;
        bool extended;
        bool displayAsked;
    };
    // Only the second monitor needs a display query to be noticed; pause and an inactive session
    // are decided from the state before the display is asked.
    const Case cases[] = {
        {"paused", 1, 1, false, false},
        {"session inactive", 0, 0, false, false},
        {"second monitor", 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        HoldDirection(90);
        Tick();
        Tick();
        // Makes sure there is a count to lose, otherwise the reset checked below would prove
        // nothing.
        ASSERT_EQ(O().sameGravityCount, 1u);
        R().state.paused = c.paused;
        R().state.sessionActive = c.sessionActive;
        if (c.extended) {
            M().display.ShowExtended();
        }
        // Both call counts are taken after the two observing ticks, so only what the four idle
        // ticks do is compared.
        int reads = Sensor().sampleReads;
        int queries = M().display.CallCounts().query;
        for (int tick = 0; tick < 4; ++tick) {
            EXPECT_EQ(Tick(), kNotObserving);
            EXPECT_EQ(O().prevGravityDir, -1);
            EXPECT_EQ(O().sameGravityCount, 0u);
            EXPECT_EQ(O().prevDisplayDir, -1);
        }
        EXPECT_EQ(Sensor().sampleReads, reads) << "the sensor is not read";
        EXPECT_EQ(M().display.CallCounts().query > queries, c.displayAsked);
        EXPECT_EQ(Rotations(), 0u);
        // The reset clears the directions and counts but not the profile, so no "Changed" line
        // follows when observing resumes.
        EXPECT_EQ(O().lastProfile, PROFILE_SLATE_UNDOCKED);
    }
}

TEST_F(RotationObserverTest, RefusingProfileKeepsTheInitialStateUntilTabletMode) {
    Start(Machine::Convertible);
    SetDocked(true);
    HoldDirection(90);
    const std::u16string kDockedNote = u"PC Profile : PROFILE_CONVERTIBLE_DOCKED_NOTE = Disable";
    EXPECT_EQ(Tick(),
              (Lines{T(u"### OnRotationObserveTimer"), T(u"PC Profile : Changed"), kDockedNote}));
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(Tick(), (Lines{T(u"### OnRotationObserveTimer"), kDockedNote}));
    }
    // The profile is checked before the sensor, so a refusing one costs no sample read.
    EXPECT_EQ(Sensor().sampleReads, 0);
    EXPECT_EQ(O().prevGravityDir, -1);
    EXPECT_EQ(O().prevDisplayDir, -1);
    EXPECT_EQ(O().lastProfile, PROFILE_CONVERTIBLE_DOCKED_NOTE);

    // Switched to tablet mode: a new profile, observed from a reset, with the full hold.
    SetTabletMode(true);
    Lines first = Tick();
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[1], u"PC Profile : Changed");
    EXPECT_EQ(first[2], kDockedTabletLine);
    Tick();
    EXPECT_EQ(Rotations(), 0u);
    Tick();
    // Docked tablet mode is mirrored: gravity 90 turns the panel to 270, at the third tick after
    // the switch.
    EXPECT_EQ(PanelDirection(), 270);
}

TEST_F(RotationObserverTest, UnknownMachineStartsInItsOwnProfile) {
    Start(Machine::Unknown);
    HoldDirection(90);
    Lines lines = Tick();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"### OnRotationObserveTimer");
    // The observation starts out with this profile, so the first tick finds it unchanged. On the
    // slate the first tick does trace "Changed".
    EXPECT_EQ(lines[1], u"PC Profile : PROFILE_UNKNOWN = Enable") << "no change to report";
    EXPECT_TRUE(Traces(lines, V(u"- Gravity Direction = ", 90)));
}

// --- forbidden directions ------------------------------------------------------------------

TEST_F(RotationObserverTest, ForbiddenDirectionsNormalProfile) {
    Start();
    // Gravity 180 with its flag set: reset at every tick, never turned there.
    R().state.ngDirection[2] = 1;
    HoldDirection(180);
    for (int tick = 0; tick < 5; ++tick) {
        Lines lines = Tick();
        ASSERT_GE(lines.size(), 2u);
        // The flag is tested right after the direction is known, before it is compared with the
        // previous one, so these two lines end the trace.
        EXPECT_EQ(lines[lines.size() - 2], V(u"- Gravity Direction = ", 180));
        EXPECT_EQ(lines.back(), u"* Gravity : NG direction");
        EXPECT_EQ(O().prevGravityDir, -1);
    }
    EXPECT_EQ(Rotations(), 0u);

    // Without mirroring, the direction gravity gives is the one the display would take, so each
    // direction is blocked by its own flag.
    const Direction flagOf[4] = {0, 90, 180, 270};
    ExpectForbiddenDirections(flagOf);
}

TEST_F(RotationObserverTest, ForbiddenDirectionsMirroredProfile) {
    Start(Machine::Convertible);
    SetTabletMode(true);
    // The flag of 180 blocks gravity 0, which would turn the display to 180.
    R().state.ngDirection[2] = 1;
    HoldDirection(0);
    for (int tick = 0; tick < 5; ++tick) {
        Lines lines = Tick();
        EXPECT_EQ(lines.back(), u"* Gravity : NG direction");
    }
    EXPECT_EQ(Rotations(), 0u);
    // Gravity 180 turns the display to 0, which is allowed.
    TurnPanelByHand(90);
    // The panel was moved to 90 first because at 0 it is seen as 180 in the gravity frame. That
    // would already agree with gravity 180, and no turn would follow.
    HoldDirection(180);
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
    }
    EXPECT_EQ(PanelDirection(), 0);
    EXPECT_EQ(Rotations(), 1u);

    // With mirroring the flag refers to where the display would end up: gravity 0 is blocked by
    // the flag of 180, gravity 90 by that of 270, and so on.
    const Direction flagOf[4] = {180, 270, 0, 90};
    ExpectForbiddenDirections(flagOf);
}

// --- auto-pause ----------------------------------------------------------------------------

TEST_F(RotationObserverTest, AutoPauseEntersWhenTheDisplayWasTurnedByHandAndReleasesOnAgreement) {
    Start();
    R().state.autoPauseEnabled = 1;
    const std::u16string kEnable = u"# Auto Pause = Enable";
    const std::u16string kStart = u"#### Display Rotation Start ###";
    HoldDirection(90);
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
    EXPECT_EQ(Decision(Tick()), (Lines{kEnable, kStart, V(u"- Rotation Dir : ", 90),
                                       T(u"### OnRotationObserveTimer / Normal End")}));
    EXPECT_EQ(Decision(Tick()),
              (Lines{kEnable, kStart, T(u"* Gravity direction = Display direction")}));

    // The user sets the display back to 0 by hand while the PC still gives 90.
    TurnPanelByHand(0);
    // Gravity has been held for 4 * 500 = 2000 ms and the display shows 0, not the 90 last
    // applied, so the pause begins. The display's own count is 0 here: a turn by hand need not be
    // held to be noticed.
    EXPECT_EQ(Tick(), Join({{T(u"### OnRotationObserveTimer"), kSlateLine},
                            SampleLines(9, 8, 0, -20, 10),
                            {V(u"- Gravity Direction = ", 90), T(u"* Gravity : Same direction"),
                             T(u"* Display : New direction")},
                            InformationLines({0, 90, 90, 4, 2000, 1000, 0, 0, 0, 90}),
                            {kEnable, T(u"# Auto Pause = Enter")}}));
    EXPECT_EQ(O().autoPaused, 1);

    // No rotation, whatever the PC does, until gravity and display agree for the hold time.
    for (Direction direction : {90, 180, 270}) {
        HoldDirection(direction);
        // Four ticks outlast the hold time of three, so without the pause each of these directions
        // would be due for a turn or an agreement.
        for (int tick = 0; tick < 4; ++tick) {
            Lines lines = Tick();
            EXPECT_TRUE(Traces(lines, u" - Auto Pause State : Pause"));
        }
    }
    EXPECT_EQ(Rotations(), 1u);
    EXPECT_EQ(PanelDirection(), 0);

    HoldDirection(0);
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
    // Gravity 0 and panel 0 have now agreed for 1000 ms. The information block is written before
    // the decision, so it still reports the pause in the tick that releases it.
    Lines release = Tick();
    EXPECT_TRUE(Traces(release, u" - Auto Pause State : Pause"));
    EXPECT_EQ(Decision(release), (Lines{kEnable, T(u"# Auto Pause = Release")}));
    EXPECT_EQ(O().autoPaused, 0);
    // The release forgets the applied direction. With nothing to compare against, the display's 0
    // does not count as a turn by hand, and the later turn to 270 is not taken for the start of a
    // new pause.
    EXPECT_EQ(O().lastAppliedDir, -1);
    EXPECT_EQ(Decision(Tick()),
              (Lines{kEnable, kStart, T(u"* Gravity direction = Display direction")}));

    // From then on rotation works normally.
    HoldDirection(270);
    Tick();
    Tick();
    EXPECT_EQ(Decision(Tick()), (Lines{kEnable, kStart, V(u"- Rotation Dir : ", 270),
                                       T(u"### OnRotationObserveTimer / Normal End")}));
    EXPECT_EQ(PanelDirection(), 270);
    EXPECT_EQ(Rotations(), 2u);
}

TEST_F(RotationObserverTest, AutoPauseKeptWhileSwitchedOffUntilAReset) {
    Start();
    R().state.autoPauseEnabled = 1;
    HoldDirection(90);
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
    }
    TurnPanelByHand(0);
    Tick();
    ASSERT_EQ(O().autoPaused, 1);

    // Switched off: the step is skipped, the display turns, the state still reports the pause.
    R().state.autoPauseEnabled = 0;
    // Gravity 90 has been held since the start of the test, so the hold time is long over and the
    // first tick without the auto-pause step turns the panel at once.
    Lines lines = Tick();
    EXPECT_TRUE(Traces(lines, u" - Auto Pause State : Pause"));
    EXPECT_EQ(PanelDirection(), 90);
    EXPECT_EQ(O().autoPaused, 1);
    ResetObservation(E()); // as the shell does after a resume
    EXPECT_EQ(O().autoPaused, 0);
    EXPECT_EQ(O().lastProfile, PROFILE_SLATE_UNDOCKED) << "a reset keeps the profile";
    Lines next = Tick();
    ASSERT_GE(next.size(), 2u);
    EXPECT_EQ(next[1], kSlateLine) << "no profile change after a reset";
}

// --- failures of the display ---------------------------------------------------------------

// The single-panel test and the rotation come from one query of the tick: a driver that goes
// away after it fails the next tick's test, which resets the hold.
TEST_F(RotationObserverTest, DriverGoneAfterTheTicksQueryResetsAtTheNextTick) {
    Start();
    HoldDirection(90);
    Tick(); // 90 new
    // One more query succeeds and the ones after it fail. If the tick asked a second time for the
    // rotation, it would trace the failure that the next lines exclude.
    M().display.queriesUntilFailure = 1;
    Lines lines = Tick();
    EXPECT_FALSE(Traces(lines, T(u"* Get Display Dir Failed")));
    EXPECT_TRUE(Traces(lines, T(u"* Information :")));
    EXPECT_EQ(O().sameGravityCount, 1u);
    EXPECT_EQ(O().prevDisplayDir, 0);
    lines = Tick();
    ASSERT_FALSE(lines.empty());
    // The failed query makes the single-panel test fail, so the tick is treated like one with a
    // second monitor: everything observed is reset and nothing is turned.
    EXPECT_TRUE(Traces(lines, T(u"Pause/NotCurrent/NotSingleLCD")));
    EXPECT_EQ(O().prevGravityDir, -1);
    EXPECT_EQ(O().sameGravityCount, 0u);
    EXPECT_EQ(O().prevDisplayDir, -1);
    EXPECT_EQ(Rotations(), 0u);
    // Ends the failures. The hold begins again with counts 0 and 1, and the third tick turns the
    // panel.
    M().display.queriesUntilFailure = -1;
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold}) << "a new direction after the reset";
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
    Tick();
    EXPECT_EQ(PanelDirection(), 90);
}

TEST_F(RotationObserverTest, RefusedRotationResetsAndWaitsTheFullHoldAgain) {
    Start();
    HoldDirection(180);
    M().display.applyResult = 31; // ERROR_GEN_FAILURE
    Tick();
    Tick();
    // The hold is complete and the turn is tried, but the display refuses it. The reset that
    // follows stops the observer from asking again at every tick while the driver keeps refusing.
    EXPECT_EQ(Decision(Tick()),
              (Lines{T(u"#### Display Rotation Start ###"), V(u"- Rotation Dir : ", 180),
                     T(u"* Change Display Dir Failed")}));
    // The refused 180 is not remembered as applied, so the unchanged panel cannot later be
    // mistaken for one turned by hand.
    EXPECT_EQ(O().lastAppliedDir, -1);
    EXPECT_EQ(O().prevGravityDir, -1);
    M().display.applyResult = win::ERROR_SUCCESS;
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
    EXPECT_EQ(Decision(Tick()), Lines{kBelowThreshold});
    Tick();
    EXPECT_EQ(PanelDirection(), 180);
}

} // namespace
