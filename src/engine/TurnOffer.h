// Ask before turning ([Offer] AskBeforeTurn=1): where the observer would turn the display, it
// offers the turn instead, and the owner takes it with a tap. A wrong offer costs a glance, not a
// turn, so the offer may come after a shorter hold than the turn ([Offer] OfferHold). The offer
// goes when the owner takes it, after [Offer] OfferSeconds (the shell's timer), or when the
// gravity leaves the direction it was made for; the same direction is not offered again until
// the gravity has left it.
//
// The button itself belongs to the shell, a layer above; the engine reaches it through the
// OfferSwitch that the shell implements.
#pragma once

#include "devices/DeviceTypes.h"

#include <cstdint>

class CDebugTrace;
class CSettingMgr;
struct AppState;
struct RotationEngine;

class OfferSwitch {
public:
    virtual ~OfferSwitch() = default;
    // The button for a turn of the display from rotation `from` to rotation `to` (the display's
    // own degrees, as CDisplayMgr::SetRotation takes them).
    virtual void ShowOffer(Direction from, Direction to) = 0;
    virtual void HideOffer() = 0;
};

// What the engine remembers of the offer. Directions in the gravity frame, but `to`.
struct OfferState {
    Direction offeredDir = -1; // offered and not left since; -1 none
    Direction to = -1;         // the rotation the offer turns the display to
    bool shown = false;        // the button is on the screen
};

inline constexpr int kDefaultOfferSeconds = 5;
inline constexpr int kLeastOfferSeconds = 2;
inline constexpr int kMostOfferSeconds = 30;
// The hold before the offer when [Offer] OfferHold is missing or refused (milliseconds): on the
// motion corpus, the shortest hold whose unwanted offers stay near the wrong turns of the
// turn's own hold (docs/detection.md, "Ask before turning").
inline constexpr int kDefaultOfferHoldMs = 500;
inline constexpr int kMostOfferHoldMs = 10000;

// Start-up: reads the [Offer] keys. Off (AskBeforeTurn missing or not 1), nothing is traced and
// the observer turns as without them. On, a refused OfferSeconds or OfferHold is traced and
// its default used.
void LoadOfferSettings(AppState& state, const CDebugTrace& trace, const CSettingMgr& settings);

// The observer's decision with the option on, for a direction held at least OfferHold (gravity
// frame; `display` the display's direction in it): offers the turn, unless the display already
// shows it or this direction was offered and not left since.
void OfferTurn(RotationEngine& engine, Direction gravity, Direction display, bool mirrored);
// After each tick: the offer goes once the gravity no longer holds its direction (another one,
// none, or the observation reset).
void FollowOffer(RotationEngine& engine);
// A tap on the button: the display turns at once. False when the offer had already gone (a
// tap that came too late turns nothing) or the turn was refused.
bool TakeOffer(RotationEngine& engine);
// The shell's timer ran out: the button goes, the direction stays offered until it is left.
void OfferTimedOut(RotationEngine& engine);
// Rotation paused: the button goes at once (the observing timer may not tick again until
// resumed), and the direction may be offered afresh after the resume.
void WithdrawOfferOnPause(RotationEngine& engine);
