// The display configuration records and the version record are Windows' own layouts; the system
// calls the bound User32 entry points with them directly, so any drift would corrupt the calls.
#include "platform/display.h"
#include "platform/version.h"

// Most of these constants are macros in <windows.h>, which would rename the seam's own: take
// the seam's values before it is included and compare them after.
#define ORIENTIX_CONSTANTS(X)                                                                      \
    X(QDC_ALL_PATHS)                                                                               \
    X(QDC_ONLY_ACTIVE_PATHS)                                                                       \
    X(QDC_DATABASE_CURRENT)                                                                        \
    X(SDC_USE_SUPPLIED_DISPLAY_CONFIG)                                                             \
    X(SDC_VALIDATE)                                                                                \
    X(SDC_APPLY)                                                                                   \
    X(SDC_SAVE_TO_DATABASE)                                                                        \
    X(SDC_ALLOW_CHANGES)                                                                           \
    X(SDC_TOPOLOGY_SUPPLIED)                                                                       \
    X(SDC_USE_DATABASE_CURRENT)                                                                    \
    X(DISPLAYCONFIG_PATH_ACTIVE)                                                                   \
    X(DISPLAYCONFIG_PATH_MODE_IDX_INVALID)                                                         \
    X(DISPLAYCONFIG_SOURCE_IN_USE)                                                                 \
    X(DISPLAYCONFIG_TARGET_IN_USE)                                                                 \
    X(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL)                                                    \
    X(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI)                                                        \
    X(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EXTERNAL)                                        \
    X(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_OTHER)                                                       \
    X(DISPLAYCONFIG_ROTATION_IDENTITY)                                                             \
    X(DISPLAYCONFIG_ROTATION_ROTATE90)                                                             \
    X(DISPLAYCONFIG_ROTATION_ROTATE180)                                                            \
    X(DISPLAYCONFIG_ROTATION_ROTATE270)                                                            \
    X(DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE)                                                         \
    X(DISPLAYCONFIG_MODE_INFO_TYPE_TARGET)                                                         \
    X(VER_PLATFORM_WIN32_NT)

// The token is pasted unexpanded, so X(SDC_APPLY) yields seam_SDC_APPLY = win::SDC_APPLY and keeps
// the seam's value under a name of its own. This expansion must stay above the <windows.h>
// include: once SDC_APPLY is a macro, win::SDC_APPLY no longer names the seam's constant.
#define ORIENTIX_TAKE(name) constexpr unsigned long long seam_##name = win::name;
namespace {
ORIENTIX_CONSTANTS(ORIENTIX_TAKE)
}
#undef ORIENTIX_TAKE

#include "platform/win32/win32_edge.h"

#include <cstddef>

// On x64 Windows has one ordinary calling convention, so function pointer types need no __stdcall
// to match the system's. A 32-bit build would need it, and stops here.
static_assert(sizeof(void*) == 8, "the display entry point types assume the x64 convention");

// Compares where a field starts and how many bytes it takes, and reports a mismatch as
// "type.field". Both tests are needed: a narrower field can leave its neighbours' offsets
// unchanged because of padding. Types are not compared, so a signed field in place of an unsigned
// one of the same size passes.
#define ORIENTIX_SAME_FIELD(type, field)                                                           \
    static_assert(offsetof(win::type, field) == offsetof(::type, field) &&                         \
                      sizeof(win::type::field) == sizeof(::type::field),                           \
                  #type "." #field)

// LUID and POINTL are embedded in the records below, so a size error here would move the fields
// after them. Only their total size is compared; the order of their own members has to be kept by
// hand.
static_assert(sizeof(win::LUID) == sizeof(::LUID));
static_assert(sizeof(win::POINTL) == sizeof(::POINTL));

// The size check complements the field checks: it also catches an extra trailing member or
// different tail padding. Here the fields give 8 + 4 + 4 + 4 = 20 bytes.
static_assert(sizeof(win::DISPLAYCONFIG_PATH_SOURCE_INFO) ==
              sizeof(::DISPLAYCONFIG_PATH_SOURCE_INFO));
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_SOURCE_INFO, adapterId);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_SOURCE_INFO, id);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_SOURCE_INFO, modeInfoIdx);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_SOURCE_INFO, statusFlags);

// Offsets run 0, 8, 12, 16, 20, 24, 28, 36, 40, 44, for 48 bytes in all. targetAvailable is a
// four-byte BOOL at 40; a C++ bool there would still leave statusFlags at 44, and only the field
// size comparison would notice.
static_assert(sizeof(win::DISPLAYCONFIG_PATH_TARGET_INFO) ==
              sizeof(::DISPLAYCONFIG_PATH_TARGET_INFO));
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, adapterId);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, id);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, modeInfoIdx);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, outputTechnology);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, rotation);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, scaling);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, refreshRate);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, scanLineOrdering);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, targetAvailable);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_TARGET_INFO, statusFlags);

// Paths are passed to Windows as arrays, so this size is also the stride: 20 for the source, 48
// for the target and 4 for the flags make 72. One byte of difference would misread each element
// after the first.
static_assert(sizeof(win::DISPLAYCONFIG_PATH_INFO) == sizeof(::DISPLAYCONFIG_PATH_INFO));
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_INFO, sourceInfo);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_INFO, targetInfo);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_PATH_INFO, flags);

// pixelRate is a 64-bit integer and gives the record 8-byte alignment. The four ratio or size
// pairs follow at 8, 16, 24 and 32, then two 4-byte values, which makes 48 bytes.
static_assert(sizeof(win::DISPLAYCONFIG_VIDEO_SIGNAL_INFO) ==
              sizeof(::DISPLAYCONFIG_VIDEO_SIGNAL_INFO));
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_VIDEO_SIGNAL_INFO, pixelRate);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_VIDEO_SIGNAL_INFO, hSyncFreq);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_VIDEO_SIGNAL_INFO, vSyncFreq);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_VIDEO_SIGNAL_INFO, activeSize);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_VIDEO_SIGNAL_INFO, totalSize);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_VIDEO_SIGNAL_INFO, videoStandard);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_VIDEO_SIGNAL_INFO, scanLineOrdering);

// This is the 20-byte source variant of the mode record below; position is a POINTL, whose size
// was checked above.
static_assert(sizeof(win::DISPLAYCONFIG_SOURCE_MODE) == sizeof(::DISPLAYCONFIG_SOURCE_MODE));
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_SOURCE_MODE, width);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_SOURCE_MODE, height);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_SOURCE_MODE, pixelFormat);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_SOURCE_MODE, position);

// targetMode and sourceMode share storage: Windows places both at offset 16, after 4 + 4 + 8
// bytes, so the seam must overlay them too. infoType tells which one is valid. The larger target
// variant sets the size, 16 + 48 = 64 bytes, which is also the stride of a mode array.
static_assert(sizeof(win::DISPLAYCONFIG_MODE_INFO) == sizeof(::DISPLAYCONFIG_MODE_INFO));
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_MODE_INFO, infoType);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_MODE_INFO, id);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_MODE_INFO, adapterId);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_MODE_INFO, targetMode);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_MODE_INFO, sourceMode);

// The header opens each device information packet, so its 20 bytes fix where the packet's own data
// can begin. Its size field counts the whole packet, not just the header.
static_assert(sizeof(win::DISPLAYCONFIG_DEVICE_INFO_HEADER) ==
              sizeof(::DISPLAYCONFIG_DEVICE_INFO_HEADER));
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_DEVICE_INFO_HEADER, type);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_DEVICE_INFO_HEADER, size);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_DEVICE_INFO_HEADER, adapterId);
ORIENTIX_SAME_FIELD(DISPLAYCONFIG_DEVICE_INFO_HEADER, id);

static_assert(sizeof(win::OSVERSIONINFOW) == sizeof(::OSVERSIONINFOW));
// Five 4-byte numbers and 128 UTF-16 units give 20 + 256 = 276. The literal also pins the plain
// record, as the extended variant is larger.
static_assert(sizeof(win::OSVERSIONINFOW) == 276);
ORIENTIX_SAME_FIELD(OSVERSIONINFOW, dwOSVersionInfoSize);
ORIENTIX_SAME_FIELD(OSVERSIONINFOW, dwMajorVersion);
ORIENTIX_SAME_FIELD(OSVERSIONINFOW, dwMinorVersion);
ORIENTIX_SAME_FIELD(OSVERSIONINFOW, dwBuildNumber);
ORIENTIX_SAME_FIELD(OSVERSIONINFOW, dwPlatformId);
ORIENTIX_SAME_FIELD(OSVERSIONINFOW, szCSDVersion);

// Pasting keeps the raw spelling for seam_##name, while the plain use of name expands to the
// Windows macro or finds the Windows enumerator. The step through UINT32 matters for negative
// enumerators: DISPLAYCONFIG_OUTPUT_TECHNOLOGY_OTHER is -1 and becomes 0xFFFFFFFF, where a direct
// cast to 64 bits would sign-extend it. The seam's constants must therefore hold the unsigned
// 32-bit pattern.
#define ORIENTIX_SAME_CONSTANT(name)                                                               \
    static_assert(seam_##name == static_cast<unsigned long long>(static_cast<UINT32>(name)), #name);
// To cover another constant, add it to the list: the same list drives both the capture and this
// comparison, so neither can be forgotten.
ORIENTIX_CONSTANTS(ORIENTIX_SAME_CONSTANT)

#undef ORIENTIX_SAME_CONSTANT
#undef ORIENTIX_SAME_FIELD
#undef ORIENTIX_CONSTANTS

namespace win {

// The caller must set dwOSVersionInfoSize before the call, since Windows checks it and fails on an
// unknown size. From Windows 8.1 on, the version reported depends on the program's manifest.
BOOL GetVersionExW(OSVERSIONINFOW* versionInformation) {
#if defined(_MSC_VER)
#pragma warning(suppress : 4996) // deprecated since Windows 8.1; the system targets Windows 7
#endif
    return ::GetVersionExW(reinterpret_cast<::OSVERSIONINFOW*>(versionInformation));
}

} // namespace win
