/*
 * Drives CDisplayMgr against a simulated machine instead of a real desktop: first the binding to
 * User32, then the static decision functions on hand-made lists, then the rotation and panel
 * queries on simulated monitors. Tests arrange monitors or inject faults through SimDisplay(),
 * call the manager, and compare its answer with the simulator's call counts and apply log. A
 * machine declared inside a loop takes over as the current one, which gives that round fresh
 * counters and monitors. The manager answers 0 to everything until Initialize() has returned 1, so
 * the tests on displays bind first.
 */
#include "harness.h"

#include "devices/CDisplayMgr.h"
#include "platform/sim/machine.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using win::DISPLAYCONFIG_MODE_INFO;
using win::DISPLAYCONFIG_PATH_INFO;
using win::DISPLAYCONFIG_ROTATION;
using win::UINT32;

// As 0xFFFFFFFF this lies past the end of any mode list, so it has to be turned down like an index
// out of range.
constexpr UINT32 kNoMode = win::DISPLAYCONFIG_PATH_MODE_IDX_INVALID;
constexpr auto kInternal = win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
constexpr auto kHdmi = win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI;

sim::Display& SimDisplay() {
    return sim::Machine::Current().display;
}

// Counts the loads still held, not those ever made, so 0 after a failed Initialize() or a
// destroyed manager means the reference was given back.
int User32Loads() {
    return sim::Machine::Current().modules.LoadCount(SimDisplay().User32Path());
}

class DisplayMgrTest : public harness::PlatformTest {
protected:
    // A manager bound on the current machine.
    void Bind() { ASSERT_EQ(display_.Initialize(), 1); }

    // Starts unbound; a test that expects an answer from the platform has to call Bind() first.
    CDisplayMgr display_;
};

// --- binding -------------------------------------------------------------------------------

TEST_F(DisplayMgrTest, VersionTestComparesMajorAndMinorEachByItself) {
    struct Case {
        win::DWORD major;
        win::DWORD minor;
        int result;
    };
    // The two numbers are checked separately: major has to be at least 6 and minor at least 1. So
    // 5.2 fails on its major, while 6.0 and 10.0 fail on their minor.
    const Case cases[] = {
        {6, 1, 1}, {6, 2, 1}, {6, 3, 1}, {7, 1, 1},  // Windows 7, 8, 8.1; a later 7.1
        {6, 0, 0}, {5, 1, 0}, {5, 2, 0}, {10, 0, 0}, // Vista, XP, Server 2003; 10.0 has minor 0
        {0, 0, 0},                                   // what a failed GetVersionExW leaves
    };
    for (const Case& c : cases) {
        // Declared before the manager so that it is destroyed after it: the manager's destructor
        // still needs the machine to release User32.
        sim::Machine machine;
        machine.version.major = c.major;
        machine.version.minor = c.minor;
        CDisplayMgr display;
        std::string label = std::to_string(c.major) + "." + std::to_string(c.minor);
        EXPECT_EQ(display.Initialize(), c.result) << label;
        // The expected result doubles as the expected load count: a bound manager holds one
        // reference, a refused one holds none.
        EXPECT_EQ(User32Loads(), c.result) << label;
        // A refused version does not even look for the library.
        EXPECT_EQ(machine.modules.LoadLog().empty(), c.result == 0) << label;
    }
}

TEST_F(DisplayMgrTest, MissingEntryPointFailsAndReleasesUser32) {
    for (const char* name : {"GetDisplayConfigBufferSizes", "QueryDisplayConfig",
                             "SetDisplayConfig", "DisplayConfigGetDeviceInfo"}) {
        sim::Machine machine;
        machine.modules.RemoveExport(machine.display.User32Path(), name);
        CDisplayMgr display;
        EXPECT_EQ(display.Initialize(), 0) << name;
        // One logged load shows that binding got as far as the entry points, unlike a refused
        // version, which logs none. The load count of 0 below then shows that the library was
        // released again.
        ASSERT_EQ(machine.modules.LoadLog().size(), 1u) << name;
        // The system's own, by its full path: never a User32.dll of the current folder or PATH.
        EXPECT_EQ(machine.modules.LoadLog()[0], u"C:\\Windows\\system32\\User32.dll");
        EXPECT_EQ(User32Loads(), 0) << name;
        EXPECT_EQ(display.IsSingleLCD(), 0) << name;
        // Three of the four functions could still be resolved here, yet a half-bound manager must
        // not call them.
        EXPECT_EQ(machine.display.CallCounts().bufferSizes, 0) << name;
    }
}

TEST_F(DisplayMgrTest, NoUser32NoBinding) {
    sim::Machine::Current().modules.Unregister(SimDisplay().User32Path());
    EXPECT_EQ(display_.Initialize(), 0);
}

TEST_F(DisplayMgrTest, UnboundManagerAnswersWithoutAskingThePlatform) {
    auto expectRefusals = [](CDisplayMgr& display) {
        // Starting from a valid direction shows that GetRotation writes -1 even when it refuses; a
        // caller never keeps its old value.
        Direction direction = 90;
        EXPECT_EQ(display.IsSingleLCD(), 0);
        EXPECT_EQ(display.GetRotation(direction), 0);
        EXPECT_EQ(direction, -1);
        EXPECT_EQ(display.SetRotation(180), 0);
    };
    expectRefusals(display_); // never initialised

    // The simulated version passes by default, as Bind() relies on; minor 0 is enough to have it
    // refused.
    sim::Machine::Current().version.minor = 0;
    CDisplayMgr refused;
    EXPECT_EQ(refused.Initialize(), 0);
    expectRefusals(refused);

    const auto& calls = SimDisplay().CallCounts();
    // Both managers ran on the same machine, so the sum covers the one never initialised and the
    // one refused.
    EXPECT_EQ(calls.bufferSizes + calls.query + calls.apply + calls.deviceInfo, 0);
    EXPECT_EQ(SimDisplay().monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_IDENTITY);
}

TEST_F(DisplayMgrTest, User32IsHeldOnceAndReleasedByTheDestructor) {
    {
        CDisplayMgr display;
        EXPECT_EQ(display.Initialize(), 1);
        // The second call has to notice the existing binding. Loading again would raise the count
        // to 2, and a single release in the destructor would then leave User32 held.
        EXPECT_EQ(display.Initialize(), 1);
        EXPECT_EQ(User32Loads(), 1);
    }
    EXPECT_EQ(User32Loads(), 0);
}

// --- the decisions over hand-made lists ----------------------------------------------------

DISPLAYCONFIG_PATH_INFO Path(bool active, win::DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology,
                             UINT32 sourceModeIdx) {
    // Fields not set below stay zero. The source index refers to the mode list that the test
    // passes along with the path; the target index is invalid because those lists hold source
    // modes only.
    DISPLAYCONFIG_PATH_INFO path{};
    path.flags = active ? win::DISPLAYCONFIG_PATH_ACTIVE : 0;
    path.sourceInfo.modeInfoIdx = sourceModeIdx;
    path.targetInfo.modeInfoIdx = kNoMode;
    path.targetInfo.outputTechnology = technology;
    path.targetInfo.rotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
    return path;
}

DISPLAYCONFIG_MODE_INFO Source(win::LONG x, win::LONG y) {
    DISPLAYCONFIG_MODE_INFO mode{};
    mode.infoType = win::DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
    // The size gives the positions in the table their meaning: (1280, 0) is directly right of a
    // panel at the origin and (0, 800) directly below it.
    mode.sourceMode.width = 1280;
    mode.sourceMode.height = 800;
    mode.sourceMode.position = {x, y};
    return mode;
}

TEST(DisplayDecisions, SingleBuiltInPanel) {
    struct Case {
        const char* name;
        std::vector<DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<DISPLAYCONFIG_MODE_INFO> modes;
        bool single;
    };
    // A true row needs exactly one active path, on the internal output, with a source index inside
    // the mode list and that mode at (0, 0). The cloned desktop fails on the number of active
    // paths, although both share mode 0 at the origin. The row just past the array uses index 1
    // with one mode.
    const Case cases[] = {
        {"panel alone at the origin", {Path(true, kInternal, 0)}, {Source(0, 0)}, true},
        {"inactive paths around it",
         {Path(false, kHdmi, kNoMode), Path(true, kInternal, 0), Path(false, kInternal, kNoMode)},
         {Source(0, 0)},
         true},
        {"panel right of the origin", {Path(true, kInternal, 0)}, {Source(1280, 0)}, false},
        {"panel below the origin", {Path(true, kInternal, 0)}, {Source(0, 800)}, false},
        {"panel left of the origin", {Path(true, kInternal, 0)}, {Source(-1280, 0)}, false},
        {"external monitor alone", {Path(true, kHdmi, 0)}, {Source(0, 0)}, false},
        {"DisplayPort monitor alone (as Wine reports)",
         {Path(true, win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EXTERNAL, 0)},
         {Source(0, 0)},
         false},
        {"extended desktop",
         {Path(true, kInternal, 0), Path(true, kHdmi, 1)},
         {Source(0, 0), Source(1280, 0)},
         false},
        {"cloned desktop", {Path(true, kInternal, 0), Path(true, kHdmi, 0)}, {Source(0, 0)}, false},
        {"no active path", {Path(false, kInternal, kNoMode)}, {Source(0, 0)}, false},
        {"no path at all", {}, {}, false},
        {"mode index just past the array", {Path(true, kInternal, 1)}, {Source(0, 0)}, false},
        {"mode index invalid", {Path(true, kInternal, kNoMode)}, {Source(0, 0)}, false},
        {"no mode at all", {Path(true, kInternal, 0)}, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDisplayMgr::IsSingleBuiltInPanel(c.paths, c.modes), c.single) << c.name;
    }
}

TEST(DisplayDecisions, RotationMapping) {
    // Valid values count from 1 in quarter turns, so r stands for (r - 1) * 90 degrees: 3 gives
    // 180. Values outside 1 to 4 give -1.
    const std::pair<UINT32, Direction> read[] = {
        {1, 0}, {2, 90}, {3, 180}, {4, 270}, {0, -1}, {5, -1}, {0xFFFFFFFF, -1},
    };
    for (auto [rotation, direction] : read) {
        EXPECT_EQ(CDisplayMgr::DirectionOfRotation(static_cast<DISPLAYCONFIG_ROTATION>(rotation)),
                  direction)
            << rotation;
    }
    // Directions are matched exactly and not reduced modulo 360: -90 becomes 1 (identity), not the
    // 4 that 270 gives. The fallback also means the mappings are no full inverses, since -1
    // becomes 1, which reads back as 0.
    const std::pair<Direction, UINT32> written[] = {
        {0, 1}, {90, 2}, {180, 3}, {270, 4}, {-1, 1}, {45, 1}, {360, 1}, {-90, 1},
    };
    for (auto [direction, rotation] : written) {
        EXPECT_EQ(static_cast<UINT32>(CDisplayMgr::RotationForDirection(direction)), rotation)
            << direction;
    }
}

// --- on the simulated displays -------------------------------------------------------------

TEST_F(DisplayMgrTest, SingleLCDFollowsTheTopologyAtEveryCall) {
    struct Case {
        const char* name;
        std::function<void(sim::Display&)> arrange;
        int single;
    };
    // The rows share one manager and one machine, so their order matters: going from extended back
    // to the panel alone would expose an answer remembered from an earlier call.
    const Case cases[] = {
        {"panel alone", [](sim::Display& d) { d.ShowInternalOnly(); }, 1},
        {"extended", [](sim::Display& d) { d.ShowExtended(); }, 0},
        {"panel alone again", [](sim::Display& d) { d.ShowInternalOnly(); }, 1},
        {"clone", [](sim::Display& d) { d.ShowClone(); }, 0},
        {"external only", [](sim::Display& d) { d.ShowExternalOnly(); }, 0},
        {"external monitor switched off",
         [](sim::Display& d) {
             d.ShowExtended();
             d.monitors[1].active = false;
         },
         1},
        {"panel alone off the origin",
         [](sim::Display& d) {
             // The next row expects 1 straight after this one, so ShowInternalOnly() also has to
             // bring the panel back to the origin.
             d.ShowInternalOnly();
             d.monitors[0].position = {1920, 0};
         },
         0},
        {"rotated panel alone",
         [](sim::Display& d) {
             d.ShowInternalOnly();
             d.monitors[0].rotation = win::DISPLAYCONFIG_ROTATION_ROTATE270;
         },
         1},
        {"no display", [](sim::Display& d) { d.ShowNothing(); }, 0},
    };
    Bind();
    // Matching the running count row by row demands exactly one query for each call, including the
    // row without a display.
    int queries = 0;
    for (const Case& c : cases) {
        c.arrange(SimDisplay());
        EXPECT_EQ(display_.IsSingleLCD(), c.single) << c.name;
        EXPECT_EQ(SimDisplay().CallCounts().query, ++queries) << c.name;
    }
}

TEST_F(DisplayMgrTest, GetRotationReadsTheFirstPath) {
    // An unknown rotation is still a successful read: the call returns 1 and the direction is -1.
    // Callers have to check both, as a failed query also leaves -1 but returns 0.
    const std::pair<UINT32, Direction> cases[] = {
        {1, 0}, {2, 90}, {3, 180}, {4, 270}, {0, -1}, {5, -1},
    };
    Bind();
    SimDisplay().ShowExtended();
    // A different rotation on the second monitor makes reading the wrong path visible, for
    // instance 180 where 90 is expected.
    SimDisplay().monitors[1].rotation = win::DISPLAYCONFIG_ROTATION_ROTATE180;
    for (auto [rotation, expected] : cases) {
        SimDisplay().monitors[0].rotation = static_cast<DISPLAYCONFIG_ROTATION>(rotation);
        // No rotation maps to 12345, so a direction left unwritten cannot pass for a result.
        Direction direction = 12345;
        EXPECT_EQ(display_.GetRotation(direction), 1) << rotation;
        EXPECT_EQ(direction, expected) << rotation;
    }
}

TEST_F(DisplayMgrTest, SetRotationAppliesAndSavesTheQueriedConfiguration) {
    Bind();
    // The panel starts at identity, so 0 comes last: each step is then a real change, including
    // the one back to 0.
    for (Direction d : {90, 180, 270, 0}) {
        ASSERT_EQ(display_.SetRotation(d), 1) << d;
        Direction now = -1;
        ASSERT_EQ(display_.GetRotation(now), 1);
        EXPECT_EQ(now, d);
        // The saved value is checked apart from the live one, because a rotation that was applied
        // but not stored would still read back correctly above.
        EXPECT_EQ(SimDisplay().monitors[0].savedRotation, CDisplayMgr::RotationForDirection(d));
    }
    const auto& log = SimDisplay().ApplyLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].flags, 0x2A0u);
    EXPECT_EQ(log[0].pathCount, 1u); // the panel alone: one path, its source and target modes
    EXPECT_EQ(log[0].modeCount, 2u);
    EXPECT_EQ(log[0].rotations, std::vector{win::DISPLAYCONFIG_ROTATION_ROTATE90});
    EXPECT_EQ(log[3].rotations, std::vector{win::DISPLAYCONFIG_ROTATION_IDENTITY});
}

TEST_F(DisplayMgrTest, DirectionWithoutARotationIsWrittenAsIdentity) {
    Bind();
    for (Direction d : {-1, 45}) {
        // Set again in each round; otherwise the identity left by the first direction would hide a
        // second call that did nothing.
        SimDisplay().monitors[0].rotation = win::DISPLAYCONFIG_ROTATION_ROTATE90;
        EXPECT_EQ(display_.SetRotation(d), 1) << d;
        EXPECT_EQ(SimDisplay().monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_IDENTITY) << d;
        EXPECT_EQ(SimDisplay().ApplyLog().back().rotations[0],
                  win::DISPLAYCONFIG_ROTATION_IDENTITY);
    }
}

TEST_F(DisplayMgrTest, SetRotationTurnsTheFirstPathAndPassesEveryPath) {
    Bind();
    SimDisplay().ShowExtended();
    // 180 differs from both the requested 270 and the identity, so turning this monitor too, or
    // resetting it, would show.
    SimDisplay().monitors[1].rotation = win::DISPLAYCONFIG_ROTATION_ROTATE180;
    ASSERT_EQ(display_.SetRotation(270), 1);
    EXPECT_EQ(SimDisplay().monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_ROTATE270);
    EXPECT_EQ(SimDisplay().monitors[1].rotation, win::DISPLAYCONFIG_ROTATION_ROTATE180);
    EXPECT_EQ(SimDisplay().monitors[1].position.x, 1280); // the desktop layout stays
    EXPECT_TRUE(SimDisplay().monitors[1].active);
    const auto& applied = SimDisplay().ApplyLog().back();
    EXPECT_EQ(applied.pathCount, 4u); // two active paths and the two other pairings
    ASSERT_EQ(applied.rotations.size(), 4u);
    // The rotations follow the order of the queried paths. Only entry 0 takes the new value; entry
    // 1 is handed back as it was read.
    EXPECT_EQ(applied.rotations[0], win::DISPLAYCONFIG_ROTATION_ROTATE270);
    EXPECT_EQ(applied.rotations[1], win::DISPLAYCONFIG_ROTATION_ROTATE180);
}

TEST_F(DisplayMgrTest, FailedOrInconsistentQueryFailsEveryOperation) {
    struct Case {
        const char* name;
        std::function<void(sim::Display&)> fault;
    };
    // The starting machine has one path and two modes. Answered counts of 2 paths or 1000 modes
    // therefore exceed the arrays sized by the first call, and trusting them would read past the
    // end.
    const Case cases[] = {
        {"buffer sizes fail", [](sim::Display& d) { d.bufferSizesResult = 31; }},
        {"query fails", [](sim::Display& d) { d.queryResult = 31; }},
        {"sizes too small for the query", [](sim::Display& d) { d.bufferSizesPathSlack = -1; }},
        {"more paths answered than the array holds",
         [](sim::Display& d) { d.answeredPathCount = 2; }},
        {"more modes answered than the array holds",
         [](sim::Display& d) { d.answeredModeCount = 1000; }},
        {"no display: empty arrays are refused", [](sim::Display& d) { d.ShowNothing(); }},
        {"no display, query answers no path",
         [](sim::Display& d) {
             // The slack makes both arrays non-empty, so the query itself succeeds and reports
             // zero paths. The manager then has to notice that there is no first path to read.
             d.ShowNothing();
             d.bufferSizesPathSlack = 1;
             d.bufferSizesModeSlack = 1;
         }},
        {"query answers no path although there is one",
         [](sim::Display& d) { d.answeredPathCount = 0; }},
    };
    for (const Case& c : cases) {
        sim::Machine machine;
        CDisplayMgr display;
        ASSERT_EQ(display.Initialize(), 1);
        // Set before the fault is injected, because ShowNothing() can leave no monitor to index.
        machine.display.monitors[0].rotation = win::DISPLAYCONFIG_ROTATION_ROTATE90;
        c.fault(machine.display);
        Direction direction = 90;
        EXPECT_EQ(display.IsSingleLCD(), 0) << c.name;
        EXPECT_EQ(display.GetRotation(direction), 0) << c.name;
        EXPECT_EQ(direction, -1) << c.name;
        EXPECT_EQ(display.SetRotation(180), 0) << c.name;
        // SetRotation has to stop at the failed query, since applying an incomplete configuration
        // could change the desktop.
        EXPECT_EQ(machine.display.CallCounts().apply, 0) << c.name;
        // The empty check comes first so that monitors[0] is not read when there are none.
        EXPECT_TRUE(machine.display.monitors.empty() ||
                    machine.display.monitors[0].rotation == win::DISPLAYCONFIG_ROTATION_ROTATE90)
            << c.name;
    }
}

TEST_F(DisplayMgrTest, FailedQueryLeavesNothingBehind) {
    Bind();
    SimDisplay().monitors[0].rotation = win::DISPLAYCONFIG_ROTATION_ROTATE180;
    SimDisplay().queryResult = 31; // ERROR_GEN_FAILURE
    Direction direction = 0;
    EXPECT_EQ(display_.GetRotation(direction), 0);
    // The same manager is used again without another Initialize(): a failed query must neither
    // undo the binding nor leave results that spoil the next one.
    SimDisplay().queryResult = win::ERROR_SUCCESS;
    EXPECT_EQ(display_.GetRotation(direction), 1);
    EXPECT_EQ(direction, 180);
}

TEST_F(DisplayMgrTest, RefusedConfigurationIsReportedAndChangesNothing) {
    Bind();
    SimDisplay().applyResult = 1610; // ERROR_BAD_CONFIGURATION
    EXPECT_EQ(display_.SetRotation(90), 0);
    EXPECT_EQ(SimDisplay().monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_IDENTITY);
    // The refused attempt is logged too, and a single entry shows that the manager does not retry
    // by itself.
    ASSERT_EQ(SimDisplay().ApplyLog().size(), 1u);
    EXPECT_EQ(SimDisplay().ApplyLog()[0].result, 1610);

    SimDisplay().applyResult = win::ERROR_SUCCESS;
    EXPECT_EQ(display_.SetRotation(90), 1);
    EXPECT_EQ(SimDisplay().monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_ROTATE90);
}

TEST_F(DisplayMgrTest, SourceModeIndexOutsideTheModesIsNoSinglePanel) {
    Bind();
    // With two modes the valid indexes are 0 and 1, so 2 is the first one outside.
    for (UINT32 idx : {2u, 3u, kNoMode}) { // the panel alone answers two modes
        SimDisplay().firstPathSourceModeIdx = idx;
        EXPECT_EQ(display_.IsSingleLCD(), 0) << idx;
    }
    // Dropping the override brings the answer back to 1, which shows that the index alone caused
    // the refusals.
    SimDisplay().firstPathSourceModeIdx.reset();
    EXPECT_EQ(display_.IsSingleLCD(), 1);
}

} // namespace
