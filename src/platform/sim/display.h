// The displays of the simulated machine and the display configuration functions of its
// User32.dll. Tests and scenarios lay out the monitors (the built-in panel, external monitors,
// cloned or extended desktops, each with its rotation and desktop position), inject the faults
// the system handles, and read back what was applied.
//
// The configuration is answered as Windows 7 answers it: QDC_ALL_PATHS gives the active paths
// first, in monitor order, then every other source-to-target combination as an inactive path;
// each desktop (source) has one source mode, each active monitor one target mode.
#pragma once

#include "platform/display.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

class FileSystem;
class Modules;

struct Monitor {
    std::u16string name;
    win::DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY outputTechnology =
        win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
    win::UINT32 width = 1280; // native resolution, unrotated
    win::UINT32 height = 800;
    bool active = true;         // shows a desktop
    win::POINTL position{0, 0}; // where its desktop lies on the virtual screen
    int cloneOf = -1;           // index of the monitor whose desktop it repeats
    win::DISPLAYCONFIG_ROTATION rotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
    // The rotation stored in the display database (SDC_SAVE_TO_DATABASE).
    win::DISPLAYCONFIG_ROTATION savedRotation = win::DISPLAYCONFIG_ROTATION_IDENTITY;
};

class Display {
public:
    Display(FileSystem& files, Modules& modules);
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Monitors to build topologies from.
    static Monitor InternalPanel();
    static Monitor ExternalMonitor(win::DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology =
                                       win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI);

    // Ready-made topologies. The machine starts with the built-in panel alone.
    void ShowInternalOnly(); // the panel alone at the origin
    void ShowExtended();     // the panel at the origin, an external monitor to its right
    void ShowClone();        // the panel and an external monitor showing the same desktop
    void ShowExternalOnly(); // the external monitor carries the desktop, the panel is off
    void ShowNothing();      // no display at all

    std::vector<Monitor> monitors;

    // Faults. A non-zero result is what the function answers, without doing anything else.
    win::LONG bufferSizesResult = win::ERROR_SUCCESS;
    win::LONG queryResult = win::ERROR_SUCCESS;
    win::LONG applyResult = win::ERROR_SUCCESS; // the display refuses the new configuration
    // The display driver goes away between two queries: after this many more queries answer,
    // every later one fails with ERROR_GEN_FAILURE (-1: never).
    int queriesUntilFailure = -1;
    // Inconsistent answers: counts added to what GetDisplayConfigBufferSizes reports (negative
    // under-reports, as when a monitor arrives between the two calls), counts answered by
    // QueryDisplayConfig whatever it wrote, and the source mode index of the first path.
    int bufferSizesPathSlack = 0;
    int bufferSizesModeSlack = 0;
    std::optional<win::UINT32> answeredPathCount;
    std::optional<win::UINT32> answeredModeCount;
    std::optional<win::UINT32> firstPathSourceModeIdx;

    // Observation.
    struct Applied {
        win::UINT32 flags = 0;
        win::UINT32 pathCount = 0;
        win::UINT32 modeCount = 0;
        std::vector<win::DISPLAYCONFIG_ROTATION> rotations; // of every supplied path, in order
        win::LONG result = win::ERROR_SUCCESS;
    };
    const std::vector<Applied>& ApplyLog() const { return applyLog_; }
    struct Calls {
        int bufferSizes = 0;
        int query = 0;
        int apply = 0;
        int deviceInfo = 0;
    };
    const Calls& CallCounts() const { return calls_; }

    // The library that exports the four functions (in the system folder); a test may take an
    // export away through sim::Modules.
    const std::u16string& User32Path() const { return user32Path_; }

    // The exports' work.
    win::LONG GetDisplayConfigBufferSizes(win::UINT32 flags, win::UINT32* numPathArrayElements,
                                          win::UINT32* numModeInfoArrayElements);
    win::LONG QueryDisplayConfig(win::UINT32 flags, win::UINT32* numPathArrayElements,
                                 win::DISPLAYCONFIG_PATH_INFO* pathArray,
                                 win::UINT32* numModeInfoArrayElements,
                                 win::DISPLAYCONFIG_MODE_INFO* modeInfoArray,
                                 win::DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId);
    win::LONG SetDisplayConfig(win::UINT32 numPathArrayElements,
                               win::DISPLAYCONFIG_PATH_INFO* pathArray,
                               win::UINT32 numModeInfoArrayElements,
                               win::DISPLAYCONFIG_MODE_INFO* modeInfoArray, win::UINT32 flags);
    win::LONG DisplayConfigGetDeviceInfo(win::DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket);

    // The adapter that drives every monitor, and the target id of monitor i.
    static constexpr win::LUID kAdapterId{0x0000D1A5, 0};
    static win::UINT32 TargetId(std::size_t monitor) {
        return 0x1100 + static_cast<win::UINT32>(monitor);
    }

private:
    struct Answer {
        std::vector<win::DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<win::DISPLAYCONFIG_MODE_INFO> modes;
        win::DISPLAYCONFIG_TOPOLOGY_ID topology = win::DISPLAYCONFIG_TOPOLOGY_INTERNAL;
    };
    Answer Build(bool allPaths) const;
    int FindMonitor(const win::DISPLAYCONFIG_PATH_TARGET_INFO& target) const;
    win::LONG Apply(win::UINT32 numPaths, const win::DISPLAYCONFIG_PATH_INFO* paths,
                    win::UINT32 numModes, const win::DISPLAYCONFIG_MODE_INFO* modes,
                    win::UINT32 flags);

    std::u16string user32Path_;
    std::vector<Applied> applyLog_;
    Calls calls_;
};

} // namespace sim
