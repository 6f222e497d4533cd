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
#pragma once

#include "devices/DeviceTypes.h"
#include "engine/AppState.h"

#include <cstdint>

class CDebugTrace;
class CSettingMgr;
struct GravitySample;

// Start-up: reads the [Detection] keys into the state's detect* fields. A missing, empty,
// zero, negative or out-of-range value leaves its option off; only the options that are on
// write a trace line.
void LoadDetectionSettings(AppState& state, const CDebugTrace& trace, const CSettingMgr& settings);

// Whether an option that refines the observer's samples is on (GainHold is not one).
bool AnyDetectionOption(const AppState& state);

// The sample is passed over (GravityTolerance).
inline constexpr Direction kSampleIgnored = -2;

// What the options make of a classified sample: the direction, -1, or kSampleIgnored.
// `display` is the display's direction in the gravity frame (-1 when unknown); `mirrored` says
// whether the display turns to the mirror of the gravity direction.
// StillSpread: the range of each axis since the hold began, from its first sample on.
void StartSpread(std::int32_t low[3], std::int32_t high[3], const GravitySample& sample);
// Widens the ranges by the sample; true when one of them is now wider than `bound`.
bool WidenSpread(std::int32_t low[3], std::int32_t high[3], const GravitySample& sample, int bound);

// HoldGap: whether a sample at `now` after one at `last` comes after a gap (tick counts wrap).
bool AfterSampleGap(std::uint32_t last, std::uint32_t now, int gapMs);

Direction RefineGravity(const AppState& state, const GravitySample& sample, Direction classified,
                        Direction display, bool mirrored);
