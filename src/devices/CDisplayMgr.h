// CDisplayMgr: the system's only contact with the display. It binds the display configuration
// functions of Windows 7 from User32.dll at run time, answers whether the desktop is on the
// built-in panel alone and what its rotation is, and turns it.
//
// Every operation queries the configuration afresh (a display change shows at the next call);
// the decisions over the queried lists are static functions, so lists made by hand test them.
#pragma once

#include "devices/DeviceTypes.h"
#include "platform/display.h"

#include <span>
#include <vector>

class CDisplayMgr {
public:
    constexpr CDisplayMgr() = default;
    CDisplayMgr(const CDisplayMgr&) = delete;
    CDisplayMgr& operator=(const CDisplayMgr&) = delete;
    virtual ~CDisplayMgr();

    // 1 when the four entry points are bound (Windows 7 or later), else 0.
    int Initialize();
    // 1 when exactly one display is active and it is the built-in panel at the desktop origin.
    int IsSingleLCD();
    // 1 with the rotation of the first path (-1 when it has no name); 0 with -1 on failure.
    int GetRotation(Direction& direction);
    // 1 when the configuration with the new rotation was applied and saved.
    int SetRotation(Direction direction);

    // The decisions, over one query's lists.
    static bool IsSingleBuiltInPanel(std::span<const win::DISPLAYCONFIG_PATH_INFO> paths,
                                     std::span<const win::DISPLAYCONFIG_MODE_INFO> modes);
    static Direction DirectionOfRotation(win::DISPLAYCONFIG_ROTATION rotation);
    static win::DISPLAYCONFIG_ROTATION RotationForDirection(Direction direction);

    static constexpr win::UINT32 kApplyFlags =
        win::SDC_USE_SUPPLIED_DISPLAY_CONFIG | win::SDC_APPLY | win::SDC_SAVE_TO_DATABASE;

private:
    struct Configuration {
        std::vector<win::DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<win::DISPLAYCONFIG_MODE_INFO> modes;
    };
    bool QueryConfiguration(Configuration& config) const;
    void Unbind();

    int apiAvailable = 0;
    win::HMODULE user32Module = nullptr;
    win::PFN_GetDisplayConfigBufferSizes GetDisplayConfigBufferSizes = nullptr;
    win::PFN_QueryDisplayConfig QueryDisplayConfig = nullptr;
    win::PFN_SetDisplayConfig SetDisplayConfig = nullptr;
    win::PFN_DisplayConfigGetDeviceInfo DisplayConfigGetDeviceInfo = nullptr; // required, unused
};
