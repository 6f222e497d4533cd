// The detection stage: the [Detection] keys, and the observer's named points, each composing
// the families (DetectionFamilies.h) in their order.
#include "engine/DetectionOptions.h"

#include "engine/DetectionFamilies.h"
#include "engine/GravityDirection.h"
#include "platform/time.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"
#include "support/SettingKeys.h"

#include <algorithm>

namespace {

// The value when it lies within the range, else 0 (off).
std::int32_t WithinOrOff(int value, DetectionRange range) {
    // The value is refused, not clamped: with a range of 1 to 50, 60 gives 0 and not 50.
    return value >= range.least && value <= range.most ? value : 0;
}

// The row's range of the settings' table (the one the policies and the templates share),
// narrowed where the option's reach depends on other settings.
DetectionRange RangeOf(const char16_t* key, DetectionRange (*narrow)(const AppState&),
                       const AppState& state) {
    const SettingKey* row = FindSettingKey(u"Detection", key);
    if (row == nullptr) {
        // An empty range, least above most, which no value can meet: a key without a row in the
        // table stays off.
        return {1, 0};
    }
    DetectionRange range{row->least, row->most};
    if (narrow != nullptr) {
        // The two ranges are intersected. With an observing interval of 500 ms and a FastInterval
        // of 100, HoldGapRange asks for at least 1000, so a HoldGap of 800 is refused even where
        // the table would take it. If the ranges do not overlap, every value is refused.
        DetectionRange reach = narrow(state);
        range.least = std::max(range.least, reach.least);
        range.most = std::min(range.most, reach.most);
    }
    return range;
}

} // namespace

void LoadDetectionSettings(AppState& state, const CDebugTrace& trace, const CSettingMgr& settings) {
    // Each key with its accepted range and its trace lines, in the trace's order: a value
    // above 0 outside the range is traced as refused and its option stays off (0 or less, a
    // missing key, an empty value or a text: not set).
    struct Key {
        const char16_t* name;
        DetectionRange (*narrow)(const AppState& state); // null: the table's range alone
        const char16_t* traced;
        const char16_t* refused;
        std::int32_t AppState::*value;
    };
    // The order matters beyond the trace: HoldGapRange reads detectFastIntervalMs, so FastInterval
    // has to come before HoldGap. It reads observeIntervalMs too, which must be set before this
    // function runs.
    static const Key keys[] = {
        {u"GravityTolerance", nullptr, u"INI::Detection Gravity Tolerance =",
         u"INI::Detection Gravity Tolerance refused =", &AppState::detectGravityTolerance},
        {u"ShakeTolerance", nullptr, u"INI::Detection Shake Tolerance =",
         u"INI::Detection Shake Tolerance refused =", &AppState::detectShakeTolerance},
        {u"Hysteresis", HysteresisRange, u"INI::Detection Hysteresis =",
         u"INI::Detection Hysteresis refused =", &AppState::detectHysteresis},
        {u"UpsideDownTilt", nullptr, u"INI::Detection Upside Down Tilt =",
         u"INI::Detection Upside Down Tilt refused =", &AppState::detectUpsideDownTilt},
        {u"FastInterval", nullptr, u"INI::Detection Fast Interval =",
         u"INI::Detection Fast Interval refused =", &AppState::detectFastIntervalMs},
        {u"StillSpread", nullptr, u"INI::Detection Still Spread =",
         u"INI::Detection Still Spread refused =", &AppState::detectStillSpread},
        {u"HoldGap", HoldGapRange, u"INI::Detection Hold Gap =",
         u"INI::Detection Hold Gap refused =", &AppState::detectHoldGapMs},
        {u"GainHold", nullptr, u"INI::Detection Gain Hold =", u"INI::Detection Gain Hold refused =",
         &AppState::detectGainHoldMs},
        {u"LeaveCredit", nullptr, u"INI::Detection Leave Credit =",
         u"INI::Detection Leave Credit refused =", &AppState::detectLeaveCreditMs},
        {u"MinimumHold", nullptr, u"INI::Detection Minimum Hold =",
         u"INI::Detection Minimum Hold refused =", &AppState::detectMinimumHoldMs},
        {u"LeanLimit", nullptr, u"INI::Detection Lean Limit =",
         u"INI::Detection Lean Limit refused =", &AppState::detectLeanLimit},
        {u"StrayTolerance", nullptr, u"INI::Detection Stray Tolerance =",
         u"INI::Detection Stray Tolerance refused =", &AppState::detectStrayToleranceMs},
        {u"StillHold", nullptr, u"INI::Detection Still Hold =",
         u"INI::Detection Still Hold refused =", &AppState::detectStillHoldMs},
        {u"StillHoldSpread", nullptr, u"INI::Detection Still Hold Spread =",
         u"INI::Detection Still Hold Spread refused =", &AppState::detectStillHoldSpread},
    };
    for (const Key& key : keys) {
        int value = settings.GetDetectionSetting(key.name);
        // Stored even when it is 0, so loading again switches off an option whose key has gone or
        // is now refused.
        state.*key.value = WithinOrOff(value, RangeOf(key.name, key.narrow, state));
        if (state.*key.value != 0) {
            trace.TraceValue(key.traced, value, kDetectionTraceLevel);
        } else if (value > 0) {
            trace.TraceValue(key.refused, value, kDetectionTraceLevel);
        }
    }
}

// Decides whether DetectSample does anything at all. MinimumHold is not asked about because it
// only bounds what LeaveCredit takes off, and StillHoldSpread because it only qualifies StillHold;
// neither starts the stage by itself. A new option that acts on samples has to be added here, or
// it has no effect when set alone.
bool AnyDetectionOption(const AppState& state) {
    return state.detectGravityTolerance != 0 || state.detectShakeTolerance != 0 ||
           state.detectHysteresis != 0 || state.detectUpsideDownTilt != 0 ||
           state.detectFastIntervalMs != 0 || state.detectStillSpread != 0 ||
           state.detectHoldGapMs != 0 || state.detectLeaveCreditMs != 0 ||
           state.detectLeanLimit != 0 || state.detectStrayToleranceMs != 0 ||
           state.detectStillHoldMs != 0;
}

// Clears the flags and directions but not the ticks: lastSampleTick, ignoredSinceTick,
// strayedSinceTick and leftTick are read only while their flag is set, and each is written again
// when the flag is. With sawSample at 0 the first sample afterwards cannot count as coming after a
// gap.
void ResetDetection(DetectionState& d) {
    d.wantedPeriodMs = 0;
    d.sawDirection = 0;
    d.ignoring = 0;
    d.sawSample = 0;
    d.afterGap = 0;
    d.gapPassedOver = 0;
    d.shownDir = -1;
    d.left = 0;
    d.creditMs = 0;
    d.heldDir = -1;
    d.straying = 0;
    d.stillBroken = 0;
    d.heldStill = 0;
    d.flatCount = 0;
    d.flatStill = 0;
}

Direction DetectSample(const AppState& state, const CDebugTrace& trace, DetectionState& d,
                       const GravitySample& sample, Direction gravity, Direction display,
                       bool mirrored) {
    // Cleared ahead of the early returns, and because NoteSampleGap leaves it alone when no gap
    // applies: a flag left from an earlier sample would make DetectHoldGoesOn restart the hold
    // again.
    d.afterGap = 0;
    if (!AnyDetectionOption(state)) {
        return gravity;
    }
    // Read once per sample, so that the gap, stray, leave and hold times are all measured against
    // the same moment.
    d.now = HoldInElapsedTime(state) ? win::GetTickCount() : 0;
    // Leaves before NoteSampleGap, so lastSampleTick stays at the last sample really read and
    // failed reads lengthen the gap. With a gap of 1000 ms, a sample at 0, a failed read at 600
    // and a sample at 1200 make the last one a sample after a gap.
    if (sample.z == kSampleNotRead) {
        return gravity;
    }
    NoteSampleGap(state, d);
    Direction refined = RefineGravity(state, sample, gravity, display, mirrored);
    // The display as last turned or read: `display` is read only once a sample shows a direction.
    refined = LimitLean(state, sample, refined, d.shownDir != -1 ? d.shownDir : display);
    // An ignored sample never reaches StraysFromTheHold, so it neither starts nor ends a run of
    // strays. With StrayTolerance 500, a stray at tick 1000 starts the run, one at 1400 is passed
    // over, and one at 1600 is taken as it is, even if samples between them were ignored.
    bool stray = refined != kSampleIgnored && StraysFromTheHold(state, d, sample, refined);
    if (stray) {
        trace.TraceValue(u"* Gravity : Stray sample, hold kept = ", refined, kDetectionTraceLevel);
    }
    if (refined == kSampleIgnored || stray) {
        if (!stray) {
            trace.Trace(u"* Gravity : Sample ignored", kDetectionTraceLevel);
        }
        // Uses the afterGap that NoteSampleGap has just set and carries it to the next counted
        // sample; otherwise a gap ending on a passed-over sample would be lost and the hold would
        // run on across it.
        HoldPassedOver(state, d);
        StillHoldPassedOver(d);
        PeriodPassedOver(state, d);
        return kSampleIgnored;
    }
    // Has to come before the caller measures the hold, as it moves holdStartTick. With
    // FastInterval, samples passed over from tick 1000 and a counted one at 1300 move the start
    // 300 ms later, so that time is not held.
    HoldCountsAgain(d);
    if (refined != gravity) {
        trace.TraceValue(u"- Detection Gravity Direction = ", refined, kDetectionTraceLevel);
    }
    PeriodSawDirection(state, d, refined);
    // Given the refined direction, in which -1 also differs from the display's: the time to be
    // credited starts with the first sample that shows no direction, not only with one that shows
    // a new direction.
    NoteLeaving(state, d, refined);
    return refined;
}

void DetectHoldDecided(const AppState& state, DetectionState& d, Direction gravity,
                       Direction display, bool held) {
    PeriodHoldDecided(state, d, gravity, display, held);
    // Kept for the next sample, where the lean limit, the stray check and the leave credit compare
    // against it.
    d.shownDir = display;
}

// To be called when the display has turned, so that the next sample is compared with the new
// direction rather than the old one. Once shownDir equals heldDir, StraysFromTheHold no longer
// sees a hold to protect. Clearing left makes the next departure take a new leftTick; with the old
// one, the time before this turn would be credited to the next.
void DetectTurned(DetectionState& d, Direction gravity) {
    d.wantedPeriodMs = 0;
    d.shownDir = gravity;
    d.left = 0;
}
