/*
 * Scores how well ways of detecting a turn keep the shown orientation at the one wanted.
 * LoadScoreCases reads scenarios and recordings, and RunScore makes altered copies of them, one
 * list for each ramp, noise and turn time. ScoreAll gives every pair of list and contender to
 * ScoreContender, in this process or in forked workers that send scores back as text over pipes.
 * There AddRun walks the wanted and shown orientations together and adds to one TurnScore. The
 * tables then compare rows with the first contender, so the order of contenders and of the altered
 * lists must hold from RunScore to the last table.
 */
#include "score.h"

#include "motion.h"
#include "recording.h"
#include "scenario.h"
#include "session.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

namespace vt {

// Judges a display turn nobody wished for by the moment it happened. Both ends of a span count as
// inside. The ambiguous spans are searched first, so a moment that lies in an ambiguous span and
// in a glance as well costs nothing and goes to the lying turns; where glances overlap, the first
// in the list sets the cost. Outside them all the turn costs a full 1.
UnwantedTurn ClassifyUnwantedTurn(const ScoreLabels& labels, std::uint64_t ms) {
    for (const ScoreLabels::Span& s : labels.ambiguous) {
        if (ms >= s.from && ms <= s.to) {
            return {true, 0};
        }
    }
    for (const ScoreLabels::Glance& g : labels.glances) {
        if (ms >= g.from && ms <= g.to) {
            return {false, GlanceCost(g.heldOverMs)};
        }
    }
    return {false, 1};
}

// The longer the device was held over, the less the turn costs: 0 from kGlanceSeenMs on, rising in
// a straight line as the hold gets shorter, and 1 once it is kGlanceCostSpanMs or more below that.
// The subtraction is done in double because an unsigned one would wrap for a hold longer than
// kGlanceSeenMs and give the full cost instead of none.
double GlanceCost(std::uint64_t heldOverMs) {
    double d = static_cast<double>(heldOverMs);
    return std::clamp((static_cast<double>(kGlanceSeenMs) - d) / kGlanceCostSpanMs, 0.0, 1.0);
}

// With no scored time there is no rate, so this and the other rates give 0 rather than divide by
// zero and print an infinity or a NaN in a table.
double TurnScore::WrongTurnsPerHour() const {
    return scoredMs == 0 ? 0 : wrongTurns / Hours();
}

double TurnScore::WrongCostPerHour() const {
    return scoredMs == 0 ? 0 : wrongCost / Hours();
}

// Works on a sorted copy, since the latencies are kept in the order the turns came. No latency at
// all gives 0, which reads the same as an immediate turn, so look at the missed turns beside it.
// `percent` must lie from 0 to 100 to keep the rank within the list.
std::uint64_t TurnScore::LatencyPercentile(int percent) const {
    if (latenciesMs.empty()) {
        return 0;
    }
    std::vector<std::uint64_t> sorted = latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    // nearest rank: the smallest value with at least `percent` % of the values at or below it
    std::size_t rank = (sorted.size() * static_cast<std::size_t>(percent) + 99) / 100;
    // Adding 99 before the division rounds the rank up: 50 % of 5 values gives 349 / 100 = 3, the
    // middle one, and 95 % of 10 values gives 1049 / 100 = 10, the largest. Rank 0, which 0 %
    // gives, is raised to 1 so that the index does not fall below zero.
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// The share of the scored time during which the display differed from the wish: 900 ms out of
// 60000 ms gives 1.5.
double TurnScore::WrongTimePercent() const {
    return scoredMs == 0 ? 0 : 100.0 * static_cast<double>(wrongMs) / static_cast<double>(scoredMs);
}

// A negative gainChanges means that no gain was ever counted; it gives 0 here, so a caller that
// must tell it from a gain that never changed has to test the field itself, as the score table
// does.
double TurnScore::GainChangesPerHour() const {
    return scoredMs == 0 || gainChanges <= 0 ? 0 : gainChanges / Hours();
}

// Counts how often the gain moved from one known value to another, from the first wish up to and
// including endMs. Both lists must be in time order, since the searches stop at the first step
// that fits.
void AddGainChanges(TurnScore& score, const std::vector<Step>& wanted,
                    const std::vector<Step>& gain, std::uint64_t endMs) {
    // Without a wish this stays at the largest time, so practically no gain step reaches it and
    // the run adds no changes, just as AddRun scores no time for it.
    std::uint64_t from = UINT64_MAX;
    for (const Step& w : wanted) {
        if (w.value >= 0) {
            from = w.t;
            break;
        }
    }
    int changes = 0;
    int last = -1;
    for (const Step& g : gain) {
        if (g.t > endMs) {
            break;
        }
        // The gain in force before the first wish is remembered but its changes are not counted.
        // With a first wish at 1000, gains of 2 at 0, 3 at 500 and 4 at 1500 make one change, the
        // last.
        if (g.t >= from && last >= 0 && g.value >= 0 && g.value != last) {
            ++changes;
        }
        // A negative gain is passed over without forgetting the value before it, so 3, -1, 3 is no
        // change and 3, -1, 4 is one.
        if (g.value >= 0) {
            last = g.value;
        }
    }
    // The first run turns the negative "not counted" mark into a number, even when it adds 0.
    // ScoreTable and PickOnTheWorst take a score still negative for a reference, so call this for
    // played contenders and not for references.
    score.gainChanges = (score.gainChanges < 0 ? 0 : score.gainChanges) + changes;
}

// For callers that have wishes but no glances or ambiguous spans: with those lists empty every
// unwanted turn costs 1.
void AddRun(TurnScore& score, const std::vector<Step>& wanted, const std::vector<Step>& display,
            std::uint64_t endMs) {
    ScoreLabels labels;
    labels.wanted = wanted;
    AddRun(score, labels, display, endMs);
}

// Merges two lists of steps by time and adds what it finds to `score`, so that calls for several
// cases build one total. Both lists must be in time order. An example: wish and display are 0 at
// 0, the wish becomes 1 at 1000 and the display follows at 1800. That is one wanted turn with a
// latency of 800 ms, and 800 ms of wrong time.
void AddRun(TurnScore& score, const ScoreLabels& labels, const std::vector<Step>& display,
            std::uint64_t endMs) {
    const std::vector<Step>& wanted = labels.wanted;
    std::size_t wi = 0;
    std::size_t di = 0;
    // -1 stands for not known yet. Until the first wish no time is scored and no turn of the
    // display is judged, so whatever the machine does while it starts costs nothing.
    int wish = -1;
    int shown = -1;
    std::uint64_t now = 0;
    // True from a wish the display does not yet show until the display reaches it. A wish still
    // pending when the next one replaces it, or when the run ends, is a missed turn.
    bool pending = false;
    std::uint64_t pendingSince = 0;
    // Charges the time since the last step to the state that held during it, so it must run before
    // a step changes `wish` or `shown`. `now` moves on even while there is no wish, which keeps
    // that time from being charged later.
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
        // A step exactly at endMs still counts as a turn, though no time follows it. UINT64_MAX
        // marks a list that is used up, so the loop ends when both are.
        if (t == UINT64_MAX || t > endMs) {
            break;
        }
        advance(t);
        // Were the display taken first, a turn in the same millisecond as its wish would be judged
        // against the old wish and counted as wrong; this way it is a right turn with latency 0.
        if (tw <= td) { // a wish that changes with the display counts first
            int next = wanted[wi++].value;
            if (wish >= 0 && next != wish) {
                if (pending) {
                    ++score.missedTurns;
                }
                ++score.wantedTurns;
                // The display may already show the new wish, for instance after a wrong turn that
                // the user then follows. The turn is then done at once and enters the latencies as
                // 0, so that it still weighs in the percentiles.
                pending = shown != next;
                pendingSince = t;
                if (!pending) {
                    score.latenciesMs.push_back(0);
                }
            }
            wish = next;
        } else {
            int next = display[di++].value;
            // A display step that repeats the orientation shown is no turn. Going back to the
            // wished orientation after a wrong turn adds no second one, and a turn to a third
            // orientation while a wish is pending counts as unwanted but leaves the wish pending,
            // its clock still running.
            if (next != shown) {
                if (wish >= 0 && next != wish) {
                    UnwantedTurn turn = ClassifyUnwantedTurn(labels, t);
                    if (turn.ambiguous) {
                        ++score.lyingTurns;
                    } else {
                        ++score.wrongTurns;
                        score.wrongCost += turn.cost;
                    }
                }
                if (pending && next == wish) {
                    score.latenciesMs.push_back(t - pendingSince);
                    pending = false;
                }
            }
            shown = next;
        }
    }
    // The stretch from the last step to the end is charged here; without it a display left wrong
    // at the end would add no wrong time for that stretch.
    advance(endMs);
    if (pending) {
        ++score.missedTurns;
    }
}

// `motion` is built from the member `scenario`, because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so `scenario` must stay declared
// before `motion`.
ScoreCase::ScoreCase(Scenario played)
    : scenario(std::move(played)),
      motion(scenario.events, scenario.machine.motionSeed, scenario.machine.glanceRampMs,
             scenario.machine.noiseScale, scenario.machine.turnMs, scenario.machine.glanceSwayDeg,
             scenario.machine.style) {}

// The motion comes from the recorded samples and labels and not from events. The `recorded` mark
// tells RunScore to leave such a case unchanged when it alters ramps, noise or turn times.
ScoreCase::ScoreCase(const Recording& recording)
    : scenario(RecordingScenario(recording)), motion(recording.samples, recording.labels),
      recorded(true) {}

// Adds all cases into one score, so rates and percentiles are taken over the whole corpus and long
// cases weigh more than short ones; they are not averages of the single cases. `progress` may be
// empty, as ScoreScenarios passes it.
TurnScore ScoreContender(const std::vector<ScoreCase>& cases, const Contender& contender,
                         const PlayOptions& options, const Program& program,
                         const std::function<void(const ScoreCase&)>& progress) {
    TurnScore score;
    for (const ScoreCase& c : cases) {
        if (progress) {
            progress(c);
        }
        const Scenario& s = c.scenario;
        // The last event closes the run and sets the end of the scoring, so a scenario must have
        // at least one event.
        std::uint64_t endMs = s.events.back().atMs;
        // A reference works out its display steps from the motion itself and no machine is played
        // for it. Its power counts stay as they were and its gain changes are not counted, and the
        // tables later tell it from the others by just that.
        if (contender.reference) {
            AddRun(score, c.motion.Labels(), contender.reference(c.motion, endMs), endMs);
            continue;
        }
        // The contender's settings go into a copy, behind the scenario's own. The case is shared
        // by all contenders, and one contender's settings must not reach the next.
        Scenario played = s;
        for (const SettingOverride& o : contender.settings) {
            played.machine.settings.push_back(o);
        }
        // Only the display and gain series and the power counts are used here, so the extra output
        // a single play may want is turned off, whatever the caller's options say.
        PlayOptions quiet = options;
        quiet.trace = false;
        quiet.sensorSeries = false;
        quiet.pollAtTraceLines = false;
        quiet.decisions = false;
        PlayResult result = Play(played, quiet, program);
        AddRun(score, c.motion.Labels(), result.series.display, endMs);
        AddGainChanges(score, c.motion.Wanted(), result.series.gain, endMs);
        score.power = score.power + result.power;
    }
    return score;
}

std::vector<ScoreRow> ScoreScenarios(const std::vector<ScoreCase>& cases,
                                     const std::vector<Contender>& contenders,
                                     const PlayOptions& options, const Program& program) {
    std::vector<ScoreRow> rows;
    for (const Contender& c : contenders) {
        rows.push_back({c.name, ScoreContender(cases, c, options, program, {})});
    }
    return rows;
}

namespace {

// Two decimals with the needless zeros cut: 300 becomes "0.3 s" and 2000 becomes "2 s". The point
// stops the cutting, so 10000 keeps its zero and reads "10 s". PickOnTheWorst looks for a name
// made with this text, so a change of format here must be made there too.
std::string SecondsText(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(ms) / 1000);
    std::string t = text;
    while (t.back() == '0') {
        t.pop_back();
    }
    if (t.back() == '.') {
        t.pop_back();
    }
    return t + " s";
}

// A score as one line of text, exactly (the cost in hexadecimal floating point), for a worker
// process to hand its rows back.
std::string Serialise(std::size_t item, const TurnScore& s) {
    // The order of the fields must match Deserialise, since nothing in the line names them. The
    // number of latencies comes last in the head, so that the reader knows how many follow. The
    // buffer has room for all sixteen numbers at their longest, at most 24 characters each.
    char head[512];
    auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
    const PowerCounts& p = s.power;
    std::snprintf(
        head, sizeof(head), "%zu %llu %d %a %d %d %d %llu %d %llu %llu %llu %llu %llu %llu %zu",
        item, u(s.scoredMs), s.wrongTurns, s.wrongCost, s.lyingTurns, s.wantedTurns, s.missedTurns,
        u(s.wrongMs), s.gainChanges, u(p.playedMs), u(p.wakeUps), u(p.sensorReads),
        u(p.displayQueries), u(p.registryCalls), u(p.ecCalls), s.latenciesMs.size());
    std::string line = head;
    for (std::uint64_t l : s.latenciesMs) {
        line += " " + std::to_string(l);
    }
    return line + "\n";
}

// On false, `item` and `s` may be partly filled and must not be used. The cost is read as a word
// and given to strtod, which takes the hexadecimal form that Serialise writes and so gives back
// the same double.
bool Deserialise(const std::string& line, std::size_t& item, TurnScore& s) {
    std::istringstream in(line);
    std::string cost;
    std::size_t latencies = 0;
    if (!(in >> item >> s.scoredMs >> s.wrongTurns >> cost >> s.lyingTurns >> s.wantedTurns >>
          s.missedTurns >> s.wrongMs >> s.gainChanges >> s.power.playedMs >> s.power.wakeUps >>
          s.power.sensorReads >> s.power.displayQueries >> s.power.registryCalls >>
          s.power.ecCalls >> latencies)) {
        return false;
    }
    s.wrongCost = std::strtod(cost.c_str(), nullptr);
    s.latenciesMs.resize(latencies);
    for (std::uint64_t& l : s.latenciesMs) {
        if (!(in >> l)) {
            return false;
        }
    }
    return true;
}

// Every (ramp, contender) score, in worker processes when jobs > 1: the simulated machine is
// one per process, so a process is the unit that runs beside another.
// Every contender over each variant of the corpus (perVariant[v], named in the progress lines by
// variants[v], empty for the corpus as it is).
bool ScoreAll(const std::vector<std::vector<ScoreCase>>& perVariant,
              const std::vector<std::string>& variants, const std::vector<Contender>& contenders,
              const PlayOptions& options, const Program& program, int jobs, std::ostream& err,
              std::vector<std::vector<TurnScore>>& scores) {
    // One number stands for a pair: item = variant * contenders + contender. With 3 contenders
    // item 4 is variant 1, contender 1. The same division and remainder are used when a score is
    // stored, so the two must stay alike.
    std::size_t items = variants.size() * contenders.size();
    // Every place is made beforehand, as scores from workers arrive in no fixed order and are put
    // in by their item number.
    scores.assign(variants.size(), std::vector<TurnScore>(contenders.size()));
    // `report` takes each progress line.
    auto run = [&](std::size_t item, const std::function<void(const std::string&)>& report) {
        std::size_t r = item / contenders.size();
        std::size_t c = item % contenders.size();
        std::string where = "orientix-sim --score: " + variants[r];
        where += "row " + std::to_string(c + 1) + "/" + std::to_string(contenders.size()) + " " +
                 contenders[c].name + ": ";
        return ScoreContender(
            perVariant[r], contenders[c], options, program,
            [&](const ScoreCase& sc) { report(where + sc.scenario.path.filename().string()); });
    };
    if (jobs <= 1) {
        for (std::size_t i = 0; i < items; ++i) {
            scores[i / contenders.size()][i % contenders.size()] =
                run(i, [&](const std::string& line) { err << line << "\n"
                                                          << std::flush; });
        }
        return true;
    }
    // Each worker writes to its pipe a line "P text" for its progress and "R score" for each
    // score; the parent passes the progress on as it comes.
    struct Worker {
        pid_t pid;
        int fd;
        std::string pending;
    };
    std::vector<Worker> workers;
    // Empties the stream before the first fork, so that no worker starts with a copy of text that
    // is still waiting to be written.
    err.flush();
    // No more workers start than there are items, as the rest would have nothing to do.
    for (int k = 0; k < jobs && static_cast<std::size_t>(k) < items; ++k) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            err << "orientix-sim: cannot start a worker process\n";
            break;
        }
        pid_t pid = fork();
        if (pid < 0) {
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            err << "orientix-sim: cannot start a worker process\n";
            break;
        }
        if (pid == 0) {
            close(pipeEnds[0]);
            // write may take less than it was given, so it is repeated until the text is out. If
            // the pipe fails the worker leaves with status 1, which the parent sees in waitpid.
            auto send = [&](const std::string& text) {
                std::size_t done = 0;
                while (done < text.size()) {
                    ssize_t n = write(pipeEnds[1], text.data() + done, text.size() - done);
                    if (n <= 0) {
                        _exit(1);
                    }
                    done += static_cast<std::size_t>(n);
                }
            };
            // Each worker takes every jobs-th item from its own number on, so the work is shared
            // out without any talk between them: with 5 items and 2 jobs one takes 0, 2 and 4, the
            // other 1 and 3. The shares rest on `jobs`, not on how many workers did start.
            for (std::size_t i = static_cast<std::size_t>(k); i < items;
                 i += static_cast<std::size_t>(jobs)) {
                TurnScore score =
                    run(i, [&](const std::string& line) { send("P " + line + "\n"); });
                send("R " + Serialise(i, score));
            }
            // _exit and not return: the worker is a copy of the whole program and must not go on
            // into the parent's code, run its exit handlers or flush its buffers a second time.
            _exit(0);
        }
        // The parent must close its write end before the next fork. A copy left open here or
        // inherited by a later worker would keep the pipe from ever reporting its end, and the
        // loop below would wait for ever.
        close(pipeEnds[1]);
        workers.push_back({pid, pipeEnds[0], {}});
    }
    std::vector<bool> seen(items, false);
    bool ok = true;
    // A worker that could not start leaves its scores unseen: the run fails below.
    auto take = [&](const std::string& line) {
        if (line.rfind("P ", 0) == 0) {
            err << line.substr(2) << "\n" << std::flush;
            return;
        }
        std::size_t item = 0;
        TurnScore score;
        if (line.rfind("R ", 0) == 0 && Deserialise(line.substr(2), item, score) && item < items) {
            scores[item / contenders.size()][item % contenders.size()] = std::move(score);
            seen[item] = true;
        }
    };
    // Entry i belongs to workers[i]. Finished pipes are therefore marked and not removed, which
    // would shift the ones behind them.
    std::vector<pollfd> open;
    for (const Worker& w : workers) {
        open.push_back({w.fd, POLLIN, 0});
    }
    std::size_t left = workers.size();
    char buffer[65536];
    while (left > 0) {
        if (poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].fd < 0 || open[i].revents == 0) {
                continue;
            }
            ssize_t n = read(open[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                // A read may end in the middle of a line, so the rest waits in the worker's own
                // buffer for the next read. The buffers are separate because the workers' output
                // arrives mixed. A rest without its line end when the pipe closes is dropped.
                std::string& pending = workers[i].pending;
                pending.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    take(pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
                continue;
            }
            close(open[i].fd);
            open[i].fd = -1; // poll passes over it from now on
            --left;
        }
    }
    // Waits for every worker, also after a failure, so that none stays behind as a zombie. A
    // worker that was killed by a signal or left with another status than 0 fails the whole run,
    // even if all its scores came.
    for (const Worker& w : workers) {
        int status = 0;
        waitpid(w.pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    for (bool s : seen) {
        ok = ok && s;
    }
    if (!ok) {
        err << "orientix-sim: a worker process failed\n";
    }
    return ok;
}

} // namespace

// Turns paths into cases in a fixed order. A directory is searched with all below it for the two
// known endings; a file named directly is taken whatever its ending, as a scenario unless it has
// the recording's. A file named twice is scored twice.
std::vector<ScoreCase> LoadScoreCases(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> files;
    auto scored = [](const std::filesystem::path& p) {
        return p.extension() == ".scenario" || p.extension() == kRecordingExtension;
    };
    for (const std::filesystem::path& p : paths) {
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p)) {
                if (entry.is_regular_file() && scored(entry.path())) {
                    found.push_back(entry.path());
                }
            }
            // The order in which a directory is walked is unspecified; sorting gives the same
            // cases in the same order on every run.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(p);
        }
    }
    std::vector<ScoreCase> cases;
    for (const std::filesystem::path& f : files) {
        if (f.extension() == kRecordingExtension) {
            cases.emplace_back(LoadRecording(f));
            continue;
        }
        cases.emplace_back(LoadScenario(f));
        // A scenario without a wish would add no scored time and pass unnoticed in the totals, so
        // it is refused with its name.
        if (cases.back().motion.Wanted().empty()) {
            throw ScenarioError(f.string() +
                                ": no motion event names a wanted orientation (hands, turn or "
                                "pick-up): nothing to score");
        }
    }
    return cases;
}

// Reads one session a line, a seed and its minutes. What follows a # is dropped and blank lines
// are passed over, but both are counted, so the number in a message is that of the line in the
// file.
std::vector<std::pair<std::uint64_t, int>> ReadHeldOut(const std::filesystem::path& list) {
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        throw ScenarioError(list.string() + ": cannot read the list of held-out sessions");
    }
    std::vector<std::pair<std::uint64_t, int>> sessions;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        unsigned long long seed = 0;
        int minutes = 0;
        // Catches anything after the two numbers: "7 90" gives 2 and is taken, "7 90 x" gives 3
        // and is refused. The space before %c skips trailing blanks and a carriage return, so
        // those do no harm.
        char extra = 0;
        int got = std::sscanf(line.c_str(), "%llu %d %c", &seed, &minutes, &extra);
        if (got <= 0 && line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        if (got != 2 || minutes < 2 || minutes > 6000) {
            throw ScenarioError(list.string() + ":" + std::to_string(number) +
                                ": expected a seed and 2 to 6000 minutes, such as '7 90'");
        }
        sessions.emplace_back(seed, minutes);
    }
    if (sessions.empty()) {
        throw ScenarioError(list.string() + ": no held-out session in the list");
    }
    return sessions;
}

// Returns 0 when all was scored and written, and 2 for every failure. Progress and errors go to
// `err`, so `out` holds nothing but the tables.
int RunScore(const std::vector<std::filesystem::path>& paths, const PlayOptions& options,
             const ScoreOptions& scoring, const Program& program,
             const std::optional<std::filesystem::path>& svg, std::ostream& out,
             std::ostream& err) {
    std::vector<Contender> contenders = DetectionContenders();
    // With one row chosen it is the first as well, and so the one it is compared with: its extra
    // latencies are 0, and its share of the cost is 100 % wherever it has a cost.
    if (scoring.row) {
        auto other = [&](const Contender& c) { return c.name != *scoring.row; };
        contenders.erase(std::remove_if(contenders.begin(), contenders.end(), other),
                         contenders.end());
        if (contenders.empty()) {
            err << "orientix-sim: --row " << *scoring.row
                << ": the score has no row of that name\n";
            return 2;
        }
    }
    try {
        std::vector<ScoreCase> cases = LoadScoreCases(paths);
        if (cases.empty()) {
            err << "orientix-sim: no scenarios to score\n";
            return 2;
        }
        std::vector<ScoreCase> heldOut;
        std::string heldOutSeeds;
        if (scoring.heldOut) {
            for (auto [seed, minutes] : ReadHeldOut(*scoring.heldOut)) {
                // No file of this name is read; it names the session in progress lines and in
                // messages.
                std::string name = "held-out-" + std::to_string(seed) + ".scenario";
                heldOut.emplace_back(ParseScenario(GenerateSession(seed, minutes), name));
                heldOutSeeds += (heldOutSeeds.empty() ? "" : ", ") + std::to_string(seed) + " (" +
                                std::to_string(minutes) + " min)";
            }
        }
        // Each corpus as it is, then along each dimension: glances at each ramp, the sensor at
        // each further noise, every turn at each time.
        struct Variant {
            std::string name;     // in the tables
            std::string progress; // on stderr
            std::uint64_t rampMs = 0;
            double noise = 1;
            std::uint64_t turnMs = 0;
        };
        // A ramp or turn time of 0 and a noise of 1 mean no change. The order here, as is, then
        // ramps, noises and turn times, is what firstNoise and firstTurn count on further down.
        std::vector<Variant> dimensions{{"as is", "", 0, 1, 0}};
        for (std::uint64_t r : scoring.moreRampsMs) {
            dimensions.push_back(
                {"glances " + SecondsText(r), "glance ramp " + SecondsText(r) + ", ", r, 1, 0});
        }
        for (double n : scoring.noises) {
            dimensions.push_back(
                {"noise " + NoiseText(n), "sensor noise " + NoiseText(n) + ", ", 0, n, 0});
        }
        for (std::uint64_t t : scoring.turnTimesMs) {
            dimensions.push_back(
                {"turns " + SecondsText(t), "turn time " + SecondsText(t) + ", ", 0, 1, t});
        }
        std::vector<std::vector<ScoreCase>> perVariant;
        std::vector<std::string> progress;
        // Builds the altered copy of a corpus for one variant. A ScoreCase works out its motion
        // when it is made, so the scenario is changed first and a new case made from it; changing
        // the machine of a finished case would leave its motion as it was.
        auto variant = [&](const std::vector<ScoreCase>& base, const Variant& v,
                           const std::string& where) {
            std::vector<ScoreCase> at;
            for (const ScoreCase& c : base) {
                if (c.recorded) {
                    at.push_back(c);
                    continue;
                }
                Scenario s = c.scenario;
                // The variant's own time or ramp goes before the one set for the whole score, and
                // a ramp set in neither leaves the scenario's. The noise is multiplied instead: a
                // scenario at 2 in the variant 1.5 plays at 3.
                s.machine.turnMs = v.turnMs != 0 ? v.turnMs : scoring.turnMs;
                if (v.rampMs != 0) {
                    s.machine.glanceRampMs = v.rampMs;
                } else if (scoring.glanceRampMs) {
                    s.machine.glanceRampMs = *scoring.glanceRampMs;
                }
                s.machine.noiseScale *= v.noise;
                s.machine.glanceSwayDeg = scoring.glanceSwayDeg;
                at.emplace_back(std::move(s));
            }
            perVariant.push_back(std::move(at));
            progress.push_back(where + v.progress);
        };
        for (const Variant& v : dimensions) {
            variant(cases, v, "");
        }
        // Held-out variants follow the corpus variants in the same order. That is why the index
        // below dimensions.size() means the corpus, and why the remainder finds the name for both.
        if (!heldOut.empty()) {
            for (const Variant& v : dimensions) {
                variant(heldOut, v, "held out, ");
            }
        }
        std::vector<std::vector<TurnScore>> scores;
        if (!ScoreAll(perVariant, progress, contenders, options, program, scoring.jobs, err,
                      scores)) {
            return 2;
        }
        DimensionScores corpus;
        DimensionScores held;
        for (std::size_t r = 0; r < perVariant.size(); ++r) {
            DimensionScores& into = r < dimensions.size() ? corpus : held;
            into.names.push_back(dimensions[r % dimensions.size()].name);
            into.rows.emplace_back();
            for (std::size_t c = 0; c < contenders.size(); ++c) {
                into.rows.back().push_back({contenders[c].name, scores[r][c]});
            }
        }
        const bool more = dimensions.size() > 1;
        out << ScoreTable(corpus.rows[0], more ? WorstOf(corpus) : std::vector<Worst>{})
            << GoalLines(corpus, heldOut.empty() ? nullptr : &held);
        // Beside the scores, what each way of detecting costs the machine on the corpus.
        std::vector<std::pair<std::string, PowerCounts>> power;
        for (const ScoreRow& row : corpus.rows[0]) {
            // References were not played and have no power to show, so they are left out of this
            // table.
            if (row.score.power.playedMs != 0) {
                power.emplace_back(row.name, row.score.power);
            }
        }
        out << "\n" << PowerTable(power);
        // The dimensions in detail, each in a table of its own.
        auto slice = [&](std::size_t from, std::size_t count) {
            std::vector<std::vector<ScoreRow>> part{corpus.rows[0]};
            part.insert(part.end(), corpus.rows.begin() + static_cast<std::ptrdiff_t>(from),
                        corpus.rows.begin() + static_cast<std::ptrdiff_t>(from + count));
            return part;
        };
        const std::size_t firstNoise = 1 + scoring.moreRampsMs.size();
        const std::size_t firstTurn = firstNoise + scoring.noises.size();
        if (!scoring.moreRampsMs.empty()) {
            std::vector<std::uint64_t> ramps{0};
            ramps.insert(ramps.end(), scoring.moreRampsMs.begin(), scoring.moreRampsMs.end());
            std::vector<std::vector<ScoreRow>> noisy = slice(firstNoise, scoring.noises.size());
            // RampTable checks the scores as they are in any case, so only the truly noisier ones
            // are handed over. Without further noises the list is then empty, and the table's
            // closing sentence says nothing of them.
            noisy.erase(noisy.begin());
            out << "\n" << RampTable(ramps, slice(1, scoring.moreRampsMs.size()), noisy);
        }
        if (!scoring.noises.empty()) {
            out << "\n" << NoiseTable(scoring.noises, slice(firstNoise, scoring.noises.size()));
        }
        if (!scoring.turnTimesMs.empty()) {
            out << "\n"
                << TurnTable(scoring.turnTimesMs, slice(firstTurn, scoring.turnTimesMs.size()));
        }
        if (!heldOut.empty()) {
            out << "\n"
                << kHeldOutHeading << ": the sessions " << heldOutSeeds
                << " of orientix-sim --generate, which no tuning sees"
                << (more ? "; the worst over the same dimensions" : "") << "\n\n"
                << ScoreTable(held.rows[0], more ? WorstOf(held) : std::vector<Worst>{});
        }
        if (svg) {
            std::ofstream file(*svg, std::ios::binary | std::ios::trunc);
            file << DrawScoreSvg(corpus.rows[0], "Detection scores on " +
                                                     std::to_string(cases.size()) +
                                                     " motion scenarios");
            // Tested after the writing, so that it also finds a file that could not be opened. The
            // tables are already out by then.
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

std::string NoiseText(double noise) {
    char text[32];
    std::snprintf(text, sizeof(text), "%gx", noise);
    return text;
}

namespace {

// Each row's wrong and missed turns and latency, a column for each of rows (the first as is).
std::string TurnsByColumn(const std::string& heading, const std::vector<std::string>& columns,
                          const std::vector<std::vector<ScoreRow>>& rows) {
    // The outer index of `rows` is the column and the inner one the contender, so the loops run
    // across the way the data is stored. `rows` needs as many entries as `columns`, in the same
    // order, and at least the first.
    std::string text = heading + "\n\n| detection |";
    std::string rule = "|---|";
    for (const std::string& c : columns) {
        text += " " + c + " |";
        rule += "---:|";
    }
    text += "\n" + rule + "\n";
    char cell[96];
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        text += "| " + rows[0][c].name + " |";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TurnScore& s = rows[i][c].score;
            std::snprintf(cell, sizeof(cell), " %d, %d, %llu, %llu |", s.wrongTurns, s.missedTurns,
                          static_cast<unsigned long long>(s.LatencyPercentile(50)),
                          static_cast<unsigned long long>(s.LatencyPercentile(95)));
            text += cell;
        }
        text += "\n";
    }
    return text;
}

} // namespace

std::string NoiseTable(const std::vector<double>& noises,
                       const std::vector<std::vector<ScoreRow>>& rows) {
    // The first column stands for the scores as they are, which `rows` must hold in front of the
    // ones for `noises`.
    std::vector<std::string> columns{"1x"};
    for (double n : noises) {
        columns.push_back(NoiseText(n));
    }
    return TurnsByColumn(std::string(kNoiseTableHeading) +
                             " (wrong turns, missed turns, median and p95 latency ms; 1x is the "
                             "score above)",
                         columns, rows);
}

std::string TurnTable(const std::vector<std::uint64_t>& turnsMs,
                      const std::vector<std::vector<ScoreRow>>& rows) {
    std::vector<std::string> columns{"as written"};
    for (std::uint64_t t : turnsMs) {
        columns.push_back(SecondsText(t));
    }
    return TurnsByColumn(std::string(kTurnTableHeading) +
                             ": every deliberate turn done in this time (wrong turns, "
                             "missed turns, median and p95 latency ms; as written is the score "
                             "above)",
                         columns, rows);
}

// For every row, the worst of each figure over the dimensions. The worst values are found one by
// one and may come from different dimensions. The base is the first row on the same dimension, not
// the row's own score as is, so a dimension that is hard for everyone does not count against a
// row.
std::vector<Worst> WorstOf(const DimensionScores& scores) {
    std::vector<Worst> worst;
    if (scores.rows.empty()) {
        return worst;
    }
    for (std::size_t c = 0; c < scores.rows[0].size(); ++c) {
        Worst w;
        bool first = true;
        for (std::size_t d = 0; d < scores.rows.size(); ++d) {
            const TurnScore& s = scores.rows[d][c].score;
            const TurnScore& base = scores.rows[d][0].score;
            // A base without cost allows no percentage, so 100000 stands for a row that has a cost
            // where the first has none, above any usual share; two costs of 0 give 0. Costs of 3
            // against 4 and 3 against 2 are 75 and 150, so the second is kept. Totals serve as
            // well as rates, since the scored time depends on the wishes alone and is the same for
            // both.
            double share = base.wrongCost > 0 ? 100 * s.wrongCost / base.wrongCost
                           : s.wrongCost > 0  ? 100000
                                              : 0;
            // Signed, because a row may be quicker than the first: 300 against 450 is -150. For
            // the same reason `first` starts the comparison, as a start at 0 would hide that a row
            // is quicker everywhere.
            long long median = static_cast<long long>(s.LatencyPercentile(50)) -
                               static_cast<long long>(base.LatencyPercentile(50));
            long long p95 = static_cast<long long>(s.LatencyPercentile(95)) -
                            static_cast<long long>(base.LatencyPercentile(95));
            if (first || share > w.costShare) {
                w.costShare = share;
                w.costWhere = scores.names[d];
            }
            if (first || median > w.medianExtraMs) {
                w.medianExtraMs = median;
                w.medianWhere = scores.names[d];
            }
            w.costPerHour =
                first ? s.WrongCostPerHour() : std::max(w.costPerHour, s.WrongCostPerHour());
            w.wrongTurns = first ? s.wrongTurns : std::max(w.wrongTurns, s.wrongTurns);
            w.missedTurns = first ? s.missedTurns : std::max(w.missedTurns, s.missedTurns);
            w.p95ExtraMs = first ? p95 : std::max(w.p95ExtraMs, p95);
            first = false;
        }
        worst.push_back(w);
    }
    return worst;
}

// Looks for the row that best replaces the first one on all corpora together; none when no row
// keeps the limits. It must miss no more turns than the first on any dimension of any corpus, and
// its worst share of the cost must lie below 100, so it has to be cheaper everywhere the first has
// a cost.
std::optional<std::size_t> PickOnTheWorst(const std::vector<const DimensionScores*>& corpora,
                                          bool keepLatency) {
    std::vector<std::pair<std::size_t, double>> kept; // the rows within, with their worst share
    const std::size_t rows = corpora.empty() ? 0 : corpora[0]->rows[0].size();
    for (std::size_t c = 1; c < rows; ++c) { // the first row is what the others are held to
        if (corpora[0]->rows[0][c].score.gainChanges < 0) {
            continue; // a reference: not a set of Orientix lines to recommend
        }
        bool within = true;
        double share = 0;
        for (const DimensionScores* corpus : corpora) {
            for (const std::vector<ScoreRow>& at : corpus->rows) {
                within = within && at[c].score.missedTurns <= at[0].score.missedTurns;
            }
            // The latency of all turns, as they are: a quicker or slower turn, a noisier sensor
            // is held to the first row's own on its dimension in the goals, not here.
            const TurnScore& s = corpus->rows[0][c].score;
            const TurnScore& base = corpus->rows[0][0].score;
            within = within && (!keepLatency ||
                                (s.LatencyPercentile(50) <= base.LatencyPercentile(50) + 250 &&
                                 s.LatencyPercentile(95) <= base.LatencyPercentile(95) + 500));
            // The largest share over all corpora counts, so doing well on the corpus cannot make
            // up for a bad dimension in the held-out sessions.
            share = std::max(share, WorstOf(*corpus)[c].costShare);
        }
        if (within && share < 100) {
            kept.push_back({c, share});
        }
    }
    // Within a point of the least worst share the figures are one: the quicker turn decides, as
    // the turns done in 0.3 s have it where the corpus has that dimension.
    std::optional<std::size_t> pick;
    double pickShare = 0;
    double least = 1e300;
    for (const auto& k : kept) {
        least = std::min(least, k.second);
    }
    // Without a dimension of that name this stays 0 and the scores as they are decide. Only the
    // first corpus is asked.
    std::size_t quick = 0;
    for (std::size_t d = 0; d < corpora[0]->names.size(); ++d) {
        quick = corpora[0]->names[d] == "turns 0.3 s" ? d : quick;
    }
    auto median = [&](std::size_t c) {
        return corpora[0]->rows[quick][c].score.LatencyPercentile(50);
    };
    for (const auto& k : kept) {
        // With shares of 60, 60.8 and 63 the last is out, being more than a point above the least.
        // Of the other two the one with the lower median is picked, even if it is the 60.8; at
        // equal medians the lower share decides, and after that the earlier row.
        if (k.second <= least + 1 && (!pick || median(k.first) < median(*pick) ||
                                      (median(k.first) == median(*pick) && k.second < pickShare))) {
            pick = k.first;
            pickShare = k.second;
        }
    }
    return pick;
}

// `rampsMs` and `rows` go together by index, with a ramp of 0 for the scenarios' own glances.
// `noisy` adds no column; it only narrows which row the closing sentence may name.
std::string RampTable(const std::vector<std::uint64_t>& rampsMs,
                      const std::vector<std::vector<ScoreRow>>& rows,
                      const std::vector<std::vector<ScoreRow>>& noisy) {
    // Columns in ramp order; the first of `rows` is the primary ramp.
    std::vector<std::size_t> order(rampsMs.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Sorts positions and not the ramps, so that rows[i] still fits rampsMs[i]. Ramps of 0, 800
    // and 300 give the order 0, 2, 1 and the columns as is, 0.3 s and 0.8 s.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return rampsMs[a] < rampsMs[b]; });
    auto label = [](std::uint64_t ms) { return ms == 0 ? std::string("as is") : SecondsText(ms); };
    std::string text = std::string(kRampTableHeading) +
                       (rampsMs[0] == 0 ? std::string(" (as is: the score above, each scenario's "
                                                      "own glances")
                                        : " (the score above at " + SecondsText(rampsMs[0])) +
                       "; wrong-turn cost per hour, wrong turns in brackets)\n\n";
    text += "| detection |";
    std::string rule = "|---|";
    for (std::size_t i : order) {
        text += " " + label(rampsMs[i]) + " |";
        rule += "---:|";
    }
    text += " worst |\n" + rule + "---:|\n";
    const std::vector<ScoreRow>& primary = rows[0];
    std::vector<double> worst(primary.size(), 0);
    char cell[64];
    for (std::size_t c = 0; c < primary.size(); ++c) {
        text += "| " + primary[c].name + " |";
        for (std::size_t i : order) {
            const TurnScore& s = rows[i][c].score;
            std::snprintf(cell, sizeof(cell), " %.1f (%d) |", s.WrongCostPerHour(), s.wrongTurns);
            text += cell;
            worst[c] = std::max(worst[c], s.WrongCostPerHour());
        }
        std::snprintf(cell, sizeof(cell), " %.1f |\n", worst[c]);
        text += cell;
    }
    // Which row to pick while nobody knows how fast real glances are: the least worst cost
    // among the rows that keep the latency and missed-turn goals against the first row.
    const TurnScore& base = primary[0].score;
    std::optional<std::size_t> pick;
    // The first row is tried too and always keeps the limits set by itself, so it is named when no
    // other does better. At an equal worst cost the earlier row stays. Latency and missed turns
    // are judged at the primary ramp, the cost over all ramps.
    for (std::size_t c = 0; c < primary.size(); ++c) {
        const TurnScore& s = primary[c].score;
        bool within = s.LatencyPercentile(50) <= base.LatencyPercentile(50) + 250 &&
                      s.LatencyPercentile(95) <= base.LatencyPercentile(95) + 500 &&
                      s.missedTurns <= base.missedTurns;
        // A noisier sensor must not lose it a turn the first row keeps.
        for (const std::vector<ScoreRow>& at : noisy) {
            within = within && at[c].score.missedTurns <= at[0].score.missedTurns;
        }
        if (within && (!pick || worst[c] < worst[*pick])) {
            pick = c;
        }
    }
    if (pick) {
        std::snprintf(cell, sizeof(cell), "%.1f", worst[*pick]);
        text += "\nThe least worst cost within the latency goals (median at most +250 ms, p95 at "
                "most +500 ms over the " +
                primary[0].name + ", no more missed turns" +
                (noisy.empty() ? std::string() : ", none either with a noisier sensor") +
                "): " + primary[*pick].name + ", " + cell + "/h\n";
    }
    return text;
}

namespace {

std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

std::string Count(std::uint64_t value) {
    return std::to_string(value);
}

// The table's columns, in order: a new figure is one more entry.
struct Column {
    const char* heading;
    // A plain function pointer: a lambda fits as long as it captures nothing, so a cell is worked
    // out from the score alone.
    std::string (*cell)(const TurnScore&);
};

const Column kColumns[] = {
    {"wrong-turn cost/h", [](const TurnScore& s) { return Printf("%.1f", s.WrongCostPerHour()); }},
    {"wrong turns", [](const TurnScore& s) { return Count(s.wrongTurns); }},
    {"lying turns", [](const TurnScore& s) { return Count(s.lyingTurns); }},
    {"missed turns", [](const TurnScore& s) { return Count(s.missedTurns); }},
    {"median latency ms", [](const TurnScore& s) { return Count(s.LatencyPercentile(50)); }},
    {"p95 latency ms", [](const TurnScore& s) { return Count(s.LatencyPercentile(95)); }},
    {"wrong time %", [](const TurnScore& s) { return Printf("%.2f", s.WrongTimePercent()); }},
    {"gain changes/h",
     [](const TurnScore& s) {
         // A negative count is shown as a dash, because 0 would claim a gain that was watched and
         // never changed.
         return s.gainChanges < 0 ? std::string("-") : Printf("%.1f", s.GainChangesPerHour());
     }},
};

} // namespace

// `worst` goes with `rows` by index, as WorstOf returns it; when it is empty its six columns are
// left out of the heading too.
std::string ScoreTable(const std::vector<ScoreRow>& rows, const std::vector<Worst>& worst) {
    std::string text;
    char line[256];
    if (!rows.empty()) {
        // The hours and the wanted turns come from the wishes and not from the display, so they
        // are the same for every row and the first can speak for all.
        const TurnScore& s = rows.front().score;
        std::snprintf(line, sizeof(line), "%.2f hours of motion, %d wanted turns\n\n", s.Hours(),
                      s.wantedTurns);
        text += line;
    }
    std::string heading = "| detection |";
    std::string rule = "|---|";
    // Heading, rule and cells all run over kColumns, which keeps their number and order alike. The
    // columns for the worst are written by hand, so a change there needs the heading, the rule and
    // the cell format changed together.
    for (const Column& c : kColumns) {
        heading += std::string(" ") + c.heading + " |";
        rule += "---:|";
    }
    if (!worst.empty()) {
        heading += " worst cost/h | worst share of the seed's cost | worst wrong turns | worst "
                   "missed | worst median ms over the seed's | worst p95 ms over the seed's |";
        rule += "---:|---:|---:|---:|---:|---:|";
    }
    text += heading + "\n" + rule + "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ScoreRow& r = rows[i];
        text += "| " + r.name + " |";
        for (const Column& c : kColumns) {
            text += " " + c.cell(r.score) + " |";
        }
        if (i < worst.size()) {
            const Worst& w = worst[i];
            char cells[256];
            // The plus flag prints a sign on both latency differences, so that +120 reads as
            // slower than the first row and -120 as quicker.
            std::snprintf(cells, sizeof(cells),
                          " %.1f | %.0f %% (%s) | %d | %d | %+lld (%s) | %+lld |", w.costPerHour,
                          w.costShare, w.costWhere.c_str(), w.wrongTurns, w.missedTurns,
                          w.medianExtraMs, w.medianWhere.c_str(), w.p95ExtraMs);
            text += cells;
        }
        text += "\n";
    }
    return text;
}

} // namespace vt
