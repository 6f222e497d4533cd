// The values in which the device links answer the rotation engine.
#pragma once

#include <cstdint>

// Degrees, 0, 90, 180 or 270, in the frame of the gravity directions; -1 is no direction.
using Direction = std::int32_t;

enum ProductType : std::int32_t {
    PRODUCT_SLATE = 0,
    PRODUCT_NOTE = 1,
    PRODUCT_CONVERTIBLE = 2,
    PRODUCT_UNKNOWN = 3,
};

enum DockState : std::int32_t {
    DOCK_UNDOCKED = 0,
    DOCK_DOCKED = 1,
    DOCK_UNKNOWN = 2,
};

// The tablet-mode switch.
enum TabletState : std::int32_t {
    TABLET_OFF = 0,
    TABLET_ON = 1,
    TABLET_UNKNOWN = 2,
};

enum PcProfile : std::int32_t {
    PROFILE_SLATE_UNDOCKED = 0,
    PROFILE_SLATE_DOCKED_LANDSCAPE = 1,
    PROFILE_SLATE_DOCKED_PORTRAIT = 2,
    PROFILE_NOTE_UNDOCKED = 3,
    PROFILE_NOTE_DOCKED = 4,
    PROFILE_CONVERTIBLE_UNDOCKED_NOTE = 5,
    PROFILE_CONVERTIBLE_UNDOCKED_TABLET = 6,
    PROFILE_CONVERTIBLE_DOCKED_NOTE = 7,
    PROFILE_CONVERTIBLE_DOCKED_TABLET = 8,
    PROFILE_UNKNOWN = 9,
};
