// The observing tick as the main window runs it, and what it costs on the heap: nothing but the
// two arrays (paths and modes) of each display configuration query.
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
            EXPECT_EQ(cost.allocations, 2u * static_cast<std::size_t>(queriesPerTick));
        }
    }
};

TEST_F(TickHeapTest, OnlyTheDisplayQueriesAllocate) {
    for (bool traceOn : {true, false}) {
        SCOPED_TRACE(traceOn ? "trace on" : "trace off");
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, u"DebugLevel",
                              traceOn ? 1 : 0);
        Start();
        TurnPanelByHand(0);
        HoldDirection(0);
        ExpectTicks(3, 2); // steady: IsSingleLCD and GetRotation
        HoldDirection(90);
        ExpectTicks(2, 2); // holding
        std::size_t rotations = Rotations();
        ExpectTicks(1, 3); // and SetRotation
        EXPECT_EQ(Rotations(), rotations + 1);
        ExpectTicks(2, 2);

        R().state.paused = 1;
        ExpectTicks(2, 0); // the display is not even asked
        R().state.paused = 0;
        M().display.ShowExtended();
        ExpectTicks(2, 1);
        M().display.ShowInternalOnly();
    }
}

TEST_F(TickHeapTest, GainStepAddsOnlyItsDisplayQuery) {
    WriteSettingIni("", "EnableGainControl=1\r\n");
    Start();
    LoadGainControlSettings(E());
    ASSERT_EQ(R().state.gainControlEnabled, 1);
    R().tray.changes.reserve(8); // the shell's side is not the engine's cost
    HoldDirection(0);            // standing: high, and a change of the tray image at the first step
    ExpectTicks(3, 3);
    EXPECT_EQ(R().tray.changes, std::vector<int>{1});
    Hold(10, 0, 20); // lying flat, tipped towards 0 as the display is: low
    ExpectTicks(2, 3);
    EXPECT_EQ(R().tray.changes, (std::vector<int>{1, 0}));
    Ec().switchStatus = 0x200; // in the cradle: the gain step does not ask the display
    ExpectTicks(2, 2);
    R().state.paused = 1; // the observer asks nothing; the gain step reads its own sample
    Ec().switchStatus = 0;
    ExpectTicks(2, 1);
    EXPECT_EQ(Ec().gainsSet.size(), 9u);
    EXPECT_EQ(Sensor().sampleReads, 9);
}

} // namespace
