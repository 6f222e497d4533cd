// Plays a scenario: a fresh simulated machine shaped as the scenario says, the program started
// on it with its command line, and the timeline's events fed from the window manager's idle
// hook at their times on the virtual clock, while the timeline notes what the program does.
#pragma once

#include "scenario.h"
#include "timeline.h"

#include <cstdint>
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
    // The machine looked at before each trace line, so that the timeline's lines stand in their
    // order among them; without, only between messages (the series' steps are timed the same,
    // as the clock stands still while a message is handled): for a score, which reads only them.
    bool pollAtTraceLines = true;
    // The observer's decisions at each tick, which the timeline reads from the program's trace
    // (DebugLevel 1 unless the scenario sets one). A score reads only the display and the gain,
    // and does without: the program then writes no trace, a good half of a play's time.
    bool decisions = true;
    // Called as each event of the timeline is due, before it happens, on the playing machine.
    std::function<void(const Event&)> beforeEvent;
    // Asked whenever the program waits for a message while its button offers a turn, with the
    // time, when the button appeared and the rotation offered: true taps the button (the offer
    // score's user, who takes the offers of what is wanted).
    std::function<bool(std::uint64_t atMs, std::uint64_t shownSinceMs, int offered)> tapOffer;
};

// What the program cost the machine while it ran: the wake-ups of its thread by a timer, the
// sensor's sample reads, the display configuration queries, the registry calls and the calls of
// the access library (each an EC transaction or more).
struct PowerCounts {
    std::uint64_t playedMs = 0;
    std::uint64_t wakeUps = 0;
    std::uint64_t sensorReads = 0;
    std::uint64_t displayQueries = 0;
    std::uint64_t registryCalls = 0;
    std::uint64_t ecCalls = 0;

    PowerCounts operator+(const PowerCounts& more) const {
        return {playedMs + more.playedMs,           wakeUps + more.wakeUps,
                sensorReads + more.sensorReads,     displayQueries + more.displayQueries,
                registryCalls + more.registryCalls, ecCalls + more.ecCalls};
    }
    PowerCounts operator-(const PowerCounts& before) const {
        return {playedMs - before.playedMs,           wakeUps - before.wakeUps,
                sensorReads - before.sensorReads,     displayQueries - before.displayQueries,
                registryCalls - before.registryCalls, ecCalls - before.ecCalls};
    }
};

// The counts per hour of play, rounded; all 0 for a play that took no time.
PowerCounts PerHour(const PowerCounts& counts);
// A table of the counts per hour, one row per title.
std::string PowerTable(const std::vector<std::pair<std::string, PowerCounts>>& rows);

struct PlayResult {
    std::vector<std::string> lines;
    Series series;
    PowerCounts power;
    std::optional<int> exitCode; // when the program ended before the scenario did
};

// Balloons leave the notification area after this long, unless clicked.
inline constexpr std::uint64_t kBalloonShowsMs = 5000;

// Throws ScenarioError when the machine cannot do what the timeline asks (a switch it lacks).
PlayResult Play(const Scenario& scenario, const PlayOptions& options, const Program& program);

} // namespace vt
