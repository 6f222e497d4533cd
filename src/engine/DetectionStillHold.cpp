// The still hold: a deliberate turn ends with the tablet settling in the hands, while a glance
// is a posture on its way back and sways while it is over. A new direction whose samples have
// kept within StillHoldSpread counts of each other for StillHold turns the display before the
// full hold. Any sample passed over, beyond the spread, or after a gap starts the window again;
// the full hold (with its own credit) still turns a tablet that never settles.
#include "engine/DetectionFamilies.h"

#include "engine/GravityDirection.h"
#include "support/CDebugTrace.h"

namespace {

int Spread(const AppState& state) {
    return state.detectStillHoldSpread != 0 ? state.detectStillHoldSpread : kDefaultStillHoldSpread;
}

} // namespace

void StartStillHold(const AppState& state, DetectionState& d, const GravitySample& sample) {
    if (state.detectStillHoldMs == 0) {
        return;
    }
    StartSpread(d.stillLow, d.stillHigh, sample);
    d.stillSinceTick = d.now;
    d.stillBroken = 0;
    d.heldStill = 0;
}

void StillHoldGoesOn(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                     const GravitySample& sample) {
    if (state.detectStillHoldMs == 0) {
        return;
    }
    if (d.stillBroken != 0 || WidenSpread(d.stillLow, d.stillHigh, sample, Spread(state))) {
        StartStillHold(state, d, sample);
        return;
    }
    // The display's own direction has no hold to end.
    if (d.heldStill == 0 && d.heldDir != d.shownDir &&
        d.now - d.stillSinceTick >= static_cast<std::uint32_t>(state.detectStillHoldMs)) {
        d.heldStill = 1;
        trace.TraceValue(u"* Gravity : Held still, hold ended = ",
                         static_cast<int>(d.now - d.holdStartTick), kDetectionTraceLevel);
    }
}

void StillHoldPassedOver(DetectionState& d) {
    d.stillBroken = 1;
    d.heldStill = 0;
}

bool HeldStillLongEnough(const AppState& state, const DetectionState& d) {
    return state.detectStillHoldMs != 0 && d.heldStill != 0 && d.heldDir != d.shownDir;
}
