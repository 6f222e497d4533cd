// [System] LandscapeWithKeyboard: when the keyboard comes back (a convertible folded out of
// tablet mode, a slate put into its landscape cradle), the picture goes back to landscape once,
// since no turn of the tablet can bring it there while the profile refuses rotation. Back in
// tablet mode the observer decides again as always.
#pragma once

#include "devices/DeviceTypes.h"

struct RotationEngine;

// Whether going from one profile to the other brings the keyboard back.
bool KeyboardCameBack(PcProfile previous, PcProfile profile);

// Called by the observer when the profile has changed and refuses rotation: with the option on
// and the keyboard back, turns a display that is not at 0 to 0.
void LandscapeWhenKeyboardBack(RotationEngine& engine, PcProfile previous, PcProfile profile);
