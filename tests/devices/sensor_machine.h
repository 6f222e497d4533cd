// A simulated tablet for the shock-sensor tests: the maker's access library and filter driver
// are installed by the test that wants them, and the embedded controller's register log reads
// as a list of reads and writes.
#pragma once

#include "harness.h"

#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace sim {
inline void PrintTo(const EmbeddedController::Access& a, std::ostream* os) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s%u 0x%04X%s", a.write ? "W" : "R", a.reg, a.value,
                  a.status != 0 ? " refused" : "");
    *os << text;
}
} // namespace sim

namespace sensor_test {

using Access = sim::EmbeddedController::Access;
using win::DWORD;

inline Access R(DWORD reg, DWORD value) {
    return {false, reg, value, 0};
}
inline Access W(DWORD reg, DWORD value) {
    return {true, reg, value, 0};
}

class SensorMachineTest : public harness::PlatformTest {
protected:
    sim::Machine& M() { return sim::Machine::Current(); }
    sim::EmbeddedController& Ec() { return M().embeddedController; }
    std::vector<Access>& EcLog() { return Ec().log; }
    std::u16string InstallLibrary() { return sim::InstallAccessLibrary(M()); }
    void SetLibraryKey(const char16_t* name, std::u16string_view text) {
        SetString(win::HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey, name, text);
    }
};

} // namespace sensor_test
