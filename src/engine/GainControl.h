// Antenna gain control: on machines whose access library offers it, the wireless antenna's gain
// follows how the machine stands (high in the cradle, low in secondary landscape, low lying
// flat, high otherwise), decided once per observing period after the rotation observer, and
// the tray icon shows the gain by its colour.
#pragma once

#include <cstdint>

struct RotationEngine;

inline constexpr std::uint32_t kGainLow = 0;
inline constexpr std::uint32_t kGainHigh = 1;

inline constexpr int kFallbackGainRange = 15;

// range x range, saturated: a range this large (182 or more already) accepts every X and Y.
std::int32_t GainRangeSquared(int range);

// The tray image for a decided gain's image (1 high, 0 low), given
// CSettingMgr::GetIconColorChange (0 off, 1 on, 2 not set) and iconColourLocked.
int ShownTrayIconIndex(int gainIconIndex, int iconColorChange, int iconColourLocked);

// Start-up: whether the feature runs, and the flat position's range.
void LoadGainControlSettings(RotationEngine& engine);

// One decision step.
void GainControl(RotationEngine& engine);
