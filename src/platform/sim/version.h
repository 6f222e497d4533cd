// The version that GetVersionExW reports on the simulated machine: Windows 7 SP1 unless a test
// or scenario says otherwise.
#pragma once

#include "platform/version.h"

#include <string>

namespace sim {

struct OsVersion {
    win::DWORD major = 6;
    win::DWORD minor = 1;
    win::DWORD build = 7601;
    win::DWORD platformId = win::VER_PLATFORM_WIN32_NT;
    std::u16string servicePack = u"Service Pack 1";
};

} // namespace sim
