// The whole command line through the start of a process: orientix.exe started with any tail on
// a fresh simulated slate, with nothing running, with a resident copy that ends when told, or
// with one that never ends. A start that becomes the resident copy runs for a few seconds of
// virtual time and is then ended from its menu.
//
// Input: one byte for the resident copy (0 none, 1 one that ends, 2 one that never ends), then
// the tail as UTF-16LE code units.
#include "platform/sim/machine.h"
#include "platform/windows.h"
#include "program.h"
#include "scenario.h"
#include "setup.h"
#include "shell/CommandLine.h"
#include "shell/TrayMenu.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint64_t kRunsForMs = 3000;
constexpr std::uint64_t kGivesUpMs = 60000; // a start that will not end is a fault

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    static const vt::Program program = vt::OrientixProgram();
    static const vt::Scenario slate = vt::ParseScenario("product slate\n", "fuzz.scenario");
    static const std::filesystem::path dataFolder = std::string(ORIENTIX_SOURCE_DIR) + "/data";

    std::u16string tail;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        tail.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    if (std::size_t nul = tail.find(u'\0'); nul != std::u16string::npos) {
        tail.resize(nul); // a command line ends at its terminating zero
    }

    vt::TempFolder temp;
    sim::Machine machine;
    vt::SetUpMachine(machine, slate, dataFolder, temp);
    const int resident = data[0] % 3;
    if (resident != 0) {
        sim::Process& copy =
            machine.kernel.AddProcess(u"\"C:\\Program Files\\Korvane\\Orientix\\orientix.exe\"");
        copy.endDelayMs = resident == 1 ? 200 : -1;
        machine.kernel.HoldMutex(kResidentName, copy.id);
        machine.kernel.AddWindow(copy.id, kResidentName, u"");
    }
    bool exitAsked = false;
    machine.windows.onIdle = [&](std::uint64_t nextTimer) {
        std::uint64_t now = machine.clock.Now();
        if (now >= kGivesUpMs) {
            std::abort();
        }
        win::HWND own = nullptr;
        for (const sim::Window* w : machine.windows.Windows()) {
            if (w->processId == sim::kThisProcessId && w->className == kResidentName) {
                own = w->hwnd;
            }
        }
        // Ended once its timers have run for a while, or at once when none would run before.
        if (own != nullptr && !exitAsked && (now >= kRunsForMs || nextTimer > kRunsForMs)) {
            exitAsked = true;
            machine.windows.Post(own, win::WM_COMMAND, IDM_EXIT, 0);
            return true;
        }
        return false;
    };
    program.run(tail);
    machine.windows.onIdle = nullptr;

    // Whatever the start did, it leaves no handle of its process open and no window behind.
    if (machine.kernel.OpenHandleCount() != 0) {
        std::abort();
    }
    for (const sim::Window* w : machine.windows.Windows()) {
        if (w->processId == sim::kThisProcessId) {
            std::abort();
        }
    }
    return 0;
}
