/*
 * Fills the caller's version structure from the current Machine's settings, after checking the
 * pointer and the size field that the caller must set beforehand.
 */
#include "platform/sim/version.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"

namespace win {

BOOL GetVersionExW(OSVERSIONINFOW* versionInformation) {
    // OSVERSIONINFOEXW adds two words, a word and two bytes behind szCSDVersion.
    constexpr DWORD kExtendedSize = sizeof(OSVERSIONINFOW) + 8;
    if (versionInformation == nullptr) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return 0;
    }
    // Both structure sizes are accepted, but only the fields of the basic one are written; the
    // extended fields keep the caller's values.
    if (versionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
        versionInformation->dwOSVersionInfoSize != kExtendedSize) {
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return 0;
    }
    const sim::OsVersion& version = sim::Machine::Current().version;
    versionInformation->dwMajorVersion = version.major;
    versionInformation->dwMinorVersion = version.minor;
    versionInformation->dwBuildNumber = version.build;
    versionInformation->dwPlatformId = version.platformId;
    std::u16string_view pack = version.servicePack;
    std::size_t n = 0;
    // Stops one element short of the array so that the terminator fits. "Service Pack 1" fills
    // indexes 0 to 13 and the zero goes to 14; longer text is cut.
    for (; n < pack.size() && n + 1 < std::size(versionInformation->szCSDVersion); ++n) {
        versionInformation->szCSDVersion[n] = pack[n];
    }
    versionInformation->szCSDVersion[n] = 0;
    return 1;
}

} // namespace win
