// The rotation observer: once per observing period it finds the machine's profile, reads the
// gravity direction and the display's rotation, counts how long the gravity direction has held,
// honours forbidden directions and auto-pause, and turns the display when a direction has held
// long enough and differs from it.
#pragma once

#include "devices/DeviceTypes.h"

#include <cstdint>

class CDebugTrace;
struct RotationEngine;

// What the observer remembers between periods. All directions are in the gravity frame.
struct ObservationState {
    std::int32_t lastProfile = PROFILE_UNKNOWN;
    Direction prevGravityDir = -1;
    std::uint32_t sameGravityCount = 0; // further consecutive periods with prevGravityDir
    Direction prevDisplayDir = -1;
    std::uint32_t sameDisplayCount = 0; // further consecutive periods with prevDisplayDir
    Direction lastAppliedDir = -1;      // the gravity direction the display was last turned for
    std::int32_t autoPaused = 0;
    // Only with the FastInterval detection option: the period the observer asks for (0: the
    // observing interval), the one the timer runs at, and the tick counts the hold and the
    // fast looking are measured from.
    std::int32_t wantedPeriodMs = 0;
    std::int32_t timerPeriodMs = 0;
    std::uint32_t holdStartTick = 0;
    std::uint32_t lastDirectionTick = 0;
    std::int32_t sawDirection = 0;
    std::uint32_t ignoredSinceTick =
        0; // the first of the samples passed over since the last good one
    std::int32_t ignoring = 0;
    // Only with StillSpread: the lowest and highest reading of each axis since the hold began.
    std::int32_t holdLow[3] = {0, 0, 0};
    std::int32_t holdHigh[3] = {0, 0, 0};
    // Only with HoldGap: when the last sample was read, and whether one was.
    std::uint32_t lastSampleTick = 0;
    std::int32_t sawSample = 0;
};

// The hold counters stop growing once interval x count has reached one minute.
inline constexpr std::uint32_t kCountLimitMs = 60000;

// 0 and 180, 90 and 270 swap; anything else (-1 included) stays.
Direction MirrorDirection(Direction direction);

// Whether the profile lets the screen turn, and whether directions are mirrored in it (only
// ever sets `mirrored` to 1). Writes the profile's trace line.
int CheckProfile(const CDebugTrace& trace, PcProfile profile, int& mirrored);

// Everything but the last profile back to its initial value.
void ResetObservation(ObservationState& observation);
void ResetObservation(RotationEngine& engine);

void OnRotationObserveTimer(RotationEngine& engine);
