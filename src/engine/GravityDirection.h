// Gravity direction: which side of the screen points down, from one sample of the shock sensor,
// and the thresholds of that decision, derived once at start-up from setting.ini.
//
// The decisions (decoding, classification, the flat test) are pure functions so that tables of
// raw readings test them; GetGravityDirection is the one that talks to the driver.
#pragma once

#include "devices/DeviceTypes.h"
#include "engine/AppState.h"
#include "platform/types.h"

#include <cstdint>

class CAccelerometer;
class CDebugTrace;

// One accelerometer reading: Z from -34 to 221, X and Y from -128 to 127.
struct GravitySample {
    int x = 0;
    int y = 0;
    int z = 0;
};

// A sample's Z when nothing was read: below any Z the driver can deliver.
inline constexpr int kSampleNotRead = -1000;

// The driver's sample, as one little-endian word: byte 0 is Z + 34, bytes 1 and 2 are X and Y
// as signed bytes, byte 3 is unused.
GravitySample DecodeGravitySample(win::DWORD word);

// The direction that points down, or -1 when the machine is held at no clear angle. The
// positive side of an axis needs the tilt `pitch`; the negative side only `roll`.
Direction ClassifyGravity(int x, int y, int pitch, int roll);

// The flat position of the antenna gain control: X and Y within the range, Z below 100.
bool IsLyingFlat(const GravitySample& sample, std::int32_t rangeSquared);

// From this DebugLevel up every sample read is also traced as one line with the tick it was
// read at, "- Sample : Tick T X x Y y Z z", so that a trace records the motion it saw.
inline constexpr win::DWORD kSampleTraceLevel = 2;

// Reads one sample through the accelerometer's drive handle and classifies it. -1 also for a
// failed read, which leaves gravitySampled and pcHorizontal as they were. `read`, when given,
// receives the decoded sample (left alone by a failed read).
Direction GetGravityDirection(AppState& state, const CDebugTrace& trace,
                              const CAccelerometer& accelerometer, GravitySample* read = nullptr);

// The values that make a threshold setting count as not given.
inline constexpr int kFallbackGravityTimeMs = 10;
inline constexpr int kFallbackPitchSetting = 21;

// Start-up: the raw "GrvSensitivityTime", "GrvSensitivityPitch" and "GrvSensitivityRoll" of
// setting.ini (-1 when absent) become gravityTimeThresholdMs, pitchThreshold, rollThreshold.
void LoadGravitySettings(AppState& state, const CDebugTrace& trace, int time, int pitch, int roll);
