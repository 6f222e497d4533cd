// What the antenna gain control needs of the tray icon: its image switched to the one of the
// gain now in force. The shell implements it; the gain control gets it by reference, so the
// engine does not depend on the shell.
#pragma once

#include <cstdint>

class TrayIconSwitch {
public:
    virtual ~TrayIconSwitch() = default;
    // 0 the low-gain image, 1 the high-gain image (the new AppState::trayIconIndex).
    virtual void ChangeTrayIcon(std::int32_t index) = 0;
};
