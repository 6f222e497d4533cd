// The rotation observer: once per observing period it finds the machine's profile, reads the
// gravity direction and the display's rotation, counts how long the gravity direction has held,
// honours forbidden directions and auto-pause, and turns the display when a direction has held
// long enough and differs from it.
#pragma once

#include "devices/DeviceTypes.h"
#include "engine/DetectionOptions.h"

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
    DetectionState detection; // the detection options' own
};

// The hold counters stop growing once interval x count has reached one minute.
inline constexpr std::uint32_t kCountLimitMs = 60000;

// 0 and 180, 90 and 270 swap; anything else (-1 included) stays.
Direction MirrorDirection(Direction direction);

// Whether the profile lets the screen turn, and whether directions are mirrored in it (only
// ever sets `mirrored` to 1). Writes the profile's trace line.
int CheckProfile(const CDebugTrace& trace, PcProfile profile, int& mirrored);

// Whether the profile lets the screen turn, without a trace line.
bool ProfileRotates(PcProfile profile);

// Everything but the last profile back to its initial value.
void ResetObservation(ObservationState& observation);
void ResetObservation(RotationEngine& engine);

void OnRotationObserveTimer(RotationEngine& engine);
