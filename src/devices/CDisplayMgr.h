// CDisplayMgr: the system's only contact with the display. It binds the display configuration
// functions of Windows 7 from User32.dll at run time, answers whether the desktop is on the
// built-in panel alone and what its rotation is, and turns it.
//
// Outside a tick every operation queries the configuration afresh (a display change shows at
// the next call). Within one observing tick (a TickQueries object alive) the first successful
// query is shared by every later question of the tick, into lists kept across ticks, so that a
// tick makes one query and allocates nothing; turning the display ends the sharing, and a failed
// query is asked again by the next question, as outside a tick. The decisions over the queried
// lists are static functions, so lists made by hand test them.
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
    // What the last tick's single-panel test found: 1 the panel alone, 0 another desktop, -1
    // not asked or no answer (the query failed).
    int TickSinglePanelAnswer() const { return singlePanelAnswer; }

    // The decisions, over one query's lists.
    static bool IsSingleBuiltInPanel(std::span<const win::DISPLAYCONFIG_PATH_INFO> paths,
                                     std::span<const win::DISPLAYCONFIG_MODE_INFO> modes);
    static Direction DirectionOfRotation(win::DISPLAYCONFIG_ROTATION rotation);
    static win::DISPLAYCONFIG_ROTATION RotationForDirection(Direction direction);

    // While it lives, the questions of one tick share one query.
    class TickQueries {
    public:
        explicit TickQueries(CDisplayMgr& display) : display_(display) {
            display_.sharing = true;
            display_.shared = false;
            display_.singlePanelAnswer = -1;
        }
        ~TickQueries() {
            display_.sharing = false;
            display_.shared = false;
        }
        TickQueries(const TickQueries&) = delete;
        TickQueries& operator=(const TickQueries&) = delete;

    private:
        CDisplayMgr& display_;
    };

    static constexpr win::UINT32 kApplyFlags =
        win::SDC_USE_SUPPLIED_DISPLAY_CONFIG | win::SDC_APPLY | win::SDC_SAVE_TO_DATABASE;

private:
    struct Configuration {
        std::vector<win::DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<win::DISPLAYCONFIG_MODE_INFO> modes;
    };
    bool QueryConfiguration(Configuration& config) const;
    // The kept lists, filled by this tick's query or by a new one.
    const Configuration* CurrentConfiguration();
    void Unbind();

    Configuration kept;
    bool sharing = false; // a tick is running
    bool shared = false;  // kept holds this tick's query
    int singlePanelAnswer = -1;

    int apiAvailable = 0;
    win::HMODULE user32Module = nullptr;
    win::PFN_GetDisplayConfigBufferSizes GetDisplayConfigBufferSizes = nullptr;
    win::PFN_QueryDisplayConfig QueryDisplayConfig = nullptr;
    win::PFN_SetDisplayConfig SetDisplayConfig = nullptr;
    win::PFN_DisplayConfigGetDeviceInfo DisplayConfigGetDeviceInfo = nullptr; // required, unused
};
