// The maker's KVD71A9 access library on the simulated machine: a stand-in module whose ten
// exports drive the machine's embedded controller (Machine::embeddedController).
#pragma once

#include "platform/sim/modules.h"

#include <string>
#include <string_view>

namespace sim {

class Machine;

// The ten exports, each a plain function, by name.
Modules::Exports AccessLibraryExports();

// What the maker's installer does: the library file in the folder, and "InstPath" and
// "DllName" under HKEY_LOCAL_MACHINE "SOFTWARE\Korvane\KVD71A9". Answers the library's path.
std::u16string
InstallAccessLibrary(Machine& machine,
                     std::u16string_view folder = u"C:\\Program Files\\Korvane\\KVD71A9",
                     std::u16string_view dllName = u"KVD71A9.dll");

inline constexpr const char16_t* kAccessLibraryKey = u"SOFTWARE\\Korvane\\KVD71A9";

} // namespace sim
