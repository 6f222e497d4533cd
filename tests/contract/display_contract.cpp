// What the display manager relies on of the version record and of User32's display
// configuration functions, bound at run time, on the sim and under Wine alike. Wine answers
// with one active path on an external DisplayPort output and its SetDisplayConfig is a stub,
// so rotations themselves are proven on the sim only.
#include "harness.h"

#include "devices/CDisplayMgr.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/modules.h"
#include "platform/version.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using win::UINT32;

TEST(DisplayContract, VersionRecordOf276BytesIsFilled) {
    win::OSVERSIONINFOW info;
    std::memset(&info, 0, sizeof(info));
    static_assert(sizeof(info) == 276);
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_NE(win::GetVersionExW(&info), 0);
    EXPECT_GE(info.dwMajorVersion, 6u); // Windows 7 or later, whichever Wine pretends to be
    EXPECT_NE(info.dwBuildNumber, 0u);
    EXPECT_EQ(info.dwPlatformId, win::VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwOSVersionInfoSize, 276u);
    EXPECT_LT(std::char_traits<char16_t>::length(info.szCSDVersion), 128u);
}

TEST(DisplayContract, VersionRecordOfAnotherSizeIsRefused) {
    for (win::DWORD size : {0u, 275u, 277u}) {
        win::OSVERSIONINFOW info;
        std::memset(&info, 0, sizeof(info));
        info.dwOSVersionInfoSize = size;
        EXPECT_EQ(win::GetVersionExW(&info), 0) << size;
        EXPECT_EQ(info.dwMajorVersion, 0u);
        EXPECT_EQ(info.dwMinorVersion, 0u);
    }
}

// User32.dll loaded by its bare name, as the display manager loads it, with its four entry
// points bound through the seam's types.
class DisplayApi : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = win::LoadLibraryW(u"User32.dll");
        ASSERT_NE(module_, nullptr);
        bufferSizes_ = Bind<win::PFN_GetDisplayConfigBufferSizes>("GetDisplayConfigBufferSizes");
        query_ = Bind<win::PFN_QueryDisplayConfig>("QueryDisplayConfig");
        set_ = Bind<win::PFN_SetDisplayConfig>("SetDisplayConfig");
        deviceInfo_ = Bind<win::PFN_DisplayConfigGetDeviceInfo>("DisplayConfigGetDeviceInfo");
        ASSERT_NE(bufferSizes_, nullptr);
        ASSERT_NE(query_, nullptr);
        ASSERT_NE(set_, nullptr);
        ASSERT_NE(deviceInfo_, nullptr);
    }
    void TearDown() override {
        if (module_ != nullptr) {
            EXPECT_NE(win::FreeLibrary(module_), 0);
        }
    }

    template <typename Function>
    Function Bind(const char* name) {
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(win::GetProcAddress(module_, name)));
    }

    struct Answer {
        UINT32 sizedPaths = 0;
        UINT32 sizedModes = 0;
        std::vector<win::DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<win::DISPLAYCONFIG_MODE_INFO> modes;
    };
    Answer QueryAll() {
        Answer a;
        EXPECT_EQ(bufferSizes_(win::QDC_ALL_PATHS, &a.sizedPaths, &a.sizedModes),
                  win::ERROR_SUCCESS);
        a.paths.assign(a.sizedPaths, win::DISPLAYCONFIG_PATH_INFO{});
        a.modes.assign(a.sizedModes, win::DISPLAYCONFIG_MODE_INFO{});
        UINT32 paths = a.sizedPaths;
        UINT32 modes = a.sizedModes;
        EXPECT_EQ(
            query_(win::QDC_ALL_PATHS, &paths, a.paths.data(), &modes, a.modes.data(), nullptr),
            win::ERROR_SUCCESS);
        EXPECT_LE(paths, a.sizedPaths);
        EXPECT_LE(modes, a.sizedModes);
        a.paths.resize(std::min(paths, a.sizedPaths));
        a.modes.resize(std::min(modes, a.sizedModes));
        return a;
    }

    win::HMODULE module_ = nullptr;
    win::PFN_GetDisplayConfigBufferSizes bufferSizes_ = nullptr;
    win::PFN_QueryDisplayConfig query_ = nullptr;
    win::PFN_SetDisplayConfig set_ = nullptr;
    win::PFN_DisplayConfigGetDeviceInfo deviceInfo_ = nullptr;
};

TEST_F(DisplayApi, MissingExportIsNull) {
    EXPECT_EQ(win::GetProcAddress(module_, "QueryDisplayConfigEx"), nullptr);
    EXPECT_EQ(win::GetProcAddress(module_, "querydisplayconfig"), nullptr); // names are exact
}

TEST_F(DisplayApi, AllPathsQueryHasAnActivePathWithItsModes) {
    Answer a = QueryAll();
    ASSERT_GE(a.paths.size(), 1u);
    int active = 0;
    for (const auto& path : a.paths) {
        if ((path.flags & win::DISPLAYCONFIG_PATH_ACTIVE) == 0) {
            continue;
        }
        ++active;
        ASSERT_LT(path.sourceInfo.modeInfoIdx, a.modes.size());
        const auto& source = a.modes[path.sourceInfo.modeInfoIdx];
        EXPECT_EQ(source.infoType, win::DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE);
        EXPECT_EQ(source.id, path.sourceInfo.id);
        EXPECT_GT(source.sourceMode.width, 0u);
        EXPECT_GT(source.sourceMode.height, 0u);
        ASSERT_LT(path.targetInfo.modeInfoIdx, a.modes.size());
        EXPECT_EQ(a.modes[path.targetInfo.modeInfoIdx].infoType,
                  win::DISPLAYCONFIG_MODE_INFO_TYPE_TARGET);
        EXPECT_GE(path.targetInfo.rotation, win::DISPLAYCONFIG_ROTATION_IDENTITY);
        EXPECT_LE(path.targetInfo.rotation, win::DISPLAYCONFIG_ROTATION_ROTATE270);
    }
    EXPECT_GE(active, 1);
    // The active paths come first.
    EXPECT_NE(a.paths[0].flags & win::DISPLAYCONFIG_PATH_ACTIVE, 0u);
    // Some desktop lies at the origin: the primary one.
    bool origin = false;
    for (const auto& mode : a.modes) {
        origin |= mode.infoType == win::DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE &&
                  mode.sourceMode.position.x == 0 && mode.sourceMode.position.y == 0;
    }
    EXPECT_TRUE(origin);
}

TEST_F(DisplayApi, TopologyIdentifierOnlyWithTheDatabaseQuery) {
    Answer a = QueryAll();
    UINT32 paths = a.sizedPaths;
    UINT32 modes = a.sizedModes;
    std::vector<win::DISPLAYCONFIG_PATH_INFO> pathArray(paths);
    std::vector<win::DISPLAYCONFIG_MODE_INFO> modeArray(modes);
    win::DISPLAYCONFIG_TOPOLOGY_ID topology{};
    EXPECT_EQ(
        query_(win::QDC_ALL_PATHS, &paths, pathArray.data(), &modes, modeArray.data(), &topology),
        win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(bufferSizes_(0x8, &paths, &modes), win::ERROR_INVALID_PARAMETER);
}

TEST_F(DisplayApi, QueryIntoEmptyArraysFails) {
    // What a machine without any display path leaves the display manager with.
    win::DISPLAYCONFIG_PATH_INFO path{};
    win::DISPLAYCONFIG_MODE_INFO mode{};
    UINT32 paths = 0;
    UINT32 modes = 0;
    EXPECT_NE(query_(win::QDC_ALL_PATHS, &paths, &path, &modes, &mode, nullptr),
              win::ERROR_SUCCESS);
}

TEST_F(DisplayApi, ValidatingTheQueriedConfigurationSucceeds) {
    // Validation only: nothing changes, on Windows or anywhere else.
    Answer a = QueryAll();
    EXPECT_EQ(set_(static_cast<UINT32>(a.paths.size()), a.paths.data(),
                   static_cast<UINT32>(a.modes.size()), a.modes.data(),
                   win::SDC_VALIDATE | win::SDC_USE_SUPPLIED_DISPLAY_CONFIG),
              win::ERROR_SUCCESS);
}

// The display manager's own binding and query against this platform's User32 (Wine reports
// Windows 7, as the sim does by default). Rotating is left to the sim.
TEST(DisplayContract, DisplayManagerBindsAndReadsTheRotation) {
    CDisplayMgr display;
    ASSERT_EQ(display.Initialize(), 1);
    Direction direction = 12345;
    ASSERT_EQ(display.GetRotation(direction), 1);
    EXPECT_TRUE(direction == 0 || direction == 90 || direction == 180 || direction == 270)
        << direction;
}

} // namespace
