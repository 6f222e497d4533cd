// The rotation engine's context: the process-wide objects it works on, handed in by reference so
// that each test builds fresh ones, and the observer's state. The shell constructs one engine
// over its process-wide objects and drives it from the main window's procedure:
//
//   WM_TIMER, identifier 0        ObservingTick(engine), then TakeObservingPeriodChange(engine)
//   resume and console events     ResetObservation(engine)
//   start-up                      LoadGravitySettings(...), then LoadGainControlSettings(engine)
//                                 and LoadDetectionSettings(...)
//
// The tray icon, a layer above, comes in as the TrayIconSwitch that the shell implements.
#pragma once

#include "devices/CProfileCache.h"
#include "engine/AppState.h"
#include "engine/GainControl.h"
#include "engine/RotationObserver.h"
#include "engine/TrayIconSwitch.h"
#include "engine/TurnOffer.h"

class CAccelerometer;
class CDebugTrace;
class CDisplayMgr;
class CKeypanelLink;
class CSettingMgr;

struct RotationEngine {
    AppState& state;
    const CDebugTrace& trace;
    const CAccelerometer& accelerometer;
    CKeypanelLink& keypanel;
    CDisplayMgr& display;
    const CSettingMgr& settings;
    TrayIconSwitch& tray;               // the shell's tray icon
    OfferSwitch* offerButton = nullptr; // the shell's offer button, with [Offer] AskBeforeTurn
    ObservationState observation{};
    GainHoldState gainHold{};
    OfferState offer{};
    // The profile, read from the registry only when the registry reports a change.
    CProfileCache profile{keypanel};
};

// The main window's observing timer: the observer, then the gain control when the session is
// active and the feature runs.
void ObservingTick(RotationEngine& engine);

// After a tick: whether the observing timer must run at another period (only ever with the
// FastInterval detection option or [Power] FlatInterval), and which. The caller sets the timer
// to it.
bool TakeObservingPeriodChange(RotationEngine& engine, std::uint32_t& periodMs);
