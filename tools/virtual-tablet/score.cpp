#include "score.h"

#include "motion.h"
#include "scenario.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>

namespace vt {

double TurnScore::WrongTurnsPerHour() const {
    return scoredMs == 0 ? 0 : wrongTurns / Hours();
}

std::uint64_t TurnScore::LatencyPercentile(int percent) const {
    if (latenciesMs.empty()) {
        return 0;
    }
    std::vector<std::uint64_t> sorted = latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    // nearest rank: the smallest value with at least `percent` % of the values at or below it
    std::size_t rank = (sorted.size() * static_cast<std::size_t>(percent) + 99) / 100;
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

double TurnScore::WrongTimePercent() const {
    return scoredMs == 0 ? 0 : 100.0 * static_cast<double>(wrongMs) / static_cast<double>(scoredMs);
}

void AddRun(TurnScore& score, const std::vector<Step>& wanted, const std::vector<Step>& display,
            std::uint64_t endMs) {
    std::size_t wi = 0;
    std::size_t di = 0;
    int wish = -1;
    int shown = -1;
    std::uint64_t now = 0;
    bool pending = false;
    std::uint64_t pendingSince = 0;
    auto advance = [&](std::uint64_t to) {
        to = std::min(to, endMs);
        if (to > now && wish >= 0) {
            score.scoredMs += to - now;
            if (shown != wish) {
                score.wrongMs += to - now;
            }
        }
        now = std::max(now, to);
    };
    for (;;) {
        std::uint64_t tw = wi < wanted.size() ? wanted[wi].t : UINT64_MAX;
        std::uint64_t td = di < display.size() ? display[di].t : UINT64_MAX;
        std::uint64_t t = std::min(tw, td);
        if (t == UINT64_MAX || t > endMs) {
            break;
        }
        advance(t);
        if (tw <= td) { // a wish that changes with the display counts first
            int next = wanted[wi++].value;
            if (wish >= 0 && next != wish) {
                if (pending) {
                    ++score.missedTurns;
                }
                ++score.wantedTurns;
                pending = shown != next;
                pendingSince = t;
                if (!pending) {
                    score.latenciesMs.push_back(0);
                }
            }
            wish = next;
        } else {
            int next = display[di++].value;
            if (next != shown) {
                if (wish >= 0 && next != wish) {
                    ++score.wrongTurns;
                }
                if (pending && next == wish) {
                    score.latenciesMs.push_back(t - pendingSince);
                    pending = false;
                }
            }
            shown = next;
        }
    }
    advance(endMs);
    if (pending) {
        ++score.missedTurns;
    }
}

std::vector<ScoreRow> ScoreScenarios(const std::vector<Scenario>& scenarios,
                                     const std::vector<Contender>& contenders,
                                     const PlayOptions& options, const Program& program) {
    std::vector<ScoreRow> rows;
    std::vector<MotionModel> models;
    for (const Scenario& s : scenarios) {
        models.emplace_back(s.events, s.machine.motionSeed);
    }
    for (const Contender& c : contenders) {
        ScoreRow row{c.name, {}};
        for (std::size_t i = 0; i < scenarios.size(); ++i) {
            const Scenario& s = scenarios[i];
            std::uint64_t endMs = s.events.back().atMs;
            if (c.reference) {
                AddRun(row.score, models[i].Wanted(), c.reference(models[i], endMs), endMs);
                continue;
            }
            Scenario played = s;
            for (const SettingOverride& o : c.settings) {
                played.machine.settings.push_back(o);
            }
            PlayOptions quiet = options;
            quiet.trace = false;
            PlayResult result = Play(played, quiet, program);
            AddRun(row.score, models[i].Wanted(), result.series.display, endMs);
            row.power = row.power + result.power;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int RunScore(const std::vector<std::filesystem::path>& paths, const PlayOptions& options,
             const Program& program, const std::optional<std::filesystem::path>& svg,
             std::ostream& out, std::ostream& err) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& p : paths) {
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p)) {
                if (entry.is_regular_file() && entry.path().extension() == ".scenario") {
                    found.push_back(entry.path());
                }
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(p);
        }
    }
    std::vector<Scenario> scenarios;
    try {
        for (const std::filesystem::path& f : files) {
            scenarios.push_back(LoadScenario(f));
            if (MotionModel(scenarios.back().events, 1).Wanted().empty()) {
                err << f.string()
                    << ": no motion event names a wanted orientation (hands, turn or "
                       "pick-up): nothing to score\norientix-sim: nothing was played\n";
                return 2;
            }
        }
        if (scenarios.empty()) {
            err << "orientix-sim: no scenarios to score\n";
            return 2;
        }
        std::vector<ScoreRow> rows =
            ScoreScenarios(scenarios, DetectionContenders(), options, program);
        out << ScoreTable(rows) << GoalLines(rows);
        // Beside the scores, what each way of detecting costs the machine on the corpus.
        std::vector<std::pair<std::string, PowerCounts>> power;
        for (const ScoreRow& row : rows) {
            if (row.power.playedMs != 0) {
                power.emplace_back(row.name, row.power);
            }
        }
        out << "\n" << PowerTable(power);
        if (svg) {
            std::ofstream file(*svg, std::ios::binary | std::ios::trunc);
            file << DrawScoreSvg(rows, "Detection scores on " + std::to_string(scenarios.size()) +
                                           " motion scenarios");
            if (!file) {
                err << "orientix-sim: cannot write " << svg->string() << "\n";
                return 2;
            }
        }
    } catch (const ScenarioError& e) {
        err << e.what() << "\norientix-sim: nothing was played\n";
        return 2;
    } catch (const std::exception& e) {
        err << "orientix-sim: " << e.what() << "\norientix-sim: nothing was played\n";
        return 2;
    }
    return 0;
}

std::string ScoreTable(const std::vector<ScoreRow>& rows) {
    std::string text;
    char line[256];
    if (!rows.empty()) {
        const TurnScore& s = rows.front().score;
        std::snprintf(line, sizeof(line), "%.2f hours of motion, %d wanted turns\n\n", s.Hours(),
                      s.wantedTurns);
        text += line;
    }
    text += "| detection | wrong turns/h | wrong turns | missed turns | median latency ms | "
            "p95 latency ms | wrong time % |\n";
    text += "|---|---:|---:|---:|---:|---:|---:|\n";
    for (const ScoreRow& r : rows) {
        const TurnScore& s = r.score;
        std::snprintf(line, sizeof(line), "| %s | %.1f | %d | %d | %llu | %llu | %.2f |\n",
                      r.name.c_str(), s.WrongTurnsPerHour(), s.wrongTurns, s.missedTurns,
                      static_cast<unsigned long long>(s.LatencyPercentile(50)),
                      static_cast<unsigned long long>(s.LatencyPercentile(95)),
                      s.WrongTimePercent());
        text += line;
    }
    return text;
}

} // namespace vt
