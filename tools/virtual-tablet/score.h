// The detection score: how well a way of deciding the display's orientation serves the user on
// motion scenarios, from the orientation the user wanted (the motion events' ground truth) and
// the orientation the display showed, over time.
//
//   wrong turn     the display turned to an orientation the user did not want at that moment
//   wanted turn    the wish changed to another orientation; its latency runs from the start of
//                  the change to the display showing it, and it is missed when the display does
//                  not show it before the wish changes again or the scenario ends
//   wrong time     any time the display differs from the wish, the waits of wanted turns included
#pragma once

#include "player.h"
#include "timeline.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vt {

class MotionModel;

struct TurnScore {
    std::uint64_t scoredMs = 0; // time with a wish
    int wrongTurns = 0;
    int wantedTurns = 0;
    int missedTurns = 0;
    std::vector<std::uint64_t> latenciesMs;
    std::uint64_t wrongMs = 0;

    double Hours() const { return static_cast<double>(scoredMs) / 3600000.0; }
    double WrongTurnsPerHour() const;
    std::uint64_t LatencyPercentile(int percent) const; // nearest rank; 0 without turns
    double WrongTimePercent() const;
};

// Adds one run: the wish and the display as steps, up to endMs.
void AddRun(TurnScore& score, const std::vector<Step>& wanted, const std::vector<Step>& display,
            std::uint64_t endMs);

// One way of deciding: Orientix with some setting.ini lines, or a reference algorithm that
// turns the display from the readings of a motion model, sampled every periodMs.
struct Contender {
    std::string name;
    std::vector<SettingOverride> settings; // Orientix: on top of the shipped data
    // A reference: the display's steps over [0, endMs] on the given motion (empty for Orientix).
    std::function<std::vector<Step>(const MotionModel&, std::uint64_t endMs)> reference;
};

struct ScoreRow {
    std::string name;
    TurnScore score;
    PowerCounts power = {}; // over the corpus; playedMs 0 for a contender that is not the program
};

// The recommended setting.ini lines (docs/detection.md), and the contenders the detection
// report compares, in its order.
std::vector<SettingOverride> RecommendedSettings();
std::vector<Contender> DetectionContenders();
// The goals of the detection options checked on the scores: the recommended set against the
// seed defaults and the references (empty when those rows are missing).
std::string GoalLines(const std::vector<ScoreRow>& rows);

// Plays every scenario with every contender.
std::vector<ScoreRow> ScoreScenarios(const std::vector<Scenario>& scenarios,
                                     const std::vector<Contender>& contenders,
                                     const PlayOptions& options, const Program& program);

// orientix-sim --score: each argument a scenario or a folder of them (every .scenario below
// it, in name order). Exit codes as for the other modes.
int RunScore(const std::vector<std::filesystem::path>& paths, const PlayOptions& options,
             const Program& program, const std::optional<std::filesystem::path>& svg,
             std::ostream& out, std::ostream& err);

// The table as printed, in Markdown, with a line on the corpus above it.
std::string ScoreTable(const std::vector<ScoreRow>& rows);

// The scores drawn as an SVG picture: wrong turns per hour and latency, one row per way.
std::string DrawScoreSvg(const std::vector<ScoreRow>& rows, const std::string& title);

} // namespace vt
