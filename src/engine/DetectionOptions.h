// The opt-in detection options: refinements of the gravity direction that an administrator can
// switch on in setting.ini's [Detection] section (docs/settings.md, docs/detection.md). Each is
// off unless its key is set; with all of them off the observer decides, and traces, exactly as
// without them.
//
//   GravityTolerance  percent: a sample whose magnitude is further than this from 1 g (64
//                     counts) is passed over, as if no tick had happened: the hold neither
//                     grows nor starts again (a shaken or falling tablet, a reading of zeros)
//   ShakeTolerance    percent: a sample further than this from 1 g counts as one without a
//                     direction: the hold starts afresh (a tablet swung under the arm, shaken)
//   Hysteresis        counts: a direction other than the display's needs its axis this much
//                     beyond the tilt threshold, so that a tablet held nearly flat does not
//                     turn at every sideways pull
//   UpsideDownTilt    counts: turning the display upside down needs its axis at least this far
//   FastInterval      milliseconds: while a new direction is being held (and for two seconds
//                     after the gravity left the display's), the observer looks this often and
//                     counts the hold in elapsed time; otherwise at the observing interval
//   StillSpread       counts: while a direction is held, a reading that takes any axis's range
//                     since the hold began beyond this starts the hold afresh, so that only a
//                     tablet held still turns the display, not one swung or shaken
//   HoldGap           milliseconds: a sample read longer than this after the one before starts
//                     the hold afresh (a resume, a stalled timer), as the gravity before the
//                     gap tells nothing of the gravity after it
//   GainHold          milliseconds: the antenna gain (and the tray icon's colour) follows a
//                     change between lying flat and not only once the new posture has held
//                     this long (GainControl); it leaves the observer alone
//   LeaveCredit       milliseconds: the time from the first sample that no longer showed the
//                     displayed direction to the arrival of a new one, up to this, is taken off
//                     the hold; a deliberate turn takes its time leaving, a glance flicks over
//   MinimumHold       milliseconds: with LeaveCredit, the hold it never shortens below
//   StillHold         milliseconds: a new direction whose samples have kept within
//                     StillHoldSpread counts of each other on every axis for this long turns
//                     the display, even before GrvSensitivityTime: a deliberate turn ends in a
//                     tablet settling in the hands, a glance sways while it is over
//   StillHoldSpread   counts: the spread StillHold allows (default kDefaultStillHoldSpread)
//   StrayTolerance    milliseconds: while a new direction is being held, samples that show no
//                     direction or another one are passed over for up to this long in a row,
//                     as GravityTolerance passes a sample over: a stray sample of a noisy
//                     sensor neither restarts the hold nor counts as held
//   LeanLimit         degrees: a direction other than the display's, read while the screen
//                     leans back (or forward) further than this from upright, counts as no
//                     direction: the hold starts afresh. Leaning far back, X and Y are small
//                     and a bus's sideways pull or a hand's tilt carries them over the
//                     thresholds; the display's own direction still holds on
//
// Beside them, setting.ini's [Power] FlatInterval (milliseconds, 1000 to 60000): while the
// tablet lies flat and still the observer looks this often instead of at the observing interval
// (DetectFlatRest), when that is longer; the first sample that moves brings the period back at
// once.
//
// The observer calls the options as one stage, at named points of its tick (DetectSample and
// the Detect... functions below); the stage keeps what it needs between ticks in its own
// DetectionState and knows nothing of the observer. The stage (DetectionOptions.cpp) reads the
// keys and composes the families at those points; each family has its own file, listed in
// DetectionFamilies.h: the sample checks, the lean, the hold's timing, the period.
#pragma once

#include "devices/DeviceTypes.h"
#include "engine/AppState.h"

#include <cstdint>

class CDebugTrace;
class CSettingMgr;
struct GravitySample;

// FlatInterval: the samples that must lie flat and within kFlatSpreadCounts of each other on
// every axis before the period rests; a flat sample has X² + Y² within kFlatBandCounts² (about
// 7 degrees from level) and Z within kFlatZSlackCounts of 1 g (face up).
inline constexpr int kFlatWindow = 4;
inline constexpr int kFlatSpreadCounts = 3;
inline constexpr int kFlatBandCounts = 8;
inline constexpr int kFlatZSlackCounts = 16;

// What the options remember between periods; untouched while they are all off.
struct DetectionState {
    // FastInterval: the period the observer asks for (0: the observing interval) and the one
    // the timer runs at.
    std::int32_t wantedPeriodMs = 0;
    std::int32_t timerPeriodMs = 0;
    std::uint32_t now = 0; // this tick's tick count, read only by the options that time
    // The hold in elapsed time, and when a direction was last seen.
    std::uint32_t holdStartTick = 0;
    std::uint32_t lastDirectionTick = 0;
    std::int32_t sawDirection = 0;
    // GravityTolerance: the first of the samples passed over since the last good one.
    std::uint32_t ignoredSinceTick = 0;
    std::int32_t ignoring = 0;
    // StillSpread: the lowest and highest reading of each axis since the hold began.
    std::int32_t holdLow[3] = {0, 0, 0};
    std::int32_t holdHigh[3] = {0, 0, 0};
    // HoldGap: when the last sample was read, whether one was, and whether this one is late.
    std::uint32_t lastSampleTick = 0;
    std::int32_t sawSample = 0;
    std::int32_t afterGap = 0;
    std::int32_t gapPassedOver = 0; // the sample after a gap was passed over (GravityTolerance)
    // LeaveCredit: the display's direction (gravity frame, -1 unknown), when the gravity first
    // no longer showed it, and the credit of the direction being held.
    Direction shownDir = -1;
    std::int32_t left = 0;
    std::uint32_t leftTick = 0;
    std::uint32_t creditMs = 0;
    // StrayTolerance: the direction being held (gravity frame, -1 none), and when the samples
    // that strayed from it began, if they do.
    Direction heldDir = -1;
    std::int32_t straying = 0;
    std::uint32_t strayedSinceTick = 0;
    // StillHold: the lowest and highest reading of each axis since the new direction's samples
    // last began to keep within StillHoldSpread, from when, whether a sample passed over
    // ended that, and whether they have kept within it for StillHold.
    std::int32_t stillLow[3] = {0, 0, 0};
    std::int32_t stillHigh[3] = {0, 0, 0};
    std::uint32_t stillSinceTick = 0;
    std::int32_t stillBroken = 0;
    std::int32_t heldStill = 0;
    // FlatInterval: the last samples that lay flat (a ring, the next one written at flatNext),
    // how many of them there are, and whether they lie still (the period may then rest).
    std::int32_t flatSamples[kFlatWindow][3] = {};
    std::int32_t flatCount = 0;
    std::int32_t flatNext = 0;
    std::int32_t flatStill = 0;
};

// Start-up: reads the [Detection] keys into the state's detect* fields, after the gravity
// settings and the observing interval (the accepted Hysteresis follows the tilts, the accepted
// HoldGap the periods). A missing, empty, zero or negative value leaves its option off without
// a word; one above 0 outside the range that keeps the display able to turn leaves it off and
// is traced as refused.
void LoadDetectionSettings(AppState& state, const CDebugTrace& trace, const CSettingMgr& settings);

// FlatInterval: the [Power] value when it lies within 1000 to 60000 ms, else 0 (off).
std::int32_t FlatIntervalSetting(int value);

// Whether an option that refines the observer's samples is on (GainHold is not one).
bool AnyDetectionOption(const AppState& state);

// Everything back to its initial value but the timer's period (the timer still runs at it).
void ResetDetection(DetectionState& detection);

// The sample is passed over (GravityTolerance).
inline constexpr Direction kSampleIgnored = -2;

// The stage's points in the observer's tick, in their order. `display` is the display's
// direction in the gravity frame as last read (-1 when unknown), `mirrored` whether the
// display turns to the mirror of the gravity direction.
//
// After the sample is classified (a failed read leaves z at kSampleNotRead): the direction the
// options make of it, -1, or kSampleIgnored (then the tick ends).
Direction DetectSample(const AppState& state, const CDebugTrace& trace, DetectionState& detection,
                       const GravitySample& sample, Direction gravity, Direction display,
                       bool mirrored);
// FlatInterval, right after DetectSample (`gravity` is what it returned): whether this sample
// and the ones before it lie flat and still. Any other sample (one not read, passed over or
// with a direction, one beyond the spread) ends the rest at once. Off, it does nothing.
void DetectFlatRest(const AppState& state, const CDebugTrace& trace, DetectionState& detection,
                    const GravitySample& sample, Direction gravity);
// FlatInterval: whether a sample lies flat, as the rest counts it.
bool LiesFlat(const GravitySample& sample);
// The sample shows no direction.
void DetectNoDirection(const AppState& state, DetectionState& detection);
// The direction held on: false when an option starts the hold again (it traces why).
bool DetectHoldGoesOn(const AppState& state, const CDebugTrace& trace, DetectionState& detection,
                      const GravitySample& sample);
// A new direction: its hold starts (in the gravity frame).
void DetectNewDirection(const AppState& state, const CDebugTrace& trace, DetectionState& detection,
                        const GravitySample& sample, Direction gravity);
// How long the direction has held: `countedMs`, the periods counted, unless the options
// measure it in elapsed time (up to `limitMs`).
std::uint32_t DetectHeldMs(const AppState& state, const DetectionState& detection,
                           std::uint32_t countedMs, std::uint32_t limitMs);
// The hold that turns the display.
std::uint32_t DetectThresholdMs(const AppState& state, const DetectionState& detection);
// The display read and the hold compared: the period to look at next.
void DetectHoldDecided(const AppState& state, DetectionState& detection, Direction gravity,
                       Direction display, bool held);
// The display was turned to `gravity` (gravity frame).
void DetectTurned(DetectionState& detection, Direction gravity);

// What the options make of a classified sample: the direction, -1, or kSampleIgnored.
Direction RefineGravity(const AppState& state, const GravitySample& sample, Direction classified,
                        Direction display, bool mirrored);
// LeanLimit: the direction `refined` (or -1, or kSampleIgnored) as the lean leaves it: -1 when
// it is a new one, not `shown` (the display's, gravity frame; -1 unknown), and the screen leans
// beyond the limit.
Direction LimitLean(const AppState& state, const GravitySample& sample, Direction refined,
                    Direction shown);
// LeanLimit: how far the screen leans from upright, in degrees (0 upright, 90 flat, either
// face up or down): the angle of the gravity out of the screen's plane, from Z against X and Y.
double LeanDegrees(const GravitySample& sample);
// StillSpread: the range of each axis since the hold began, from its first sample on.
void StartSpread(std::int32_t low[3], std::int32_t high[3], const GravitySample& sample);
// Widens the ranges by the sample; true when one of them is now wider than `bound`.
bool WidenSpread(std::int32_t low[3], std::int32_t high[3], const GravitySample& sample, int bound);

// HoldGap: whether a sample at `now` after one at `last` comes after a gap (tick counts wrap).
bool AfterSampleGap(std::uint32_t last, std::uint32_t now, int gapMs);
