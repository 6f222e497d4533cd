/*
 * Runs one observing period: it rules out the states in which nothing may turn, reads gravity and
 * display, updates the hold counts, and ends in either a direct turn or an offer. What lasts
 * between periods sits in engine.observation and is kept in the gravity frame, so a mirrored
 * display reading is converted on the way in and the target on the way out. Exits that make the
 * history worthless reset it, and the hold then starts from nothing. With asking on, the offer is
 * followed up after every period, whichever exit the period took, because it depends on the
 * direction that period left behind.
 */
#include "engine/RotationObserver.h"

#include "devices/CDisplayMgr.h"
#include "devices/CKeypanelLink.h"
#include "engine/GravityDirection.h"
#include "engine/LandscapeWithKeyboard.h"
#include "engine/RotationEngine.h"
#include "support/CDebugTrace.h"

#include <cstdint>

namespace {

constexpr win::DWORD kLevel = 1;

struct ProfileRule {
    bool allowed;
    bool mirrored;
    const win::WCHAR* traceLine;
};

// By profile number. A convertible in tablet mode has its screen turned round over the base
// that holds the sensor, so the sensor's directions are mirrored against the screen's.
constexpr ProfileRule kProfileRules[] = {
    {true, false, u"PC Profile : PROFILE_SLATE_UNDOCKED = Enable"},
    {false, false, u"PC Profile : PROFILE_SLATE_DOCKED_LANDSCAPE = Disable"},
    {false, false, u"PC Profile : PROFILE_SLATE_DOCKED_PORTRAIT = Disable"},
    {false, false, u"PC Profile : PROFILE_NOTE_UNDOCKED = Disable"},
    {false, false, u"PC Profile : PROFILE_NOTE_DOCKED = Disable"},
    {false, false, u"PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_NOTE = Disable"},
    {true, true, u"PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_TABLET = Enable"},
    {false, false, u"PC Profile : PROFILE_CONVERTIBLE_DOCKED_NOTE = Disable"},
    {true, true, u"PC Profile : PROFILE_CONVERTIBLE_DOCKED_TABLET = Enable"},
    {true, false, u"PC Profile : PROFILE_UNKNOWN = Enable"},
};
// The profile number indexes the table directly, so a missing or extra row stops the build. The
// order of the rows is not checked.
static_assert(sizeof(kProfileRules) / sizeof(kProfileRules[0]) == PROFILE_UNKNOWN + 1);

std::uint32_t HoldMs(std::int32_t intervalMs, std::uint32_t count) {
    return static_cast<std::uint32_t>(intervalMs) * count; // wraps as the unsigned product does
}

// The time the gravity direction has held: counted in periods, unless the detection options
// measure it in elapsed time.
std::uint32_t GravityHoldMs(const AppState& state, const ObservationState& o) {
    return DetectHeldMs(state, o.detection, HoldMs(state.observeIntervalMs, o.sameGravityCount),
                        kCountLimitMs);
}

// One more period with the same direction, until the count covers a minute.
void CountSame(std::int32_t intervalMs, std::uint32_t& count) {
    // The test comes before the increment, so the count rests at the first value that covers the
    // limit: 120 at an interval of 500 ms, 9 at 7000 ms (63000).
    if (HoldMs(intervalMs, count) < kCountLimitMs) {
        ++count;
    }
}

// Takes only 0, 90, 180 or 270, giving index 0 to 3. Integer division would turn -1 into index 0,
// so Observe sorts out "no direction" before it asks.
int NgFlag(const AppState& state, Direction direction) {
    return state.ngDirection[direction / 90];
}

// Called after Observe has updated the observation, so the previous and current directions in the
// trace agree. A gravity count of 0 is what shows a new direction or a restarted hold.
void TraceInformation(const RotationEngine& engine, Direction gravity, Direction display) {
    const CDebugTrace& trace = engine.trace;
    const ObservationState& o = engine.observation;
    const AppState& state = engine.state;
    trace.Trace(u"* Information :", kLevel);
    trace.Trace(o.autoPaused == 1 ? u" - Auto Pause State : Pause"
                                  : u" - Auto Pause State : Resume",
                kLevel);
    trace.TraceValue(u" - Previous Gravity Direction : ", o.prevGravityDir, kLevel);
    trace.TraceValue(u" - Current Gravity Direction : ", gravity, kLevel);
    trace.TraceValue(u" - Same Gravity Direction Count : ", static_cast<int>(o.sameGravityCount),
                     kLevel);
    trace.Trace(u"", kLevel);
    trace.TraceValue(u" - Gravity Countinous Time : ", static_cast<int>(GravityHoldMs(state, o)),
                     kLevel);
    trace.TraceValue(u" - Gravity Countinous Time Threshold : ", state.gravityTimeThresholdMs,
                     kLevel);
    trace.Trace(u"", kLevel);
    trace.TraceValue(u" - Previous Display Direction : ", o.prevDisplayDir, kLevel);
    trace.TraceValue(u" - Current Display Direction Count : ", display, kLevel);
    trace.TraceValue(u" - Same Display Direction Count : ", static_cast<int>(o.sameDisplayCount),
                     kLevel);
    trace.TraceValue(u" - Last Applied Display Direction : ", o.lastAppliedDir, kLevel);
}

// Auto-pause, when on: whether it keeps the display as it is.
bool AutoPauseHolds(const CDebugTrace& trace, ObservationState& o, Direction gravity,
                    Direction display) {
    trace.Trace(u"# Auto Pause = Enable", kLevel);
    if (o.autoPaused == 1) {
        if (gravity == display) {
            trace.Trace(u"# Auto Pause = Release", kLevel);
            o.autoPaused = 0;
            // Forgetting the applied direction keeps the next period from entering the pause again
            // at once.
            o.lastAppliedDir = -1;
        }
        // True even in the period of the release, so a turn can follow in the next period at the
        // earliest.
        return true;
    }
    // The display no longer shows what the observer gave it: the user turned it by hand.
    if (o.lastAppliedDir != -1 && display != o.lastAppliedDir) {
        trace.Trace(u"# Auto Pause = Enter", kLevel);
        o.autoPaused = 1;
        return true;
    }
    // Also reached while lastAppliedDir is -1: before the observer has applied a turn there is
    // nothing to compare the display with, so a turn by hand does not pause.
    return false;
}

} // namespace

int CheckProfile(const CDebugTrace& trace, PcProfile profile, int& mirrored) {
    if (profile < PROFILE_SLATE_UNDOCKED || profile > PROFILE_UNKNOWN) {
        return 0; // no such profile: nothing to allow
    }
    const ProfileRule& rule = kProfileRules[profile];
    trace.Trace(rule.traceLine, kLevel);
    if (rule.mirrored) {
        mirrored = 1;
    }
    return rule.allowed ? 1 : 0;
}

// The range is tested first, so a number outside the table never indexes it.
bool ProfileRotates(PcProfile profile) {
    return profile >= PROFILE_SLATE_UNDOCKED && profile <= PROFILE_UNKNOWN &&
           kProfileRules[profile].allowed;
}

// The last profile survives, so a reset from outside does not look like a profile change at the
// next tick.
void ResetObservation(RotationEngine& engine) {
    ResetObservation(engine.observation);
}

namespace {

void Observe(RotationEngine& engine) {
    const CDebugTrace& trace = engine.trace;
    const AppState& state = engine.state;
    ObservationState& o = engine.observation;
    DetectionState& d = o.detection;

    trace.Trace(u"### OnRotationObserveTimer", kLevel);
    // Resetting here keeps time from before a pause out of the hold that starts after it.
    if (state.sessionActive == 0 || state.paused != 0 || engine.display.IsSingleLCD() == 0) {
        trace.Trace(u"Pause/NotCurrent/NotSingleLCD", kLevel);
        ResetObservation(o);
        return;
    }

    PcProfile profile = engine.profile.GetPcProfile(state.varexMode);
    // Taken before lastProfile is overwritten below; the keyboard check needs both ends of the
    // change.
    const auto previous = static_cast<PcProfile>(o.lastProfile);
    if (profile != o.lastProfile) {
        trace.Trace(u"PC Profile : Changed", kLevel);
        // The new profile may mirror differently, so directions remembered under the old one no
        // longer compare.
        ResetObservation(o);
        o.lastProfile = profile;
    }
    int mirrored = 0;
    if (CheckProfile(trace, profile, mirrored) == 0) {
        ResetObservation(o);
        // Only in the period of the change: later periods with the same refused profile leave the
        // display alone.
        if (profile != previous) {
            LandscapeWhenKeyboardBack(engine, previous, profile);
        }
        return;
    }

    GravitySample sample{0, 0, kSampleNotRead};
    Direction gravity = GetGravityDirection(engine.state, trace, engine.accelerometer, &sample);
    trace.TraceValue(u"- Gravity Direction = ", gravity, kLevel);
    // The display has not been read yet in this period, so prevDisplayDir is the direction found
    // in an earlier one.
    gravity = DetectSample(state, trace, d, sample, gravity, o.prevDisplayDir, mirrored != 0);
    DetectFlatRest(state, trace, d, sample, gravity);
    // An ignored sample leaves the previous direction and its count as they are: it neither
    // extends nor breaks the hold.
    if (gravity == kSampleIgnored) {
        return;
    }
    if (gravity == -1) {
        trace.Trace(u"* Get Gravity No Direction", kLevel);
        // Only the gravity side is cleared. Auto-pause and the last applied direction outlive a
        // moment without a clear angle.
        o.prevGravityDir = -1;
        o.sameGravityCount = 0;
        DetectNoDirection(state, d);
        return;
    }

    Direction target = mirrored != 0 ? MirrorDirection(gravity) : gravity;
    // The forbidden flags are tested against the rotation the display would get: under mirroring,
    // gravity 90 is checked as 270.
    if (NgFlag(state, target) != 0) {
        trace.Trace(u"* Gravity : NG direction", kLevel);
        ResetObservation(o);
        return;
    }

    if (gravity == o.prevGravityDir) {
        trace.Trace(u"* Gravity : Same direction", kLevel);
        // The detection options can end a hold although the direction is unchanged; the count then
        // restarts at 0.
        if (DetectHoldGoesOn(state, trace, d, sample)) {
            CountSame(state.observeIntervalMs, o.sameGravityCount);
        } else {
            o.sameGravityCount = 0;
        }
    } else {
        trace.Trace(u"* Gravity : New direction", kLevel);
        o.sameGravityCount = 0;
        o.prevGravityDir = gravity;
        DetectNewDirection(state, trace, d, sample, gravity);
    }

    Direction display = -1;
    if (engine.display.GetRotation(display) == 0) {
        trace.Trace(u"* Get Display Dir Failed", kLevel);
        ResetObservation(o);
        return;
    }
    if (mirrored != 0) {
        trace.Trace(u"Reverse display direction (convertible and tablet-mode)", kLevel);
        // Mirroring is its own inverse, so the same function converts the display's rotation here
        // and the target back before the turn.
        display = MirrorDirection(display);
    }

    if (display == o.prevDisplayDir) {
        trace.Trace(u"* Display : Same direction", kLevel);
        CountSame(state.observeIntervalMs, o.sameDisplayCount);
    } else {
        trace.Trace(u"* Display : New direction", kLevel);
        o.sameDisplayCount = 0;
        o.prevDisplayDir = display;
    }

    TraceInformation(engine, gravity, display);

    // Where the detection options change neither figure, an interval of 500 ms and a threshold of
    // 1000 ms give 0, 500 and 1000 ms on the first three samples, so the third one counts as held.
    bool held = GravityHoldMs(state, o) >= DetectThresholdMs(state, d);
    DetectHoldDecided(state, d, gravity, display, held);
    if (state.askBeforeTurn != 0) {
        // An offer waits for its own hold time; `held` does not decide here.
        if (GravityHoldMs(state, o) < static_cast<std::uint32_t>(state.offerHoldMs)) {
            trace.Trace(u"* Gravity Countinous Time < Offer Hold", kLevel);
            return;
        }
        if (state.autoPauseEnabled != 0 && AutoPauseHolds(trace, o, gravity, display)) {
            return;
        }
        OfferTurn(engine, gravity, display, mirrored != 0);
        return;
    }
    if (!held) {
        trace.Trace(u"* Gravity Countinous Time < Gravity Countinous Time Threshold", kLevel);
        return;
    }

    // Auto-pause is looked at only after a full hold, so it is neither entered nor released while
    // the direction is still settling.
    if (state.autoPauseEnabled != 0 && AutoPauseHolds(trace, o, gravity, display)) {
        return;
    }

    trace.Trace(u"#### Display Rotation Start ###", kLevel);
    if (gravity == display) {
        trace.Trace(u"* Gravity direction = Display direction", kLevel);
        return;
    }
    // Stored before the mirroring below, since auto-pause compares it in the gravity frame.
    // Mirrored, gravity 90 turns the display to 270, which the next period reads back as 90: no
    // false pause.
    o.lastAppliedDir = gravity;
    if (mirrored != 0) {
        trace.Trace(u"Reverse gravity direction for work", kLevel);
        gravity = MirrorDirection(gravity);
    }
    trace.TraceValue(u"- Rotation Dir : ", gravity, kLevel);
    if (engine.display.SetRotation(gravity) == 0) {
        trace.Trace(u"* Change Display Dir Failed", kLevel);
        // After a refused turn the direction must hold for its full time again before another
        // attempt.
        ResetObservation(o);
        return;
    }
    // `gravity` may have been mirrored by now; lastAppliedDir still has the gravity frame's value.
    DetectTurned(d, o.lastAppliedDir);
    trace.Trace(u"### OnRotationObserveTimer / Normal End", kLevel);
}

} // namespace

void OnRotationObserveTimer(RotationEngine& engine) {
    Observe(engine);
    if (engine.state.askBeforeTurn != 0) {
        FollowOffer(engine);
    }
}
