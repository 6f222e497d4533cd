// Plays a scenario: a fresh simulated machine shaped as the scenario says, the program started
// on it with its command line, and the timeline's events fed from the window manager's idle
// hook at their times on the virtual clock, while the timeline notes what the program does.
#pragma once

#include "scenario.h"
#include "timeline.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The program under play: orientix.exe as a start with this command-line tail runs it on the
// current simulated machine, and its exit code. `Attach` may give the timeline a look at what
// the program keeps that the machine does not show.
struct Program {
    std::function<int(const std::u16string& tail)> run;
    std::function<void(ProgramProbe&)> attach;
};

struct PlayOptions {
    std::filesystem::path dataFolder; // the installation data, copied into the program folder
    bool trace = false;               // the trace lines in the timeline (DebugLevel 1 if unset)
    // Every sensor read in the result's series (for the drawing); a long play may do without.
    bool sensorSeries = true;
    // Called as each event of the timeline is due, before it happens, on the playing machine.
    std::function<void(const Event&)> beforeEvent;
};

struct PlayResult {
    std::vector<std::string> lines;
    Series series;
    std::optional<int> exitCode; // when the program ended before the scenario did
};

// Balloons leave the notification area after this long, unless clicked.
inline constexpr std::uint64_t kBalloonShowsMs = 5000;

// Throws ScenarioError when the machine cannot do what the timeline asks (a switch it lacks).
PlayResult Play(const Scenario& scenario, const PlayOptions& options, const Program& program);

} // namespace vt
