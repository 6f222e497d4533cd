// Ask before turning: the [Offer] keys, and the offer in place of the turn on the simulated
// tablet, tick by tick.
#include "engine_rig.h"

#include "engine/TurnOffer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine_test::EngineTest;
using engine_test::Lines;
using engine_test::Machine;
using engine_test::T;
using engine_test::V;

// The shell's button as the engine sees it: every show and hide, in order.
struct RecordingButton : OfferSwitch {
    // Directions are written as plain degrees, so an offer from 0 to 90 is recorded as "show
    // 0->90". The tests compare these strings whole.
    void ShowOffer(Direction from, Direction to) override {
        events.push_back("show " + std::to_string(from) + "->" + std::to_string(to));
    }
    void HideOffer() override { events.push_back("hide"); }
    // Hands over the events and empties the list, so each check sees only what happened since the
    // last Take.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class TurnOfferTest : public EngineTest {
protected:
    // The option on: offers after 500 ms, turns would come after 1000 ms.
    void StartAsking(Machine machine = Machine::Slate) {
        // Start has to come first: it builds a new Rig, and with it the state and the engine that
        // the lines below change.
        Start(machine);
        R().state.askBeforeTurn = 1;
        R().state.offerSeconds = kDefaultOfferSeconds;
        R().state.offerHoldMs = 500;
        // The engine keeps only a pointer to the fixture's button. TearDown destroys the Rig
        // before the fixture's members go, so the button outlives it.
        E().offerButton = &button_;
    }
    // Each tick stands for one 500 ms observing period, so two ticks on a new direction reach the
    // 500 ms offer hold.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            Tick();
        }
    }
    // A tap on the button; its trace lines are dropped.
    bool Tap() {
        bool taken = TakeOffer(E());
        // Tick expects its own "Enter" line first, so lines left over from a tap would fail the
        // next tick.
        Traced();
        return taken;
    }
    // Ends the offer by calling the time-out directly. Ticks alone don't bring it about here,
    // however many are run.
    void TimeOut() {
        OfferTimedOut(E());
        Traced();
    }
    // Runs a tick as well as looking at its trace, so every call moves the hold on by 500 ms. The
    // line must match whole.
    bool TickTraces(std::u16string_view line) {
        Lines lines = Tick();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    RecordingButton button_;
};

TEST_F(TurnOfferTest, SettingIniKeysWithTheirRangesAndDefaults) {
    struct Case {
        const char* lines;
        int ask, seconds, holdMs;
        Lines traced;
    };
    auto on = [](int seconds, int holdMs) {
        return Lines{V(u"INI::Offer Ask Before Turn =", 1), V(u"INI::Offer Seconds =", seconds),
                     V(u"INI::Offer Hold =", holdMs)};
    };
    auto with = [](Lines first, const Lines& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // With the option off, or at 2, the other keys are neither taken over nor traced, and all
    // three values stay 0. With it on, seconds run from 2 to 30 and the hold from 0 to 10000. A
    // value outside is traced as refused and replaced by its default, 5 or 500. Text such as
    // "soon" is refused as 0.
    const Case cases[] = {
        {"", 0, 0, 0, {}},
        {"[Offer]\r\nAskBeforeTurn=0\r\nOfferSeconds=9\r\n", 0, 0, 0, {}},
        {"[Offer]\r\nAskBeforeTurn=2\r\n", 0, 0, 0, {}},
        {"[Offer]\r\nAskBeforeTurn=1\r\n", 1, 5, 500, on(5, 500)},
        {"[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=2\r\nOfferHold=0\r\n", 1, 2, 0, on(2, 0)},
        {"[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=30\r\nOfferHold=10000\r\n", 1, 30, 10000,
         on(30, 10000)},
        {"[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=1\r\nOfferHold=10001\r\n", 1, 5, 500,
         with({V(u"INI::Offer Seconds Refused =", 1), V(u"INI::Offer Hold Refused =", 10001)},
              on(5, 500))},
        {"[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=31\r\nOfferHold=-5\r\n", 1, 5, 500,
         with({V(u"INI::Offer Seconds Refused =", 31), V(u"INI::Offer Hold Refused =", -5)},
              on(5, 500))},
        {"[Offer]\r\nAskBeforeTurn=1\r\nOfferSeconds=soon\r\n", 1, 5, 500,
         with({V(u"INI::Offer Seconds Refused =", 0)}, on(5, 500))},
    };
    for (const Case& c : cases) {
        WriteSettingIni("", std::string("VarexMode=0\r\n") + c.lines);
        // A fresh Rig per case keeps values of the case before from showing through, and the trace
        // starts empty.
        Start();
        LoadOfferSettings(R().state, R().trace, R().settings);
        EXPECT_EQ(R().state.askBeforeTurn, c.ask) << c.lines;
        EXPECT_EQ(R().state.offerSeconds, c.seconds) << c.lines;
        EXPECT_EQ(R().state.offerHoldMs, c.holdMs) << c.lines;
        EXPECT_EQ(Traced(), c.traced) << c.lines;
    }
}

TEST_F(TurnOfferTest, OffersAfterItsOwnHoldAndNeverTurnsUntilTapped) {
    StartAsking();
    HoldDirection(90);
    // The first tick only notices the new direction, with 0 ms held. The second reaches 500 ms.
    EXPECT_TRUE(TickTraces(u"* Gravity Countinous Time < Offer Hold"));
    EXPECT_TRUE(button_.Take().empty());
    EXPECT_TRUE(TickTraces(V(u"#### Turn Offered : Rotation Dir :", 90))) << "held 500 ms";
    EXPECT_EQ(button_.Take(), (Events{"show 0->90"}));
    Ticks(10); // well past the turn's own hold
    EXPECT_TRUE(button_.Take().empty()) << "offered once";
    EXPECT_EQ(Rotations(), 0u);

    EXPECT_TRUE(Tap());
    EXPECT_EQ(PanelDirection(), 90);
    EXPECT_EQ(button_.Take(), (Events{"hide"}));
    EXPECT_EQ(O().lastAppliedDir, 90);
    EXPECT_FALSE(Tap()) << "a second tap turns nothing";
    EXPECT_TRUE(TickTraces(u"* Gravity direction = Display direction"));
    EXPECT_EQ(Rotations(), 1u);
}

TEST_F(TurnOfferTest, TheSameDirectionIsOfferedAgainOnlyAfterTheTabletLeftIt) {
    StartAsking();
    HoldDirection(180);
    Ticks(2);
    EXPECT_EQ(button_.Take(), (Events{"show 0->180"}));
    TimeOut();
    EXPECT_EQ(button_.Take(), (Events{"hide"}));
    EXPECT_FALSE(Tap()) << "a tap after the time-out comes too late";
    // Ten seconds in the same position bring no new offer, as a timed-out direction counts as
    // already offered.
    Ticks(20);
    EXPECT_TRUE(button_.Take().empty());

    HoldDirection(-1); // stood upright on no side: the direction is left
    Tick();
    HoldDirection(180);
    Ticks(2);
    EXPECT_EQ(button_.Take(), (Events{"show 0->180"}));
    EXPECT_EQ(Rotations(), 0u);
}

TEST_F(TurnOfferTest, WithdrawnWhenTheGravityLeavesOrTheObservationResets) {
    StartAsking();
    HoldDirection(90);
    Ticks(2);
    HoldDirection(270); // turned on to the other side
    // This tick withdraws the old offer and starts the hold for 270. The next one reaches 500 ms
    // and offers it.
    EXPECT_TRUE(TickTraces(u"* Turn Offer Withdrawn : Direction left"));
    Tick();
    EXPECT_EQ(button_.Take(), (Events{"show 0->90", "hide", "show 0->270"}));

    R().state.paused = 1;
    Tick();
    EXPECT_EQ(button_.Take(), (Events{"hide"}));
    R().state.paused = 0;
    // Gravity never left 270, so only the reset by the pause lets the same direction be offered
    // again.
    Ticks(2);
    EXPECT_EQ(button_.Take(), (Events{"show 0->270"})) << "left by the reset";

    TurnPanelByHand(270); // the owner turned it by other means: nothing left to offer
    Tick();
    EXPECT_EQ(button_.Take(), (Events{"hide"}));
    EXPECT_FALSE(Tap());
}

TEST_F(TurnOfferTest, MirroredProfileOffersTheScreensRotations) {
    StartAsking(Machine::Convertible);
    SetTabletMode(true);
    HoldDirection(90); // in tablet mode the screen turns to the mirror, 270
    Ticks(3);
    EXPECT_EQ(button_.Take(), (Events{"show 0->270"}));
    EXPECT_TRUE(Tap());
    EXPECT_EQ(PanelDirection(), 270);
    // The panel stands at 270, but the engine remembers the unmirrored 90.
    EXPECT_EQ(O().lastAppliedDir, 90) << "in the gravity frame";
}

TEST_F(TurnOfferTest, ATapWhilePausedOrARefusedTurnLeavesTheDisplay) {
    StartAsking();
    HoldDirection(90);
    Ticks(2);
    R().state.paused = 1;
    // No tick has run since the pause was set, so the tap itself has to notice it.
    EXPECT_FALSE(Tap());
    EXPECT_EQ(Rotations(), 0u);

    R().state.paused = 0;
    HoldDirection(-1);
    Tick();
    HoldDirection(90);
    Ticks(2);
    M().display.applyResult = 31; // ERROR_GEN_FAILURE
    // Drops the earlier events, so that the "hide" checked below is the one from the refused tap.
    button_.Take();
    EXPECT_FALSE(Tap());
    EXPECT_EQ(PanelDirection(), 0);
    M().display.applyResult = win::ERROR_SUCCESS;
    // Unlike after a time-out, gravity need not leave 90 first: two ticks of hold are enough.
    Ticks(2);
    EXPECT_EQ(button_.Take(), (Events{"hide", "show 0->90"})) << "offered afresh after the refusal";
}

TEST_F(TurnOfferTest, AutoPauseStillHoldsAfterATurnByHand) {
    StartAsking();
    R().state.autoPauseEnabled = 1;
    HoldDirection(90);
    Ticks(2);
    ASSERT_TRUE(Tap());
    // The tap applied 90, so a panel back at 0 no longer matches the last applied direction, which
    // triggers the auto-pause.
    TurnPanelByHand(0);
    Lines lines = Tick();
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"# Auto Pause = Enter"), lines.end());
    button_.Take();
    // Gravity still says 90 against a panel at 0, so without the auto-pause these 2000 ms would
    // bring an offer.
    Ticks(4);
    EXPECT_TRUE(button_.Take().empty()) << "auto-paused: no offer";
}

} // namespace
