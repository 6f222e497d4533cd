// The detection score: how well a way of deciding the display's orientation serves the user on
// motion scenarios, from the orientation the user wanted (the motion events' ground truth) and
// the orientation the display showed, over time.
//
//   wrong turn     the display turned to an orientation the user did not want at that moment;
//                  it costs by the labels (labels.h): during a glance by how long the glance
//                  stayed over, inside an ambiguous span nothing (counted as a lying turn)
//   wanted turn    the wish changed to another orientation; its latency runs from the start of
//                  the change to the display showing it, and it is missed when the display does
//                  not show it before the wish changes again or the scenario ends
//   wrong time     any time the display differs from the wish, the waits of wanted turns included
//   gain change    the antenna gain set high after low or low after high (each changes the tray
//                  icon's colour), in the scored time
#pragma once

#include "labels.h"
#include "motion.h"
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

struct Recording;

struct TurnScore {
    std::uint64_t scoredMs = 0; // time with a wish
    int wrongTurns = 0;         // every unwanted turn outside the ambiguous spans
    double wrongCost = 0;       // their cost, each from 0 to 1
    int lyingTurns = 0;         // turns inside an ambiguous span: neither wrong nor missed
    int wantedTurns = 0;
    int missedTurns = 0;
    std::vector<std::uint64_t> latenciesMs;
    std::uint64_t wrongMs = 0;
    int gainChanges = -1;   // -1: a way of deciding that sets no antenna gain
    PowerCounts power = {}; // the program's calls over the plays; playedMs 0 for a reference

    double Hours() const { return static_cast<double>(scoredMs) / 3600000.0; }
    double WrongTurnsPerHour() const;
    double WrongCostPerHour() const;
    std::uint64_t LatencyPercentile(int percent) const; // nearest rank; 0 without turns
    double WrongTimePercent() const;
    double GainChangesPerHour() const; // 0 without gain changes counted
};

// Adds one run: the labels (or the wish alone) and the display as steps, up to endMs.
void AddRun(TurnScore& score, const ScoreLabels& labels, const std::vector<Step>& display,
            std::uint64_t endMs);
void AddRun(TurnScore& score, const std::vector<Step>& wanted, const std::vector<Step>& display,
            std::uint64_t endMs);

// Adds one run's gain changes: the antenna gain as steps (1 high, 0 low, -1 not set), counted
// from the first wish on, up to endMs.
void AddGainChanges(TurnScore& score, const std::vector<Step>& wanted,
                    const std::vector<Step>& gain, std::uint64_t endMs);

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
};

// The recommended setting.ini lines (docs/detection.md), and the contenders the detection
// report compares, in its order.
std::vector<SettingOverride> RecommendedSettings();
std::vector<Contender> DetectionContenders();

// One corpus scored as it is and along its dimensions: names[0] "as is" and rows[0] its scores,
// then each dimension (slower glances, a noisier sensor, quicker or slower turns), every row in
// the order of the contenders.
struct DimensionScores {
    std::vector<std::string> names;
    std::vector<std::vector<ScoreRow>> rows;
};

// A row's worst over the dimensions (as it is among them): the wrong-turn cost per hour and its
// share of the first row's on the same dimension, the wrong and missed turns, and the median and
// p95 latency against the first row's on the same dimension.
struct Worst {
    double costPerHour = 0;
    double costShare = 0; // percent of the first row's
    std::string costWhere;
    int wrongTurns = 0;
    int missedTurns = 0;
    long long medianExtraMs = 0;
    long long p95ExtraMs = 0;
    std::string medianWhere;
};
std::vector<Worst> WorstOf(const DimensionScores& scores);

// The row chosen on the worst dimension: the least worst share of the first row's cost, below
// all of it, among the other Orientix rows (a reference sets no antenna gain) that miss no turn
// more than the first row on any dimension of any corpus given, and with `keepLatency` keep the
// median latency of all turns, as they are, at most +250 ms and the p95 at most +500 ms over the
// first row's; of the rows within a point of the least worst share, the one whose quick turns
// (the dimension "turns 0.3 s", else the turns as they are) have the lowest median.
std::optional<std::size_t> PickOnTheWorst(const std::vector<const DimensionScores*>& corpora,
                                          bool keepLatency = true);

// The goals of the detection options checked on the scores: the recommended set against the
// seed defaults on every dimension, on the corpus and held out, and the rows that beat each
// reference at its latency (empty when those rows are missing).
std::string GoalLines(const DimensionScores& corpus, const DimensionScores* heldOut);

// One scored run: the scenario played (a motion scenario, or a recording's raw samples) and
// the motion its references read, with the labels it is scored by.
struct ScoreCase {
    explicit ScoreCase(Scenario played);
    explicit ScoreCase(const Recording& recording);
    Scenario scenario;
    MotionModel motion;
    bool recorded = false;
};

// Each argument a motion scenario, a recording's label file (.recording) or a folder of them
// (every one below it, in name order). Throws ScenarioError.
std::vector<ScoreCase> LoadScoreCases(const std::vector<std::filesystem::path>& paths);

// One contender over every case; `progress` is told of each case before it is played.
TurnScore ScoreContender(const std::vector<ScoreCase>& cases, const Contender& contender,
                         const PlayOptions& options, const Program& program,
                         const std::function<void(const ScoreCase&)>& progress);
// Plays every case with every contender.
std::vector<ScoreRow> ScoreScenarios(const std::vector<ScoreCase>& cases,
                                     const std::vector<Contender>& contenders,
                                     const PlayOptions& options, const Program& program);

struct ScoreOptions {
    std::optional<std::uint64_t> glanceRampMs; // every glance at this ramp (else its scenario's)
    std::vector<std::uint64_t> moreRampsMs;    // dimension: glances at these ramps
    std::vector<double> noises;                // dimension: the sensor's noise times these
    std::vector<std::uint64_t> turnTimesMs;    // dimension: every deliberate turn this long
    std::uint64_t turnMs = 0;                  // every deliberate turn this long (0: as written)
    // The sessions no tuning sees ("SEED MINUTES" lines, orientix-sim --generate), scored apart.
    std::optional<std::filesystem::path> heldOut;
    double glanceSwayDeg = kGlanceSwayDeg; // how far glances sway while over
    int jobs = 1;                          // worker processes
    std::optional<std::string> row;        // only the contender of this name
};

// orientix-sim --score: the table and the goals on stdout, each row and scenario on `err` as
// it is played; with more ramps, the ramp table after them. Exit codes as for the other modes.
int RunScore(const std::vector<std::filesystem::path>& paths, const PlayOptions& options,
             const ScoreOptions& scoring, const Program& program,
             const std::optional<std::filesystem::path>& svg, std::ostream& out, std::ostream& err);

// How every row's cost changes as glances tilt over more slowly: one column a ramp (rows[i]
// scored at rampsMs[i], the first the primary), the worst of them, and the row to pick: among
// those that keep the goals, and miss no more turns than the first row at any of the `noisy`
// scores either (the corpus with a noisier sensor, each row in the same order).
inline constexpr const char* kRampTableHeading = "Wrong-turn cost as glances tilt over slower";
std::string RampTable(const std::vector<std::uint64_t>& rampsMs,
                      const std::vector<std::vector<ScoreRow>>& rows,
                      const std::vector<std::vector<ScoreRow>>& noisy = {});

// How every row's wrong and missed turns and latency change with a noisier sensor: rows[0] the
// score as it is (1x), rows[i] at noises[i - 1] times the model's noise.
inline constexpr const char* kNoiseTableHeading = "Turns as the sensor gets noisier";
std::string NoiseTable(const std::vector<double>& noises,
                       const std::vector<std::vector<ScoreRow>>& rows);
std::string NoiseText(double noise);

// The table as printed, in Markdown, with a line on the corpus above it; with `worst`, each
// row's worst over the dimensions in columns after its figures as they are.
std::string ScoreTable(const std::vector<ScoreRow>& rows, const std::vector<Worst>& worst = {});

// How every row's wrong and missed turns and latency change when every deliberate turn takes
// another time (rows[0] as written, rows[i] at turnsMs[i - 1]).
inline constexpr const char* kTurnTableHeading = "Turns done quicker or slower";
std::string TurnTable(const std::vector<std::uint64_t>& turnsMs,
                      const std::vector<std::vector<ScoreRow>>& rows);

inline constexpr const char* kHeldOutHeading = "Held out";
// The held-out sessions of a list: "SEED MINUTES" a line, # comments. Throws ScenarioError.
std::vector<std::pair<std::uint64_t, int>> ReadHeldOut(const std::filesystem::path& list);

// The scores drawn as an SVG picture: the wrong-turn cost per hour and latency, one row per way.
std::string DrawScoreSvg(const std::vector<ScoreRow>& rows, const std::string& title);

} // namespace vt
