// What the rotation observer remembers between periods, and the helpers that its parts (the
// observer itself and the offer of a turn) share without calling into each other.
#pragma once

#include "devices/DeviceTypes.h"
#include "engine/DetectionOptions.h"

#include <cstdint>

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
inline Direction MirrorDirection(Direction direction) {
    switch (direction) {
    case 0:
        return 180;
    case 90:
        return 270;
    case 180:
        return 0;
    case 270:
        return 90;
    default:
        return direction;
    }
}

// Everything but the last profile back to its initial value.
inline void ResetObservation(ObservationState& observation) {
    observation.prevGravityDir = -1;
    observation.sameGravityCount = 0;
    observation.prevDisplayDir = -1;
    observation.sameDisplayCount = 0;
    observation.lastAppliedDir = -1;
    observation.autoPaused = 0;
    ResetDetection(observation.detection);
}
