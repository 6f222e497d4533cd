// The detection stage's families, as the stage (DetectionOptions.cpp) composes them at the
// observer's named points; only the stage and the families include this. Each family's file
// holds its options' accepted ranges and what they make of a sample:
//
//   DetectionSampleChecks.cpp  GravityTolerance, ShakeTolerance, Hysteresis, UpsideDownTilt
//   DetectionLean.cpp          LeanLimit
//   DetectionHoldTiming.cpp    StillSpread, HoldGap, LeaveCredit, MinimumHold, StrayTolerance,
//                              and the hold in elapsed time that FastInterval brings
//   DetectionPeriod.cpp        FastInterval's period, FlatInterval
#pragma once

#include "engine/DetectionOptions.h"

#include <cstdint>

inline constexpr std::uint32_t kDetectionTraceLevel = 1; // the trace level of every line here
inline constexpr int kCountsPerG = 64;
inline constexpr std::int64_t kMostGapMs = 3600000; // an hour, as HoldGap itself

// A key's accepted values, given the keys read before it: a range that keeps the display able
// to turn.
struct DetectionRange {
    std::int32_t least;
    std::int32_t most;
};

// Sample checks: the Hysteresis that leaves the axis reachable below 1 g with the tilts.
DetectionRange HysteresisRange(const AppState& state);
// The most an axis can be asked for and still be reached below 1 g.
inline constexpr int kMostTiltCounts = kCountsPerG - 1;

// Hold timing: the least HoldGap that is not met by every late tick, with the periods.
DetectionRange HoldGapRange(const AppState& state);
// The least StillSpread: wider than the sensor's own noise over a hold.
inline constexpr int kLeastStillSpread = 4;
// Whether the options measure the hold in elapsed time (the stage then reads the tick count).
bool HoldInElapsedTime(const AppState& state);
// HoldGap, or the implicit gap: whether this sample comes after one (kept for the stage).
void NoteSampleGap(const AppState& state, DetectionState& detection);
// GravityTolerance passed the sample over: the gap it ended waits for the next counted one,
// and with FastInterval the time passed over is not held.
void HoldPassedOver(const AppState& state, DetectionState& detection);
// StillSpread: whether the sample would take a range beyond `bound` (the ranges unchanged).
bool BeyondSpread(const std::int32_t low[3], const std::int32_t high[3],
                  const GravitySample& sample, int bound);
// StrayTolerance: whether the sample, `refined` (its direction, or one beyond the StillSpread
// since the hold began), strays from the direction being held and is
// passed over (then the caller passes it over as GravityTolerance's).
bool StraysFromTheHold(const AppState& state, DetectionState& detection,
                       const GravitySample& sample, Direction refined);
// A sample that counts again after samples passed over.
void HoldCountsAgain(DetectionState& detection);
// LeaveCredit: marks when the gravity first no longer showed the display's direction.
void NoteLeaving(const AppState& state, DetectionState& detection, Direction refined);

// Period: FastInterval, after a sample passed over, and after one with a direction.
void PeriodPassedOver(const AppState& state, DetectionState& detection);
void PeriodSawDirection(const AppState& state, DetectionState& detection, Direction refined);
// FastInterval, the hold decided: fast only while a new direction is being held.
void PeriodHoldDecided(const AppState& state, DetectionState& detection, Direction gravity,
                       Direction display, bool held);
