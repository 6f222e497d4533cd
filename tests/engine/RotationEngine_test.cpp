// The observing tick as the main window runs it, and what it costs: one display configuration
// query shared by every step that asks, into lists kept across ticks, and the profile kept until
// the registry reports a change. A tick allocates nothing once the lists have grown to the
// configuration, turning or not.
#include "alloc_counter.h"
#include "engine_rig.h"

#include "engine/GainControl.h"

namespace {

using engine_test::EngineTest;
using engine_test::Lines;

class TickHeapTest : public EngineTest {
protected:
    struct Cost {
        std::size_t allocations = 0;
        int queries = 0;
    };
    Cost CountTick() {
        int queries = M().display.CallCounts().query;
        Cost cost;
        {
            harness::CountAllocations counter;
            ObservingTick(E());
            cost.allocations = counter.Count();
        }
        cost.queries = M().display.CallCounts().query - queries;
        Traced();
        return cost;
    }
    void ExpectTicks(int ticks, int queriesPerTick) {
        for (int tick = 0; tick < ticks; ++tick) {
            Cost cost = CountTick();
            EXPECT_EQ(cost.queries, queriesPerTick);
            EXPECT_EQ(cost.allocations, 0u);
        }
    }
};

TEST_F(TickHeapTest, OneQueryATickAndNoAllocation) {
    for (bool traceOn : {true, false}) {
        SCOPED_TRACE(traceOn ? "trace on" : "trace off");
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, u"DebugLevel",
                              traceOn ? 1 : 0);
        Start();
        TurnPanelByHand(0);
        HoldDirection(0);
        ObservingTick(E()); // the first query sizes the kept lists
        Traced();
        ExpectTicks(3, 1); // steady: IsSingleLCD and GetRotation share one query
        HoldDirection(90);
        ExpectTicks(2, 1); // holding
        std::size_t rotations = Rotations();
        ExpectTicks(1, 1); // and SetRotation turns what was queried
        EXPECT_EQ(Rotations(), rotations + 1);
        ExpectTicks(2, 1);

        R().state.paused = 1;
        ExpectTicks(2, 0); // the display is not even asked
        R().state.paused = 0;
        M().display.ShowExtended();
        Cost grown = CountTick(); // two paths: the kept lists grow once
        EXPECT_EQ(grown.queries, 1);
        EXPECT_LE(grown.allocations, 2u);
        ExpectTicks(2, 1);
        M().display.ShowInternalOnly();
        ExpectTicks(2, 1); // smaller again: the storage is kept
    }
}

TEST_F(TickHeapTest, GainStepSharesTheTicksQuery) {
    WriteSettingIni("", "EnableGainControl=1\r\n");
    Start();
    LoadGainControlSettings(E());
    ASSERT_EQ(R().state.gainControlEnabled, 1);
    R().tray.changes.reserve(8); // the shell's side is not the engine's cost
    HoldDirection(0);            // standing: high, and a change of the tray image at the first step
    ObservingTick(E());
    Traced();
    ExpectTicks(2, 1);
    EXPECT_EQ(R().tray.changes, std::vector<int>{1});
    Hold(10, 0, 20); // lying flat, tipped towards 0 as the display is: low
    ExpectTicks(2, 1);
    EXPECT_EQ(R().tray.changes, (std::vector<int>{1, 0}));
    Ec().switchStatus = 0x200; // in the cradle: the gain step does not ask the display
    ExpectTicks(2, 1);
    R().state.paused = 1; // the observer asks nothing; the gain step asks for itself
    Ec().switchStatus = 0;
    ExpectTicks(2, 1);
    EXPECT_EQ(Ec().gainsSet.size(), 9u);
    EXPECT_EQ(Sensor().sampleReads, 9);
}

// After a turn the gain step must see the new rotation: what was queried before the turn is
// not shared with it.
TEST_F(TickHeapTest, TheGainStepAsksAgainAfterATurn) {
    WriteSettingIni("", "EnableGainControl=1\r\n");
    Start();
    LoadGainControlSettings(E());
    ASSERT_EQ(R().state.gainControlEnabled, 1);
    TurnPanelByHand(0);
    HoldDirection(180);
    std::size_t rotations = Rotations();
    int turnQueries = 0;
    for (int tick = 0; tick < 3 && Rotations() == rotations; ++tick) {
        turnQueries = CountTick().queries;
    }
    ASSERT_EQ(Rotations(), rotations + 1);
    EXPECT_EQ(PanelDirection(), 180);
    EXPECT_EQ(turnQueries, 2);
    EXPECT_EQ(Ec().gainsSet.back(), kGainLow) << "secondary landscape after the turn: low";
}

} // namespace
