// One observing tick of the main window's timer on a slate whose built-in panel is the only
// display, with the trace off and on: in the steady state (gravity and display agree) and at a
// rotation (the display is turned back by hand before every tick, so that each one turns it);
// each with every detection option of setting.ini's [Detection] section off (as shipped) and
// on. The figures include the simulated Windows' own work behind each call. (That a tick
// allocates nothing, options on or off, is a test: tests/engine/DetectionOptions_test.cpp.)
#include "devices/CAccelerometer.h"
#include "devices/CDisplayMgr.h"
#include "devices/CKeypanelLink.h"
#include "engine/GravityDirection.h"
#include "engine/RotationEngine.h"
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char16_t* kProductKey = u"Software\\Korvane\\Orientix";

struct NoTray : TrayIconSwitch {
    void ChangeTrayIcon(std::int32_t) override {}
};

// A slate with the maker's driver and library, set up before the process-wide objects exist.
struct Slate {
    explicit Slate(bool traceOn) {
        machine.registry.SetDword(win::HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel",
                                  traceOn ? 1 : 0);
        machine.registry.SetString(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\PXM",
                                   u"InstallDir", u"C:\\Program Files\\Korvane\\PXM");
        machine.registry.SetDword(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\PXM", u"Type", 4);
        machine.shockSensorDriver.Install();
        sim::InstallAccessLibrary(machine);
    }
    sim::Machine machine;
};

struct Tablet {
    Tablet(bool traceOn, bool optionsOn)
        : slate(traceOn), trace(u"KvOrientix", 1, kProductKey, u"DebugLevel") {
        accelerometer.Initialize();
        display.Initialize();
        state.observeIntervalMs = 500;
        LoadGravitySettings(state, trace, 1000, -1, -1);
        if (optionsOn) {
            state.detectGravityTolerance = 10;
            state.detectShakeTolerance = 25;
            state.detectHysteresis = 8;
            state.detectUpsideDownTilt = 30;
            state.detectFastIntervalMs = 50;
            state.detectStillSpread = 20;
            state.detectHoldGapMs = 2000;
        }
        slate.machine.debugOutput.Clear();
    }
    sim::Machine& Machine() { return slate.machine; }

    Slate slate;
    AppState state;
    CDebugTrace trace;
    CSettingMgr settings;
    CAccelerometer accelerometer;
    CKeypanelLink keypanel;
    CDisplayMgr display;
    NoTray tray;
    RotationEngine engine{state, trace, accelerometer, keypanel, display, settings, tray};
};

void TickSteady(benchmark::State& run) {
    Tablet tablet(run.range(0) != 0, run.range(1) != 0);
    sim::Machine& machine = tablet.Machine();
    machine.shockSensorDriver.steadySample =
        sim::ShockSensorDriver::MakeSample(20, 0, 61); // 0, near 1 g
    for (int warm = 0; warm < 5; ++warm) {
        ObservingTick(tablet.engine);
        machine.clock.Advance(500); // the hold, measured in time with FastInterval, is reached
    }
    for (auto _ : run) {
        ObservingTick(tablet.engine);
        machine.debugOutput.Clear(); // keeps its storage; the channel must not grow for ever
    }
    if (machine.display.CallCounts().apply != 0) {
        run.SkipWithError("the steady state turned the display");
    }
}

void TickRotation(benchmark::State& run) {
    Tablet tablet(run.range(0) != 0, run.range(1) != 0);
    sim::Machine& machine = tablet.Machine();
    machine.shockSensorDriver.steadySample =
        sim::ShockSensorDriver::MakeSample(0, -20, 61); // 90, near 1 g
    for (int warm = 0; warm < 5; ++warm) {
        ObservingTick(tablet.engine);
        machine.clock.Advance(500); // the hold, measured in time with FastInterval, is reached
    }
    int applied = machine.display.CallCounts().apply;
    for (auto _ : run) {
        // Turned back by hand (applying a configuration may rebuild the monitor list).
        machine.display.monitors[0].rotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
        ObservingTick(tablet.engine);
        machine.debugOutput.Clear();
    }
    if (machine.display.CallCounts().apply - applied != static_cast<int>(run.iterations())) {
        run.SkipWithError("not every tick turned the display");
    }
}

BENCHMARK(TickSteady)->ArgNames({"trace", "options"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(TickRotation)->ArgNames({"trace", "options"})->ArgsProduct({{0, 1}, {0, 1}});

} // namespace
