// The detection stage's families, as the stage (DetectionOptions.cpp) composes them at the
// observer's named points; only the stage and the families include this. Each family's file
// holds its options' accepted ranges and what they make of a sample:
//
//   DetectionSampleChecks.cpp  GravityTolerance, ShakeTolerance, Hysteresis, UpsideDownTilt
//   DetectionLean.cpp          LeanLimit
//   DetectionHoldTiming.cpp    StillSpread, HoldGap, LeaveCredit, MinimumHold, StrayTolerance,
//                              and the hold in elapsed time that FastInterval brings
//   DetectionStillHold.cpp     StillHold, StillHoldSpread: a hold ended by stillness
//   DetectionPeriod.cpp        FastInterval's period, FlatInterval
//   DetectionSpread.cpp        the axes' range over a run of samples, for both spreads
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

// Still hold: the window of samples kept within StillHoldSpread starts at this sample (a new
// direction, a hold started again).
void StartStillHold(const AppState& state, DetectionState& detection, const GravitySample& sample);
// The direction held on: the window widens by the sample, or starts again at it when the sample
// takes it beyond the spread or one was passed over since; traced once it has lasted StillHold.
void StillHoldGoesOn(const AppState& state, const CDebugTrace& trace, DetectionState& detection,
                     const GravitySample& sample);
// A sample passed over (GravityTolerance, StrayTolerance): the tablet was not still.
void StillHoldPassedOver(DetectionState& detection);
// Whether a direction other than the display's has been held still for StillHold.
bool HeldStillLongEnough(const AppState& state, const DetectionState& detection);
// The spread StillHold allows when StillHoldSpread is not set.
inline constexpr int kDefaultStillHoldSpread = 4;

// Period: FastInterval, after a sample passed over, and after one with a direction.
void PeriodPassedOver(const AppState& state, DetectionState& detection);
void PeriodSawDirection(const AppState& state, DetectionState& detection, Direction refined);
// FastInterval, the hold decided: fast only while a new direction is being held.
void PeriodHoldDecided(const AppState& state, DetectionState& detection, Direction gravity,
                       Direction display, bool held);
