// A parsed scenario played through the whole program: the machine it describes, orientix.exe
// started on it, and its timeline of events, for any scenario text that parses. Scenarios
// longer than a minute of virtual time are passed over (a day of ticks is the soak's work).
#include "player.h"
#include "program.h"
#include "scenario.h"
#include "scenario_input.h"
#include "setup.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::uint64_t kLongestMs = 60000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vt::Program program = vt::OrientixProgram();
    std::optional<vt::Scenario> parsed =
        fuzz::ParsedScenario(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) {
        return 0;
    }
    const vt::Scenario& scenario = *parsed;
    if (scenario.events.back().atMs > kLongestMs) {
        return 0;
    }
    vt::PlayOptions options;
    options.dataFolder = std::string(ORIENTIX_SOURCE_DIR) + "/data";
    options.trace = true; // the trace's formatting is played as well
    try {
        vt::PlayResult result = vt::Play(scenario, options, program);
        if (result.lines.empty()) {
            std::abort(); // a played scenario has at least its start on the timeline
        }
    } catch (const vt::ScenarioError&) {
        // a switch the machine lacks: refused before anything runs
    }
    return 0;
}
