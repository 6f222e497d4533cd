#include "devices/CDisplayMgr.h"

#include "platform/modules.h"
#include "platform/version.h"
#include "support/LibrarySearch.h"

#include <cstring>

static_assert(CDisplayMgr::kApplyFlags == 0x2A0);

namespace {

template <typename Function>
Function Bind(win::HMODULE module, const char* name) {
    // Through void(*)(), the type that stands for any function.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(win::GetProcAddress(module, name)));
}

} // namespace

CDisplayMgr::~CDisplayMgr() {
    apiAvailable = 0;
    Unbind();
}

void CDisplayMgr::Unbind() {
    if (user32Module != nullptr) {
        win::FreeLibrary(user32Module);
        user32Module = nullptr;
    }
    GetDisplayConfigBufferSizes = nullptr;
    QueryDisplayConfig = nullptr;
    SetDisplayConfig = nullptr;
    DisplayConfigGetDeviceInfo = nullptr;
}

int CDisplayMgr::Initialize() {
    apiAvailable = 0;
    Unbind(); // a second call must not stack up references to the library

    win::OSVERSIONINFOW version;
    std::memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    win::GetVersionExW(&version); // a failure leaves the zeros, which fail the test below
    // Major and minor are compared each by itself: 6.1 and 6.2 pass, 6.0 and 10.0 do not.
    if (version.dwMajorVersion < 6 || version.dwMinorVersion < 1) {
        return 0;
    }

    user32Module = LoadLibraryByFullPath(u"User32.dll"); // the system's own, by its full path
    if (user32Module == nullptr) {
        return 0;
    }
    GetDisplayConfigBufferSizes =
        Bind<win::PFN_GetDisplayConfigBufferSizes>(user32Module, "GetDisplayConfigBufferSizes");
    QueryDisplayConfig = Bind<win::PFN_QueryDisplayConfig>(user32Module, "QueryDisplayConfig");
    SetDisplayConfig = Bind<win::PFN_SetDisplayConfig>(user32Module, "SetDisplayConfig");
    DisplayConfigGetDeviceInfo =
        Bind<win::PFN_DisplayConfigGetDeviceInfo>(user32Module, "DisplayConfigGetDeviceInfo");
    if (GetDisplayConfigBufferSizes == nullptr || QueryDisplayConfig == nullptr ||
        SetDisplayConfig == nullptr || DisplayConfigGetDeviceInfo == nullptr) {
        Unbind();
        return 0;
    }
    apiAvailable = 1;
    return 1;
}

bool CDisplayMgr::QueryConfiguration(Configuration& config) const {
    win::UINT32 pathCount = 0;
    win::UINT32 modeCount = 0;
    if (GetDisplayConfigBufferSizes(win::QDC_ALL_PATHS, &pathCount, &modeCount) !=
        win::ERROR_SUCCESS) {
        return false;
    }
    config.paths.assign(pathCount, win::DISPLAYCONFIG_PATH_INFO{});
    config.modes.assign(modeCount, win::DISPLAYCONFIG_MODE_INFO{});
    if (QueryDisplayConfig(win::QDC_ALL_PATHS, &pathCount, config.paths.data(), &modeCount,
                           config.modes.data(), nullptr) != win::ERROR_SUCCESS) {
        return false;
    }
    // The counts now say how many records are valid; more than the arrays hold is no answer.
    if (pathCount > config.paths.size() || modeCount > config.modes.size()) {
        return false;
    }
    config.paths.resize(pathCount);
    config.modes.resize(modeCount);
    return true;
}

bool CDisplayMgr::IsSingleBuiltInPanel(std::span<const win::DISPLAYCONFIG_PATH_INFO> paths,
                                       std::span<const win::DISPLAYCONFIG_MODE_INFO> modes) {
    const win::DISPLAYCONFIG_PATH_INFO* active = nullptr;
    for (const auto& path : paths) {
        if ((path.flags & win::DISPLAYCONFIG_PATH_ACTIVE) == 0) {
            continue;
        }
        if (active != nullptr) {
            return false; // a clone or an extended desktop
        }
        active = &path;
    }
    if (active == nullptr) {
        return false;
    }
    // A source mode index outside the mode array names no mode: not the panel at the origin.
    win::UINT32 index = active->sourceInfo.modeInfoIdx;
    if (index >= modes.size()) {
        return false;
    }
    const win::POINTL& position = modes[index].sourceMode.position;
    return position.x == 0 && position.y == 0 &&
           active->targetInfo.outputTechnology == win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
}

Direction CDisplayMgr::DirectionOfRotation(win::DISPLAYCONFIG_ROTATION rotation) {
    switch (rotation) {
    case win::DISPLAYCONFIG_ROTATION_IDENTITY:
        return 0;
    case win::DISPLAYCONFIG_ROTATION_ROTATE90:
        return 90;
    case win::DISPLAYCONFIG_ROTATION_ROTATE180:
        return 180;
    case win::DISPLAYCONFIG_ROTATION_ROTATE270:
        return 270;
    default:
        return -1;
    }
}

win::DISPLAYCONFIG_ROTATION CDisplayMgr::RotationForDirection(Direction direction) {
    switch (direction) {
    case 90:
        return win::DISPLAYCONFIG_ROTATION_ROTATE90;
    case 180:
        return win::DISPLAYCONFIG_ROTATION_ROTATE180;
    case 270:
        return win::DISPLAYCONFIG_ROTATION_ROTATE270;
    default:
        return win::DISPLAYCONFIG_ROTATION_IDENTITY;
    }
}

const CDisplayMgr::Configuration* CDisplayMgr::CurrentConfiguration() {
    if (sharing && shared) {
        return &kept;
    }
    // The kept lists' storage serves every query; assign() reuses it while it is large enough.
    if (!QueryConfiguration(kept)) {
        shared = false;
        return nullptr;
    }
    shared = sharing;
    return &kept;
}

int CDisplayMgr::IsSingleLCD() {
    if (apiAvailable == 0) {
        return 0;
    }
    const Configuration* config = CurrentConfiguration();
    if (config == nullptr) {
        return 0;
    }
    int single = IsSingleBuiltInPanel(config->paths, config->modes) ? 1 : 0;
    if (sharing) {
        singlePanelAnswer = single;
    }
    return single;
}

int CDisplayMgr::GetRotation(Direction& direction) {
    direction = -1;
    if (apiAvailable == 0) {
        return 0;
    }
    const Configuration* config = CurrentConfiguration();
    if (config == nullptr || config->paths.empty()) {
        return 0;
    }
    direction = DirectionOfRotation(config->paths[0].targetInfo.rotation);
    return 1;
}

int CDisplayMgr::SetRotation(Direction direction) {
    if (apiAvailable == 0) {
        return 0;
    }
    const Configuration* current = CurrentConfiguration();
    // Whatever happens, what was queried no longer describes the display: the next question
    // asks again.
    shared = false;
    if (current == nullptr || kept.paths.empty()) {
        return 0;
    }
    kept.paths[0].targetInfo.rotation = RotationForDirection(direction);
    win::LONG result = SetDisplayConfig(
        static_cast<win::UINT32>(kept.paths.size()), kept.paths.data(),
        static_cast<win::UINT32>(kept.modes.size()), kept.modes.data(), kApplyFlags);
    return result == win::ERROR_SUCCESS ? 1 : 0;
}
