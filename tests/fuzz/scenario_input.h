// What the two scenario targets share: which texts they take, parsed as a scenario file.
#pragma once

#include "scenario.h"
#include "setup.h"

#include <optional>
#include <string_view>

namespace fuzz {

// Names of host files that never end or are no files (a "registry FILE" line reads the file
// it names): left out, as a scenario author would never write them.
inline bool NamesADevice(std::string_view text) {
    for (std::string_view device : {"dev/", "proc/", "sys/"}) {
        if (text.find(device) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The text as a scenario of a folder of its own; none when it is left out or refused with a
// ScenarioError (any other exception is a finding and escapes).
inline std::optional<vt::Scenario> ParsedScenario(std::string_view text) {
    static const vt::TempFolder folder;
    if (NamesADevice(text)) {
        return std::nullopt;
    }
    try {
        return vt::ParseScenario(text, folder.Path() / "fuzz.scenario");
    } catch (const vt::ScenarioError&) {
        return std::nullopt;
    }
}

} // namespace fuzz
