// Identifiers of the executable's resources (res/orientix.rc). Read by the resource compiler as
// well, so only plain definitions belong here.
#pragma once

// The program icon: 16, 32 and 48 pixel images.
#define IDI_ORIENTIX 107
// The two tray images, 16 by 16 pixels: low antenna gain (the normal one) and high gain.
#define IDI_TRAY_LOW_GAIN 108
#define IDI_TRAY_HIGH_GAIN 129
