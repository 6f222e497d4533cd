// Shapes a fresh simulated machine as a scenario describes it: the maker's registry data, the
// shock-sensor driver and access library, the displays, and the program folder on a temporary
// copy of the installation data with the scenario's setting.ini changes.
#pragma once

#include "scenario.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sim {
class Machine;
}

namespace vt {

// The maker's registry data of each product, as .reg text (docs/scenarios.md shows it).
std::u16string ProductRegistry(Product product);

inline constexpr const char16_t* kButtonsKey =
    u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";
inline constexpr const char16_t* kPxmKey = u"Software\\Korvane\\PXM";
inline constexpr const char16_t* kProductKey = u"Software\\Korvane\\Orientix";

// A folder that removes itself.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Applies the changes to the INI file in place, keeping its encoding (UTF-16LE with byte-order
// mark, or single bytes) and its CR LF line ends.
void EditIniFile(const std::filesystem::path& file, const std::vector<SettingOverride>& changes);

// Everything but the sensor's samples, which the player feeds.
void SetUpMachine(sim::Machine& machine, const Scenario& scenario,
                  const std::filesystem::path& dataFolder, const TempFolder& temp);

// The button driver's switches, set as the hardware reports them. Throws ScenarioError (naming
// the event's line) when the machine has no such switch.
void SetDocked(sim::Machine& machine, const Scenario& scenario, const Event& event, bool docked);
void SetTabletMode(sim::Machine& machine, const Scenario& scenario, const Event& event, bool on);
// Whether the tablet-mode switch reports tablet mode now, as the installation reads it.
bool TabletModeOn(sim::Machine& machine);
// Checks that every dock and tablet-mode event of the timeline has its switch.
void CheckSwitches(sim::Machine& machine, const Scenario& scenario);

// The monitors of a topology; the panel keeps its rotation.
void ShowTopology(sim::Machine& machine, Topology topology);

} // namespace vt
