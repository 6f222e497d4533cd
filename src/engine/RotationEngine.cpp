#include "engine/RotationEngine.h"

#include "devices/CDisplayMgr.h"
#include "engine/GainControl.h"
#include "support/CDebugTrace.h"

void ObservingTick(RotationEngine& engine) {
    engine.trace.Trace(u"Enter : Rotation observing timer", 1);
    engine.state.gravitySampled = 0; // a sample belongs to one period
    CDisplayMgr::TickQueries sharedQuery(engine.display);
    OnRotationObserveTimer(engine);
    if (engine.state.sessionActive != 0 && engine.state.gainControlEnabled != 0) {
        GainControl(engine);
    }
    engine.trace.Trace(u"Leave : Rotation observing timer", 1);
}

bool TakeObservingPeriodChange(RotationEngine& engine, std::uint32_t& periodMs) {
    DetectionState& d = engine.observation.detection;
    std::int32_t wanted = d.wantedPeriodMs;
    // FlatInterval: at rest while the tablet lies flat and still, unless the detection options
    // look fast or the gain waits for a posture to hold (it would be decided a period late).
    // The rest only lengthens the period: one no longer than the observing interval is none.
    if (wanted == 0 && d.flatStill != 0 && engine.gainHold.waitingGain == -1 &&
        engine.state.flatIntervalMs > engine.state.observeIntervalMs) {
        wanted = engine.state.flatIntervalMs;
    }
    if (wanted == d.timerPeriodMs) {
        return false;
    }
    d.timerPeriodMs = wanted;
    periodMs = static_cast<std::uint32_t>(wanted != 0 ? wanted : engine.state.observeIntervalMs);
    return true;
}
