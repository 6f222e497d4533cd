// The rotation engine's context: the process-wide objects it works on, handed in by reference so
// that each test builds fresh ones, and the observer's state. The shell constructs one engine
// over its process-wide objects and drives it from the main window's procedure:
//
//   WM_TIMER, identifier 0        ObservingTick(engine)
//   resume and console events     ResetObservation(engine)
//   start-up                      LoadGravitySettings(...), then LoadGainControlSettings(engine)
#pragma once

#include "engine/AppState.h"
#include "engine/RotationObserver.h"

class CAccelerometer;
class CDebugTrace;
class CDisplayMgr;
class CKeypanelLink;
class CSettingMgr;

// The shell's tray icon, a layer above the engine: shows tray image `index` (0 or 1).
class TrayIconChanger {
public:
    virtual void ChangeTrayIcon(int index) = 0;

protected:
    ~TrayIconChanger() = default;
};

struct RotationEngine {
    AppState& state;
    const CDebugTrace& trace;
    const CAccelerometer& accelerometer;
    CKeypanelLink& keypanel;
    CDisplayMgr& display;
    const CSettingMgr& settings;
    TrayIconChanger& tray;
    ObservationState observation{};
};

// The main window's observing timer: the observer, then the gain control when the session is
// active and the feature runs.
void ObservingTick(RotationEngine& engine);
