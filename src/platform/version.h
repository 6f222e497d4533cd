// The operating-system version (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The caller sets dwOSVersionInfoSize to the size of its record; any other size than that of
// OSVERSIONINFOW (276) or OSVERSIONINFOEXW (284) is refused with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExW(OSVERSIONINFOW* versionInformation);

} // namespace win
