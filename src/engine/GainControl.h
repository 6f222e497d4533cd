// Antenna gain control: on machines whose access library offers it, the wireless antenna's gain
// follows how the machine stands (high in the cradle, low in secondary landscape, low lying
// flat, high otherwise), decided once per observing period after the rotation observer, and
// the tray icon shows the gain by its colour.
//
// With the GainHold detection option a change that the posture asks for (lying flat or not)
// waits until the new posture has held for that long, measured on the tick count as the
// observing period may vary; the cradle and the secondary landscape still decide at once.
#pragma once

#include <cstdint>

struct RotationEngine;

inline constexpr std::uint32_t kGainLow = 0;
inline constexpr std::uint32_t kGainHigh = 1;

inline constexpr int kFallbackGainRange = 15;

// What the gain step remembers between periods; only GainHold consults it.
struct GainHoldState {
    std::int32_t gainInForce = -1;  // the gain last passed to the library; -1 none yet
    std::int32_t waitingGain = -1;  // the other gain the posture asks for; -1 none
    std::uint32_t waitingSince = 0; // tick count of the first sample that asked for it
    std::uint32_t lastStepTick = 0;
    std::int32_t stepped = 0; // lastStepTick holds a step's time
};

// GainHold: the gain to pass when the posture asks for `posture` at `now`, which becomes the
// gain in force. A posture that differs from the gain in force waits from its first sample on
// (after a gap between steps, from the sample after the gap); one that agrees ends the wait.
std::uint32_t HeldGain(GainHoldState& hold, std::uint32_t posture, std::uint32_t now, int holdMs,
                       bool afterGap);

// range x range, saturated: a range this large (182 or more already) accepts every X and Y.
std::int32_t GainRangeSquared(int range);

// The tray image for a decided gain's image (1 high, 0 low), given
// CSettingMgr::GetIconColorChange (0 off, 1 on, 2 not set) and iconColourLocked.
int ShownTrayIconIndex(int gainIconIndex, int iconColorChange, int iconColourLocked);

// Start-up: whether the feature runs, and the flat position's range.
void LoadGainControlSettings(RotationEngine& engine);

// One decision step.
void GainControl(RotationEngine& engine);
