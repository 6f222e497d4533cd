// The rotation observer: once per observing period it finds the machine's profile, reads the
// gravity direction and the display's rotation, counts how long the gravity direction has held,
// honours forbidden directions and auto-pause, and turns the display when a direction has held
// long enough and differs from it.
#pragma once

#include "devices/DeviceTypes.h"
#include "engine/Observation.h"

#include <cstdint>

class CDebugTrace;
struct RotationEngine;

// Whether the profile lets the screen turn, and whether directions are mirrored in it (only
// ever sets `mirrored` to 1). Writes the profile's trace line.
int CheckProfile(const CDebugTrace& trace, PcProfile profile, int& mirrored);

// Whether the profile lets the screen turn, without a trace line.
bool ProfileRotates(PcProfile profile);

// Everything but the last profile back to its initial value (the state alone: Observation.h).
void ResetObservation(RotationEngine& engine);

void OnRotationObserveTimer(RotationEngine& engine);
