// One observing tick of the main window's timer on a slate whose built-in panel is the only
// display, with the trace off and on, and with the antenna gain control off and on (on: the
// installation's own setting.ini from data/, which switches it on, and an access library that
// offers it, so that every tick also decides the gain and passes it to the library): in the
// steady state (gravity and display agree) and at a rotation (the display is turned back by
// hand before every tick, so that each one turns it); each with every detection option of
// setting.ini's [Detection] section off (as shipped) and on. The figures include the simulated
// Windows' own work behind each call. (That a tick allocates nothing, turning or not, options on
// or off, is a test: tests/engine/RotationEngine_test.cpp and DetectionOptions_test.cpp.)
#include "devices/CAccelerometer.h"
#include "devices/CDisplayMgr.h"
#include "devices/CKeypanelLink.h"
#include "engine/GainControl.h"
#include "engine/GravityDirection.h"
#include "engine/RotationEngine.h"
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char16_t* kProductKey = u"Software\\Korvane\\Orientix";
constexpr const char16_t* kProgramFolder = u"C:\\Program Files\\Korvane\\Orientix";

struct NoTray : TrayIconSwitch {
    void ChangeTrayIcon(std::int32_t) override {}
};

// A slate with the maker's driver and library, set up before the process-wide objects exist.
struct Slate {
    Slate(bool traceOn, bool gainOn) {
        if (gainOn) {
            machine.files.Mount(kProgramFolder, ORIENTIX_DATA_DIR);
        }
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
    Tablet(bool traceOn, bool gainOn, bool optionsOn)
        : slate(traceOn, gainOn), trace(u"KvOrientix", 1, kProductKey, u"DebugLevel") {
        accelerometer.Initialize();
        display.Initialize();
        state.observeIntervalMs = 500;
        LoadGravitySettings(state, trace, 1000, -1, -1);
        LoadGainControlSettings(engine);
        if (optionsOn) {
            state.detectGravityTolerance = 10;
            state.detectShakeTolerance = 25;
            state.detectHysteresis = 8;
            state.detectUpsideDownTilt = 30;
            state.detectFastIntervalMs = 50;
            state.detectStillSpread = 20;
            state.detectHoldGapMs = 2000;
            state.detectLeaveCreditMs = 500;
            state.detectMinimumHoldMs = 1000;
            state.detectLeanLimit = 80; // the samples below lean back 72 degrees: within it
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

// The gain control is on exactly when asked for: without it the figures would not say what
// they are labelled with.
bool GainAsAsked(benchmark::State& run, const Tablet& tablet) {
    if (tablet.state.gainControlEnabled != (run.range(1) != 0 ? 1 : 0)) {
        run.SkipWithError("the gain control is not as asked");
        return false;
    }
    return true;
}

// With the gain control on, every tick passes a gain to the library.
void CheckGainsPassed(benchmark::State& run, const Tablet& tablet, std::size_t before) {
    if (tablet.state.gainControlEnabled == 1 &&
        tablet.slate.machine.embeddedController.gainsSet.size() - before !=
            static_cast<std::size_t>(run.iterations())) {
        run.SkipWithError("not every tick passed the gain");
    }
}

void TickSteady(benchmark::State& run) {
    Tablet tablet(run.range(0) != 0, run.range(1) != 0, run.range(2) != 0);
    if (!GainAsAsked(run, tablet)) {
        return;
    }
    sim::Machine& machine = tablet.Machine();
    machine.shockSensorDriver.steadySample =
        sim::ShockSensorDriver::MakeSample(20, 0, 61); // 0, near 1 g
    for (int warm = 0; warm < 5; ++warm) {
        ObservingTick(tablet.engine);
        machine.clock.Advance(500); // the hold, measured in time with FastInterval, is reached
    }
    const std::size_t gains = machine.embeddedController.gainsSet.size();
    for (auto _ : run) {
        ObservingTick(tablet.engine);
        machine.debugOutput.Clear(); // keeps its storage; the channel must not grow for ever
    }
    CheckGainsPassed(run, tablet, gains);
    if (machine.display.CallCounts().apply != 0) {
        run.SkipWithError("the steady state turned the display");
    }
}

void TickRotation(benchmark::State& run) {
    Tablet tablet(run.range(0) != 0, run.range(1) != 0, run.range(2) != 0);
    if (!GainAsAsked(run, tablet)) {
        return;
    }
    sim::Machine& machine = tablet.Machine();
    machine.shockSensorDriver.steadySample =
        sim::ShockSensorDriver::MakeSample(0, -20, 61); // 90, near 1 g
    for (int warm = 0; warm < 5; ++warm) {
        ObservingTick(tablet.engine);
        machine.clock.Advance(500); // the hold, measured in time with FastInterval, is reached
    }
    int applied = machine.display.CallCounts().apply;
    const std::size_t gains = machine.embeddedController.gainsSet.size();
    for (auto _ : run) {
        // Turned back by hand (applying a configuration may rebuild the monitor list).
        machine.display.monitors[0].rotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
        ObservingTick(tablet.engine);
        machine.debugOutput.Clear();
    }
    CheckGainsPassed(run, tablet, gains);
    if (machine.display.CallCounts().apply - applied != static_cast<int>(run.iterations())) {
        run.SkipWithError("not every tick turned the display");
    }
}

// The built-in panel shows the desktop alone, with this many monitors in all: the others are
// connected and switched off, so the tick takes the whole steady path, and a query's answer
// grows with every monitor (all paths, each source with each target).
void ConnectMonitors(sim::Machine& machine, int count) {
    machine.display.ShowInternalOnly();
    for (int more = 1; more < count; ++more) {
        sim::Monitor external = sim::Display::ExternalMonitor();
        external.active = false;
        machine.display.monitors.push_back(external);
    }
}

// A steady tick (trace, gain control and options off) against the monitor count, beside one bare
// query of the same configuration: what the tick costs beyond its query.
void TickMonitors(benchmark::State& run) {
    Tablet tablet(false, false, false);
    sim::Machine& machine = tablet.Machine();
    ConnectMonitors(machine, static_cast<int>(run.range(0)));
    machine.shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(20, 0, 61);
    for (int warm = 0; warm < 5; ++warm) {
        ObservingTick(tablet.engine);
    }
    if (tablet.display.IsSingleLCD() != 1) {
        run.SkipWithError("the panel is not alone on the desktop");
        return;
    }
    int queries = machine.display.CallCounts().query;
    for (auto _ : run) {
        ObservingTick(tablet.engine);
    }
    run.counters["queries/tick"] =
        benchmark::Counter(static_cast<double>(machine.display.CallCounts().query - queries) /
                           static_cast<double>(run.iterations()));
}

void QueryMonitors(benchmark::State& run) {
    Tablet tablet(false, false, false);
    ConnectMonitors(tablet.Machine(), static_cast<int>(run.range(0)));
    for (auto _ : run) {
        benchmark::DoNotOptimize(tablet.display.IsSingleLCD());
    }
}

BENCHMARK(TickMonitors)->ArgName("monitors")->Arg(1)->Arg(8)->Arg(16);
BENCHMARK(QueryMonitors)->ArgName("monitors")->Arg(1)->Arg(8)->Arg(16);

BENCHMARK(TickSteady)
    ->ArgNames({"trace", "gain", "options"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}});
BENCHMARK(TickRotation)
    ->ArgNames({"trace", "gain", "options"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}});

} // namespace
