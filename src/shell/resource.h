// Identifiers of the executable's resources (res/orientix.rc). Read by the resource compiler as
// well, so only plain definitions belong here.
#pragma once

// The program icon: 16, 20, 24, 32 and 48 pixel images.
#define IDI_ORIENTIX 107
// The two tray images, 16, 20, 24 and 32 pixels: low antenna gain (the normal one) and high gain.
#define IDI_TRAY_LOW_GAIN 108
#define IDI_TRAY_HIGH_GAIN 129
// The same two with a pause mark, shown while paused with [System] ShowPauseMark.
#define IDI_TRAY_PAUSED_LOW_GAIN 130
#define IDI_TRAY_PAUSED_HIGH_GAIN 131
