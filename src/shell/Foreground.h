// Bringing the hidden main window to the foreground, so that a tracked menu closes when the user
// clicks elsewhere. Windows refuses the foreground to a process that did not get the last input;
// this tries the ways around that in turn.
#pragma once

#include "platform/types.h"

// Nonzero when the window was made the foreground window.
win::BOOL ForceForegroundWindow(win::HWND window);
