// The hold's timing: StillSpread (a hold held still), HoldGap (a hold across a gap starts
// again), LeaveCredit and MinimumHold (the time taken to leave the display's direction is taken
// off the hold), and the hold in elapsed time that FastInterval brings.
#include "engine/DetectionFamilies.h"

#include "engine/GravityDirection.h"
#include "support/CDebugTrace.h"

#include <algorithm>

namespace {

// Without HoldGap a hold in elapsed time still starts again after a gap: two of the longer
// period, and never less than this, as a real timer delivers late by its resolution and more.
constexpr std::int64_t kLeastImplicitGapMs = 1000;

// The gap that starts a hold again: HoldGap's, or for a hold in elapsed time an implicit one.
int GapMs(const AppState& state) {
    if (state.detectHoldGapMs != 0) {
        return state.detectHoldGapMs;
    }
    if (state.detectFastIntervalMs == 0) {
        return 0;
    }
    std::int64_t longer = std::max(state.observeIntervalMs, state.detectFastIntervalMs);
    return static_cast<int>(std::min(std::max(2 * longer, kLeastImplicitGapMs), kMostGapMs));
}

} // namespace

DetectionRange HoldGapRange(const AppState& state) {
    // A gap no longer than two periods is met by every late tick: the hold starts again at
    // every sample. Twice the longer of the periods it may run at, as the implicit gap.
    std::int64_t longer = std::max(state.observeIntervalMs, state.detectFastIntervalMs);
    return {static_cast<std::int32_t>(std::min(2 * longer, kMostGapMs)),
            static_cast<std::int32_t>(kMostGapMs)};
}

bool HoldInElapsedTime(const AppState& state) {
    return state.detectFastIntervalMs != 0 || state.detectHoldGapMs != 0 ||
           state.detectLeaveCreditMs != 0 || state.detectStrayToleranceMs != 0 ||
           state.detectStillHoldMs != 0;
}

bool StraysFromTheHold(const AppState& state, DetectionState& d, const GravitySample& sample,
                       Direction refined) {
    // Only a hold towards a turn is kept: the display's own direction has nothing to lose.
    bool holding = d.heldDir != -1 && d.heldDir != d.shownDir;
    // With StillSpread, a sample that would take the spread beyond its bound strays too.
    bool strays = refined != d.heldDir ||
                  (state.detectStillSpread != 0 &&
                   BeyondSpread(d.holdLow, d.holdHigh, sample, state.detectStillSpread));
    if (state.detectStrayToleranceMs == 0 || !holding || !strays) {
        d.straying = 0;
        return false;
    }
    if (d.straying == 0) {
        d.straying = 1;
        d.strayedSinceTick = d.now;
    }
    if (d.now - d.strayedSinceTick <= static_cast<std::uint32_t>(state.detectStrayToleranceMs)) {
        return true;
    }
    d.straying = 0; // strayed too long: the sample is taken as it is
    return false;
}

bool AfterSampleGap(std::uint32_t last, std::uint32_t now, int gapMs) {
    return now - last > static_cast<std::uint32_t>(gapMs);
}

void NoteSampleGap(const AppState& state, DetectionState& d) {
    int gapMs = GapMs(state);
    if (gapMs == 0) {
        return;
    }
    // A gap whose first sample was passed over is the next counted sample's gap.
    bool gap = d.sawSample != 0 && AfterSampleGap(d.lastSampleTick, d.now, gapMs);
    d.afterGap = gap || d.gapPassedOver != 0 ? 1 : 0;
    d.gapPassedOver = 0;
    d.sawSample = 1;
    d.lastSampleTick = d.now;
}

void HoldPassedOver(const AppState& state, DetectionState& d) {
    d.gapPassedOver = d.afterGap;
    if (state.detectFastIntervalMs != 0 && d.ignoring == 0) {
        d.ignoring = 1;
        d.ignoredSinceTick = d.now;
    }
}

void HoldCountsAgain(DetectionState& d) {
    if (d.ignoring != 0) {
        d.holdStartTick += d.now - d.ignoredSinceTick; // what was passed over is not held
        d.ignoring = 0;
    }
}

void NoteLeaving(const AppState& state, DetectionState& d, Direction refined) {
    if (state.detectLeaveCreditMs == 0 || d.shownDir == -1) {
        return;
    }
    if (refined == d.shownDir) {
        d.left = 0;
    } else if (d.left == 0) {
        d.left = 1;
        d.leftTick = d.now;
    }
}

bool DetectHoldGoesOn(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                      const GravitySample& sample) {
    if (d.afterGap != 0) {
        trace.Trace(u"* Gravity : Sample gap, hold restarted", kDetectionTraceLevel);
    } else if (state.detectStillSpread != 0 &&
               WidenSpread(d.holdLow, d.holdHigh, sample, state.detectStillSpread)) {
        trace.Trace(u"* Gravity : Moving, hold restarted", kDetectionTraceLevel);
    } else {
        StillHoldGoesOn(state, trace, d, sample);
        return true;
    }
    d.holdStartTick = d.now;
    StartSpread(d.holdLow, d.holdHigh, sample);
    StartStillHold(state, d, sample);
    return false;
}

void DetectNewDirection(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                        const GravitySample& sample, Direction gravity) {
    d.holdStartTick = d.now;
    d.heldDir = gravity;
    StartSpread(d.holdLow, d.holdHigh, sample);
    StartStillHold(state, d, sample);
    if (state.detectLeaveCreditMs != 0) {
        // The time it took to get here from the display's direction, if it left it at all.
        std::uint32_t took = d.left != 0 && gravity != d.shownDir ? d.now - d.leftTick : 0;
        d.creditMs = std::min(took, static_cast<std::uint32_t>(state.detectLeaveCreditMs));
        trace.TraceValue(u"- Detection Leave Credit = ", static_cast<int>(d.creditMs),
                         kDetectionTraceLevel);
    }
}

std::uint32_t DetectHeldMs(const AppState& state, const DetectionState& d, std::uint32_t countedMs,
                           std::uint32_t limitMs) {
    if (state.detectFastIntervalMs == 0) {
        return countedMs;
    }
    std::uint32_t held = d.now - d.holdStartTick;
    return held < limitMs ? held : limitMs;
}

std::uint32_t DetectThresholdMs(const AppState& state, const DetectionState& d) {
    std::int64_t full = state.gravityTimeThresholdMs;
    if (HeldStillLongEnough(state, d)) {
        return 0; // the still hold has ended the hold, whatever it had still to run
    }
    if (state.detectLeaveCreditMs == 0) {
        return static_cast<std::uint32_t>(full);
    }
    // MinimumHold bounds the shortening only: a least hold above the full one lengthens nothing.
    std::int64_t least = std::min<std::int64_t>(state.detectMinimumHoldMs, full);
    std::int64_t credited = full - static_cast<std::int64_t>(d.creditMs);
    return static_cast<std::uint32_t>(
        std::max<std::int64_t>(std::max<std::int64_t>(credited, least), 0));
}
