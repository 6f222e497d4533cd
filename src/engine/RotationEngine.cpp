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
    if (d.wantedPeriodMs == d.timerPeriodMs) {
        return false;
    }
    d.timerPeriodMs = d.wantedPeriodMs;
    periodMs = static_cast<std::uint32_t>(d.wantedPeriodMs != 0 ? d.wantedPeriodMs
                                                                : engine.state.observeIntervalMs);
    return true;
}
