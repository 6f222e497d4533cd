// The virtual tablet's scenario parser over any text: a scenario, or ScenarioError naming what
// is wrong; never another exception or a crash. A parsed timeline runs forwards and ends with
// one end event.
#include "scenario.h"
#include "scenario_input.h"
#include "setup.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<vt::Scenario> parsed =
        fuzz::ParsedScenario(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) {
        return 0;
    }
    const vt::Scenario& scenario = *parsed;
    if (scenario.events.empty() || scenario.events.back().kind != vt::Event::Kind::End) {
        std::abort();
    }
    for (std::size_t i = 1; i < scenario.events.size(); ++i) {
        if (scenario.events[i].atMs < scenario.events[i - 1].atMs ||
            (scenario.events[i - 1].kind == vt::Event::Kind::End)) {
            std::abort();
        }
    }
    return 0;
}
