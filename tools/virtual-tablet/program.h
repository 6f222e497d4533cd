// The program the virtual tablet plays: Orientix itself, as a process of the simulated machine.
#pragma once

#include "player.h"

namespace vt {

// orientix.exe from the program folder, started with a command-line tail: the process-wide
// objects, the entry, and their end, as one process of the current simulated machine. The
// timeline looks into it for the observer's auto-pause and the gravity classification.
Program OrientixProgram();

} // namespace vt
