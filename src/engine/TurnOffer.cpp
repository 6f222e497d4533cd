/*
 * Keeps at most one offered turn and carries it from the observer's decision to a tap, a timeout
 * or a withdrawal. Two facts in engine.offer steer it: whether the button is up, and which
 * direction was offered. The second can outlive the first, which is what stops the same offer from
 * coming back every period.
 */
#include "engine/TurnOffer.h"

#include "devices/CDisplayMgr.h"
#include "engine/AppState.h"
#include "engine/DetectionOptions.h"
#include "engine/Observation.h"
#include "engine/RotationEngine.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"

namespace {

constexpr win::DWORD kLevel = 1;

// A key's value within its range; a missing key gives the default quietly, a refused one
// (empty, outside the range, no number) gives it with a trace line naming what was refused.
std::int32_t Ranged(const CDebugTrace& trace, int value, int least, int most, int fallback,
                    const win::WCHAR* refusedLine) {
    // Both ends are allowed: 30 offer seconds pass, 31 is traced and becomes 5. The value -1
    // stands for a missing key, so a range must not contain it.
    if (value >= least && value <= most) {
        return value;
    }
    if (value != -1) {
        trace.TraceValue(refusedLine, value, kLevel);
    }
    return fallback;
}

// Clears only the button's side. Whether offeredDir is forgotten too is left to the caller.
void Hide(RotationEngine& engine) {
    if (!engine.offer.shown) {
        return;
    }
    engine.offer.shown = false;
    if (engine.offerButton != nullptr) {
        engine.offerButton->HideOffer();
    }
}

} // namespace

void LoadOfferSettings(AppState& state, const CDebugTrace& trace, const CSettingMgr& settings) {
    state.askBeforeTurn = settings.GetOfferSetting(u"AskBeforeTurn") == 1 ? 1 : 0;
    if (state.askBeforeTurn == 0) {
        return;
    }
    state.offerSeconds =
        Ranged(trace, settings.GetOfferSetting(u"OfferSeconds"), kLeastOfferSeconds,
               kMostOfferSeconds, kDefaultOfferSeconds, u"INI::Offer Seconds Refused =");
    state.offerHoldMs = Ranged(trace, settings.GetOfferSetting(u"OfferHold"), 0, kMostOfferHoldMs,
                               kDefaultOfferHoldMs, u"INI::Offer Hold Refused =");
    trace.TraceValue(u"INI::Offer Ask Before Turn =", state.askBeforeTurn, kLevel);
    trace.TraceValue(u"INI::Offer Seconds =", state.offerSeconds, kLevel);
    trace.TraceValue(u"INI::Offer Hold =", state.offerHoldMs, kLevel);
}

void OfferTurn(RotationEngine& engine, Direction gravity, Direction display, bool mirrored) {
    OfferState& offer = engine.offer;
    if (gravity == display) {
        engine.trace.Trace(u"* Gravity direction = Display direction", kLevel);
        Hide(engine); // turned by hand meanwhile: nothing left to offer
        return;
    }
    if (offer.offeredDir == gravity) {
        // On the screen, or gone and not left since: the display waits for the owner.
        engine.trace.Trace(u"* Turn Offered : Not Taken", kLevel);
        return;
    }
    // With an OfferHold of 0, a new direction gets here in the tick it appears, before FollowOffer
    // could withdraw the old button.
    Hide(engine);
    offer.offeredDir = gravity;
    // offeredDir stays in the gravity frame for FollowOffer, while the button and SetRotation need
    // the display's degrees: mirrored, gravity 90 with display 180 offers a turn from 0 to 270.
    offer.to = mirrored ? MirrorDirection(gravity) : gravity;
    Direction from = mirrored ? MirrorDirection(display) : display;
    engine.trace.TraceValue(u"#### Turn Offered : Rotation Dir :", offer.to, kLevel);
    offer.shown = true;
    if (engine.offerButton != nullptr) {
        engine.offerButton->ShowOffer(from, offer.to);
    }
}

void FollowOffer(RotationEngine& engine) {
    OfferState& offer = engine.offer;
    // An ignored sample leaves prevGravityDir alone, so the offer stands through it.
    if (offer.offeredDir == -1 || engine.observation.prevGravityDir == offer.offeredDir) {
        return;
    }
    if (offer.shown) {
        engine.trace.Trace(u"* Turn Offer Withdrawn : Direction left", kLevel);
    }
    Hide(engine);
    offer.offeredDir = -1;
}

bool TakeOffer(RotationEngine& engine) {
    OfferState& offer = engine.offer;
    if (!offer.shown) {
        return false;
    }
    // Hidden before anything can fail, so a second tap finds no offer and turns nothing.
    Hide(engine);
    const AppState& state = engine.state;
    if (state.sessionActive == 0 || state.paused != 0) {
        return false; // the next tick withdraws what is left
    }
    engine.trace.TraceValue(u"#### Turn Offer Taken : Rotation Dir :", offer.to, kLevel);
    ObservationState& o = engine.observation;
    // Recorded as the observer records its own turns; otherwise auto-pause could take this one for
    // a turn by hand.
    o.lastAppliedDir = offer.offeredDir;
    if (engine.display.SetRotation(offer.to) == 0) {
        engine.trace.Trace(u"* Change Display Dir Failed", kLevel);
        ResetObservation(o);
        // Lets the direction be offered again once it has held afresh.
        offer.offeredDir = -1;
        return false;
    }
    DetectTurned(o.detection, offer.offeredDir);
    return true;
}

void OfferTimedOut(RotationEngine& engine) {
    if (engine.offer.shown) {
        engine.trace.Trace(u"* Turn Offer Withdrawn : Time out", kLevel);
    }
    Hide(engine);
}

void WithdrawOfferOnPause(RotationEngine& engine) {
    // Tested before Hide, which clears the flag.
    if (engine.offer.shown) {
        engine.trace.Trace(u"* Turn Offer Withdrawn : Paused", kLevel);
    }
    Hide(engine);
    engine.offer.offeredDir = -1;
}
