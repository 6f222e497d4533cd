#include "engine/GainControl.h"

#include "devices/CAccelerometer.h"
#include "devices/CDisplayMgr.h"
#include "engine/DetectionOptions.h"
#include "engine/GravityDirection.h"
#include "engine/RotationEngine.h"
#include "platform/time.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"

#include <limits>

namespace {

constexpr win::DWORD kLevel = 1;
constexpr win::DWORD kInCradle = 0x200;     // GetCurrentSwitchStatus
constexpr win::DWORD kGainSupported = 0x01; // GetAntennaGainControlInfo

bool GainControlPossible(const CShockSensor& sensor) {
    if (sensor.ready == 0 || sensor.library.GetAntennaGainControlInfo == nullptr) {
        return false;
    }
    win::DWORD information = 0;
    if (sensor.library.GetAntennaGainControlInfo(&information) != 0) {
        return false;
    }
    return (information & kGainSupported) != 0;
}

bool InCradle(const CShockSensor& sensor) {
    if (sensor.ready == 0 || sensor.library.GetCurrentSwitchStatus == nullptr) {
        return false;
    }
    win::DWORD status = 0;
    return sensor.library.GetCurrentSwitchStatus(&status) == 0 && (status & kInCradle) != 0;
}

// The longest time between two gain steps that a hold may span: two observing periods (the
// period is at most the observing interval or the gain interval, an hour at most counted), or
// HoldGap when it is longer. A shorter HoldGap would start every wait afresh at every step and hold
// the gain for ever.
int GainStepGapMs(const AppState& state) {
    // While only the gain is decided, the steps come a gain interval apart.
    std::int64_t period = state.gainPacedMs != 0 && state.gainIntervalMs > state.observeIntervalMs
                              ? state.gainIntervalMs
                              : state.observeIntervalMs;
    std::int64_t twoPeriods = 2LL * period;
    std::int64_t gap = twoPeriods < 3600000 ? twoPeriods : 3600000;
    return static_cast<int>(state.detectHoldGapMs > gap ? state.detectHoldGapMs : gap);
}

} // namespace

std::uint32_t HeldGain(GainHoldState& hold, std::uint32_t posture, std::uint32_t now, int holdMs,
                       bool afterGap) {
    if (hold.gainInForce < 0 || posture == static_cast<std::uint32_t>(hold.gainInForce)) {
        hold.waitingGain = -1; // nothing in force yet, or back to it: the wait is over
        hold.gainInForce = static_cast<std::int32_t>(posture);
        return posture;
    }
    if (afterGap || hold.waitingGain != static_cast<std::int32_t>(posture)) {
        hold.waitingGain = static_cast<std::int32_t>(posture);
        hold.waitingSince = now;
    }
    if (now - hold.waitingSince >= static_cast<std::uint32_t>(holdMs)) {
        hold.waitingGain = -1;
        hold.gainInForce = static_cast<std::int32_t>(posture);
        return posture;
    }
    return static_cast<std::uint32_t>(hold.gainInForce);
}

std::int32_t GainRangeSquared(int range) {
    std::int64_t square = static_cast<std::int64_t>(range) * range;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(square < kMax ? square : kMax);
}

int ShownTrayIconIndex(int gainIconIndex, int iconColorChange, int iconColourLocked) {
    switch (iconColorChange) {
    case 0: // the machine switched the colour change off
        return 0;
    case 1: // the machine switched it on, whatever setting.ini says
        return gainIconIndex;
    default:
        return iconColourLocked == 1 ? 0 : gainIconIndex;
    }
}

void LoadGainControlSettings(RotationEngine& engine) {
    AppState& state = engine.state;
    const CDebugTrace& trace = engine.trace;
    if (!GainControlPossible(engine.accelerometer.shockSensor)) {
        trace.Trace(u"KVD71A9 : Antenna Gain Control : Disable", kLevel);
        state.gainControlEnabled = 0;
        return;
    }
    state.gainControlEnabled = engine.settings.GetSystemSetting(u"EnableGainControl") == 1 ? 1 : 0;
    int range = engine.settings.GetDefaultSetting(u"GainControlRange");
    if (range <= 0) {
        range = kFallbackGainRange;
    }
    trace.Trace(u"KVD71A9 : Antenna Gain Control : Enable", kLevel);
    if (state.gainControlEnabled == 1) {
        trace.Trace(u"Setting : Antenna Gain Control : Enable", kLevel);
        trace.TraceValue(u"INI::Gain Control Range : RAW VALUE =", range, kLevel);
        state.gainRangeSquared = GainRangeSquared(range);
        trace.TraceValue(u"INI::Gain Control Range : FINAL VALUE =", state.gainRangeSquared,
                         kLevel);
    } else {
        trace.Trace(u"Setting : Antenna Gain Control : Disable", kLevel);
    }
}

void GainControl(RotationEngine& engine) {
    AppState& state = engine.state;
    const CDebugTrace& trace = engine.trace;
    const CShockSensor& sensor = engine.accelerometer.shockSensor;

    trace.Trace(u"### GainControl : Start", kLevel);
    GainHoldState& hold = engine.gainHold;
    const bool holding = state.detectGainHoldMs != 0;
    std::uint32_t now = 0;
    bool afterGap = false;
    if (holding) {
        now = win::GetTickCount();
        afterGap =
            hold.stepped != 0 && AfterSampleGap(hold.lastStepTick, now, GainStepGapMs(state));
        hold.stepped = 1;
        hold.lastStepTick = now;
    }
    std::uint32_t gain = kGainHigh;
    Direction display = -1;
    if (InCradle(sensor)) {
        trace.Trace(u"* Cradle Connected : Gain = High", kLevel);
        hold.waitingGain = -1; // decided at once
    } else if (engine.display.GetRotation(display) != 0 && display == 180) {
        // The display's own rotation: the profile's mirroring plays no part here.
        trace.Trace(u"* Secondary Landscape : Gain = Low", kLevel);
        gain = kGainLow;
        hold.waitingGain = -1;
    } else {
        if (state.gravitySampled == 0) {
            GetGravityDirection(state, trace, engine.accelerometer); // for the flat test only
        }
        if (state.gravitySampled == 0) {
            trace.Trace(u"* Get Gravity : Failed", kLevel);
            hold.waitingGain = -1; // the posture was not seen to hold: its wait starts afresh
            return;
        }
        if (state.pcHorizontal == 1) {
            trace.Trace(u"* Position of PC is horizontal : Gain = Low", kLevel);
            gain = kGainLow;
        } else {
            trace.Trace(u"* Position of PC is NOT horizontal : Gain = High", kLevel);
        }
        if (holding) {
            std::uint32_t posture = gain;
            gain = HeldGain(hold, posture, now, state.detectGainHoldMs, afterGap);
            if (gain != posture) {
                trace.TraceValue(u"* Gain Hold : Gain kept, held time =",
                                 static_cast<int>(now - hold.waitingSince), kLevel);
            }
        }
    }
    hold.gainInForce = static_cast<std::int32_t>(gain);

    // The library is told the gain at every decision, changed or not.
    if (sensor.ready != 0 && sensor.library.SetAntennaGainControl != nullptr) {
        sensor.library.SetAntennaGainControl(gain);
    }

    int oldIndex = state.trayIconIndex;
    state.trayIconIndex = gain == kGainHigh ? 1 : 0;
    if (state.trayIconIndex != oldIndex) {
        state.trayIconIndex = ShownTrayIconIndex(
            state.trayIconIndex, engine.settings.GetIconColorChange(), state.iconColourLocked);
        if (state.trayIconIndex != oldIndex && state.showTrayIcon != 0) {
            engine.tray.ChangeTrayIcon(state.trayIconIndex);
        }
    }
    trace.Trace(u"### GainControl : End", kLevel);
}
