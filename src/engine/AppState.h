// AppState: the one process-wide record of flags and run settings. Start-up fills the run
// settings, the main window's procedure changes the user's choices, and the rotation engine
// reads them at every observing tick. All fields are 32-bit integers.
#pragma once

#include <cstdint>

struct AppState {
    std::int32_t sessionActive = 1;
    std::int32_t paused = 0;
    std::int32_t autoPauseEnabled = 0;
    std::int32_t balloonOnPause = 0;
    std::int32_t balloonPauseAvailable = 0;
    std::int32_t showTrayIcon = 1;
    std::int32_t iconColourLocked = 0;
    std::int32_t trayIconIndex = 0;
    std::int32_t calibrating = 0;
    std::int32_t observeIntervalMs = 0; // set at window creation, before the timer starts
    std::int32_t varexMode = 0;
    // One flag per direction 0, 90, 180 and 270 degrees: 1 means never turn the display there.
    std::int32_t ngDirection[4] = {0, 0, 0, 0};
    std::int32_t gravityTimeThresholdMs = 0;
    std::int32_t pitchThreshold = 0;
    std::int32_t rollThreshold = 0;
    std::int32_t gainControlEnabled = 0;
    std::int32_t gainRangeSquared = 0;
    std::int32_t gravitySampled = 0;
    std::int32_t pcHorizontal = 0;
    // The opt-in detection options of setting.ini's [Detection] section; 0 is off.
    std::int32_t detectGravityTolerance = 0; // percent of 1 g
    std::int32_t detectShakeTolerance = 0;   // percent of 1 g
    std::int32_t detectHysteresis = 0;       // counts
    std::int32_t detectUpsideDownTilt = 0;   // counts
    std::int32_t detectFastIntervalMs = 0;
    std::int32_t detectStillSpread = 0; // counts
    std::int32_t detectHoldGapMs = 0;
    std::int32_t detectGainHoldMs = 0;
    std::int32_t detectLeaveCreditMs = 0;
    std::int32_t detectMinimumHoldMs = 0;
    std::int32_t detectLeanLimit = 0; // degrees from upright
    std::int32_t detectStrayToleranceMs = 0;
    std::int32_t detectStillHoldMs = 0;
    std::int32_t detectStillHoldSpread = 0; // counts; 0: kDefaultStillHoldSpread
    // setting.ini's [Power] StopTimerWhenIdle: no observing timer while no tick could change
    // anything (the shell stops and starts it). 0 is off.
    std::int32_t stopTimerWhenIdle = 0;
    // setting.ini's [Power] FlatInterval: the observing period while the tablet lies flat and
    // still (DetectFlatRest). 0 is off.
    std::int32_t flatIntervalMs = 0;
    // setting.ini's [Offer] (TurnOffer): ask before turning, how long the button stays, and the
    // hold before the offer. askBeforeTurn 0 is off.
    std::int32_t askBeforeTurn = 0;
    std::int32_t offerSeconds = 0;
    std::int32_t offerHoldMs = 0;
    // setting.ini's [System] LandscapeWithKeyboard: back to landscape once when the keyboard
    // comes back (LandscapeWhenKeyboardBack). 0 is off.
    std::int32_t landscapeWithKeyboard = 0;
    // setting.ini's [System] ShowPauseMark: while paused the tray icon shows a pause mark and
    // its tip says so. 0 is off.
    std::int32_t showPauseMark = 0;
    // setting.ini's [Power] GainInterval, with StopTimerWhenIdle: the observing period while no
    // turn is possible and only the antenna gain is decided (0 is off), and the period the
    // shell has set for that now (0 while the timer runs at its own period).
    std::int32_t gainIntervalMs = 0;
    std::int32_t gainPacedMs = 0;
};
