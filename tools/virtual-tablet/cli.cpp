/*
 * Reads the command line of orientix-sim, then plays the scenarios itself or hands them to the
 * scoring. --generate and --labels count only as the first argument and return at once. Otherwise
 * one loop gathers the options and paths, and the checks after it refuse combinations that don't
 * fit, so the order of options is free. The data folder and the drawing's file are tested before
 * anything plays. Both scoring modes then leave for their own functions, while Play, Check, Update
 * and Power share the loop that loads, plays and formats each scenario.
 */
#include "cli.h"

#include "offer_score.h"
#include "recording.h"
#include "score.h"
#include "session.h"
#include "svg.h"

#include "platform/sim/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#ifndef ORIENTIX_DATA_DIR
// Without a definition from the build, the folder is looked up relative to the current directory.
#define ORIENTIX_DATA_DIR "data"
#endif

namespace vt {

namespace {

// Printed to out for --help and to err for many command line errors. The limits and defaults named
// here are plain text, so a change to the parsing in RunCli needs the same change here.
const char* const kUsage =
    "usage: orientix-sim [--trace] [--svg FILE] [--data DIR] SCENARIO\n"
    "       orientix-sim --check [--data DIR] SCENARIO...\n"
    "       orientix-sim --update [--data DIR] SCENARIO...\n"
    "       orientix-sim --score [--svg FILE] [--data DIR] [--row NAME] [--glance-ramp SECONDS]\n"
    "                    [--glance-ramps S,S,...] [--sensor-noise N,N,...] [--turn-time S]\n"
    "                    [--turn-times S,S,...] [--held-out LIST] [--glance-sway DEG]\n"
    "                    [--jobs N] SCENARIO|RECORDING|FOLDER...\n"
    "       orientix-sim --score-offers [--data DIR] SCENARIO|RECORDING|FOLDER...\n"
    "       orientix-sim --labels SCENARIO TRACE\n"
    "       orientix-sim --power [--setting S]... [--data DIR] SCENARIO...\n"
    "       orientix-sim --generate SEED MINUTES\n"
    "\n"
    "Plays the scenario on a virtual tablet and prints what the user sees and the machine does.\n"
    "  --trace       the program's trace lines in between (DebugLevel 1 unless the scenario\n"
    "                sets debug-level)\n"
    "  --svg FILE    also draws the timeline into FILE\n"
    "  --data DIR    the installation data (Language.ini, the language folders); default:\n"
    "                the data/ folder of the source tree\n"
    "  --check       compares each timeline with the scenario's .expected file\n"
    "  --update      writes each scenario's .expected file from its timeline\n"
    "  --score       plays motion scenarios with each way of detecting the orientation and\n"
    "                prints their scores (wrong turns, latency, antenna gain changes);\n"
    "                --svg draws them (docs/detection.md); a .recording file is motion\n"
    "                recorded on a real tablet\n"
    "  --row NAME    scores only the row of that name: with --data, \"Orientix, seed\n"
    "                defaults\" scores an installation's setting.ini as it stands\n"
    "  --glance-ramp how fast every glance tilts over, in seconds (default: as each scenario\n"
    "                says, 0.35 unless its motion-style sets another)\n"
    "  --glance-ramps  also scores at these ramps and prints how each row's cost changes\n"
    "  --turn-time   every deliberate turn takes this many seconds (quick: 0.3, slow: 2)\n"
    "  --turn-times  also scores with every deliberate turn taking these times, and prints\n"
    "                each row's wrong and missed turns and latency\n"
    "  --held-out LIST  also scores the sessions of LIST (\"SEED MINUTES\" lines), generated\n"
    "                as --generate writes them, along the same dimensions, in a table of\n"
    "                their own\n"
    "                (with --glance-ramps, --sensor-noise or --turn-times, each row's worst over\n"
    "                them stands beside its figures, and the goals are read on the worst)\n"
    "  --glance-sway how far glances sway while over, in degrees (default 3; 0: as still\n"
    "                as a deliberate turn)\n"
    "  --sensor-noise  also scores with the sensor's noise this many times the model's (4,6)\n"
    "                  and prints each row's wrong and missed turns and latency\n"
    "  --jobs N      scores in N processes at once (default 1)\n"
    "  --score-offers  scores asking before turning ([Offer] AskBeforeTurn) on the same\n"
    "                motion: offers not wanted per hour, the time to the wanted offer, by\n"
    "                how soon the offer comes (OfferHold), beside the turns without asking\n"
    "  --labels      writes the label file of a motion scenario for a trace of its play\n"
    "  --power       plays each scenario and prints what the program cost per hour: timer\n"
    "                wake-ups, sensor reads, display queries, registry and EC calls\n"
    "  --setting S   with --power: \"[Section] Key=Value\" changes setting.ini of every\n"
    "                scenario after its own setting lines\n"
    "  --generate    writes a long mixed motion session drawn from SEED as a scenario\n"
    "The format of scenarios: docs/scenarios.md.\n";

// Falls back to the file name without its extension. The result heads the timeline and so becomes
// part of what --check compares.
std::string Title(const Scenario& scenario) {
    return scenario.machine.title.empty() ? scenario.path.stem().string() : scenario.machine.title;
}

// Binary mode keeps line ends as they are in the file, which the byte-for-byte comparison of
// --check relies on. A file that can't be opened gives nullopt; an empty one gives an empty
// string.
std::optional<std::string> ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The first difference, with the lines around it.
void Report(std::ostream& err, const std::filesystem::path& scenario, const std::string& expected,
            const std::string& actual) {
    auto want = SplitLines(expected);
    auto got = SplitLines(actual);
    // Stops at the first unequal line or at the end of the shorter text. In the latter case the
    // side that has run out is shown as "(the end)" below.
    std::size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) {
        ++i;
    }
    err << scenario.string() << ": the timeline differs from " << ExpectedPath(scenario).string()
        << " at line " << i + 1 << ":\n";
    // At most two lines of context. The test of i keeps the unsigned subtraction from wrapping
    // when the difference is in the first or second line. Taking them from want alone is enough,
    // since both texts agree before i.
    for (std::size_t j = i >= 2 ? i - 2 : 0; j < i; ++j) {
        err << "    " << want[j] << "\n";
    }
    err << "  expected:\n    " << (i < want.size() ? want[i] : "(the end)") << "\n";
    err << "  played:\n    " << (i < got.size() ? got[i] : "(the end)") << "\n";
    err << "(orientix-sim --update " << scenario.string()
        << " accepts the played timeline as expected)\n";
}

} // namespace

// Works on a copy and swaps only the last extension, so a.b.scenario becomes a.b.expected.
std::filesystem::path ExpectedPath(const std::filesystem::path& scenario) {
    std::filesystem::path expected = scenario;
    expected.replace_extension(".expected");
    return expected;
}

// Each line ends in a newline, the last one too. --update stores this text and --check compares
// against it whole, so a change of format here makes the existing .expected files differ.
std::string TimelineText(const Scenario& scenario, const PlayResult& result) {
    std::string text = "# " + Title(scenario) + "\n";
    for (const std::string& line : result.lines) {
        text += line + "\n";
    }
    return text;
}

// An error on the command line or in a play returns 2 at once. Only --check sets 1, and it still
// goes on to the remaining scenarios.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Program& program) {
    // Handled before the general loop, which doesn't know this option and would take a seed and
    // minutes for scenario paths. It also needs no data folder.
    if (!args.empty() && args[0] == "--generate") {
        unsigned long long seed = 0;
        int minutes = 0;
        // The count is tested first, so args[1] and args[2] are read only when they exist.
        if (args.size() != 3 || std::sscanf(args[1].c_str(), "%llu", &seed) != 1 ||
            std::sscanf(args[2].c_str(), "%d", &minutes) != 1 || minutes < 2 || minutes > 6000) {
            err << "orientix-sim: --generate needs a seed and 2 to 6000 minutes\n" << kUsage;
            return 2;
        }
        out << GenerateSession(seed, minutes);
        return 0;
    }
    if (!args.empty() && args[0] == "--labels") {
        if (args.size() != 3) {
            err << "orientix-sim: --labels needs a scenario and the trace's file name\n" << kUsage;
            return 2;
        }
        try {
            out << LabelsOfScenario(LoadScenario(args[1]), args[2]);
        } catch (const ScenarioError& e) {
            err << e.what() << "\n";
            return 2;
        }
        return 0;
    }
    // Play stands when no mode option is given. Each mode option overwrites the one before, so the
    // last one wins.
    enum class Mode { Play, Check, Update, Score, ScoreOffers, Power } mode = Mode::Play;
    ScoreOptions scoring;
    // Set by each option that only --score understands. It is tested after the loop, because
    // --score may come later on the command line than the option.
    bool scoringAsked = false;
    // Seconds ("0.7") or a time ("700ms"), 1 ms to 5 s.
    auto ramp = [&](const std::string& text) -> std::optional<std::uint64_t> {
        // When ParseTime finds no time, the text is read as plain seconds: "0.7" becomes 0.7 *
        // 1000 = 700 ms.
        auto t = ParseTime(text);
        if (!t) {
            char* end = nullptr;
            double seconds = std::strtod(text.c_str(), &end);
            // The number must use up the whole text, so trailing characters are refused, and a
            // negative value never reaches the conversion to unsigned.
            if (end != text.c_str() && *end == 0 && seconds > 0) {
                t = static_cast<std::uint64_t>(std::llround(seconds * 1000));
            }
        }
        // Zero is tested after rounding: "0.0004" seconds rounds to 0 ms and is refused.
        if (!t || *t == 0 || *t > 5000) {
            err << "orientix-sim: '" << text << "' is no glance ramp (0.001 to 5 seconds)\n";
            return std::nullopt;
        }
        return t;
    };
    // A comma list of spans, each as a ramp's.
    auto spans = [&](const std::string& text, std::vector<std::uint64_t>& into) {
        // Items before a bad one are already in the vector when this returns false; the callers
        // then give up with 2, so the partial list is not used.
        std::istringstream list(text);
        for (std::string item; std::getline(list, item, ',');) {
            auto r = ramp(item);
            if (!r) {
                return false;
            }
            into.push_back(*r);
        }
        return true;
    };
    PlayOptions options;
    options.dataFolder = ORIENTIX_DATA_DIR;
    std::optional<std::filesystem::path> svg;
    std::vector<std::filesystem::path> scenarios;
    std::vector<SettingOverride> settings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop doesn't
        // read it again as an option or a path. When there is none it prints the error itself, and
        // callers need only return 2.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < args.size()) {
                return args[++i];
            }
            err << "orientix-sim: " << a << " needs a value\n" << kUsage;
            return std::nullopt;
        };
        if (a == "--trace") {
            options.trace = true;
        } else if (a == "--svg") {
            auto v = value();
            if (!v) {
                return 2;
            }
            svg = *v;
        } else if (a == "--data") {
            auto v = value();
            if (!v) {
                return 2;
            }
            options.dataFolder = *v;
        } else if (a == "--row") {
            // An empty optional here means the value was missing, as --row without a name is an
            // error.
            scoring.row = value();
            if (!scoring.row) {
                return 2;
            }
            scoringAsked = true;
        } else if (a == "--glance-ramp") {
            auto v = value();
            // Whichever of the two steps fails has already printed its message, hence the bare
            // return below.
            auto r = v ? ramp(*v) : std::nullopt;
            if (!r) {
                return 2;
            }
            scoring.glanceRampMs = *r;
            scoringAsked = true;
        } else if (a == "--glance-ramps") {
            auto v = value();
            if (!v || !spans(*v, scoring.moreRampsMs)) {
                return 2;
            }
            scoringAsked = true;
        } else if (a == "--turn-time") {
            auto v = value();
            auto r = v ? ramp(*v) : std::nullopt; // a span of 0.001 to 5 seconds, as a ramp's
            if (!r) {
                return 2;
            }
            scoring.turnMs = *r;
            scoringAsked = true;
        } else if (a == "--turn-times") {
            auto v = value();
            if (!v || !spans(*v, scoring.turnTimesMs)) {
                return 2;
            }
            scoringAsked = true;
        } else if (a == "--held-out") {
            auto v = value();
            if (!v) {
                return 2;
            }
            scoring.heldOut = *v;
            scoringAsked = true;
        } else if (a == "--glance-sway") {
            auto v = value();
            double deg = -1;
            char rest = 0;
            // The extra %c catches text after the number: "3" converts one item and passes, "3deg"
            // converts two and is refused.
            if (!v || std::sscanf(v->c_str(), "%lf%c", &deg, &rest) != 1 || deg < 0 || deg > 20) {
                err << "orientix-sim: --glance-sway needs degrees from 0 to 20, such as 3\n";
                return 2;
            }
            scoring.glanceSwayDeg = deg;
            scoringAsked = true;
        } else if (a == "--sensor-noise") {
            auto v = value();
            if (!v) {
                return 2;
            }
            std::istringstream list(*v);
            for (std::string item; std::getline(list, item, ',');) {
                double n = 0;
                char unit = 0;
                int got = std::sscanf(item.c_str(), "%lf%c", &n, &unit);
                // "4" converts one item and "4x" two, with x as the unit; both mean four times the
                // model's noise. Another letter after the number is refused.
                if ((got != 1 && !(got == 2 && unit == 'x')) || n < 0 || n > 20) {
                    err << "orientix-sim: --sensor-noise needs multiples of the model's noise "
                           "from 0 to 20, such as 4,6\n";
                    return 2;
                }
                scoring.noises.push_back(n);
            }
            scoringAsked = true;
        } else if (a == "--jobs") {
            auto v = value();
            int jobs = 0;
            if (!v || std::sscanf(v->c_str(), "%d", &jobs) != 1 || jobs < 1 || jobs > 64) {
                err << "orientix-sim: --jobs needs a number from 1 to 64\n";
                return 2;
            }
            scoring.jobs = jobs;
            scoringAsked = true;
        } else if (a == "--check") {
            mode = Mode::Check;
        } else if (a == "--update") {
            mode = Mode::Update;
        } else if (a == "--score") {
            mode = Mode::Score;
        } else if (a == "--score-offers") {
            mode = Mode::ScoreOffers;
        } else if (a == "--power") {
            mode = Mode::Power;
        } else if (a == "--setting") {
            auto v = value();
            if (!v) {
                return 2;
            }
            std::size_t close = v->find(']');
            // The search starts at the bracket, so an equals sign inside the section's name
            // doesn't split the setting. In "[Offer] OfferHold=5" the bracket is at 6 and the
            // equals sign at 17. Further equals signs belong to the value.
            std::size_t eq = v->find('=', close == std::string::npos ? 0 : close);
            // A bracket at index 1 would mean an empty section name, so close must be at least 2.
            if (v->empty() || (*v)[0] != '[' || close == std::string::npos || close < 2 ||
                eq == std::string::npos) {
                err << "orientix-sim: --setting needs \"[Section] Key=Value\"\n" << kUsage;
                return 2;
            }
            auto trim = [](std::string t) {
                // Strips spaces only, not tabs. For a text of nothing but spaces the first erase
                // empties it, and the second then starts at npos + 1, which is 0, and does
                // nothing.
                t.erase(0, t.find_first_not_of(' '));
                t.erase(t.find_last_not_of(' ') + 1);
                return t;
            };
            SettingOverride o;
            // With the brackets and equals sign at 0, 6 and 17 as above, the pieces are "Offer", "
            // OfferHold" and "5" before trimming.
            o.section = sim::FromUtf8(trim(v->substr(1, close - 1)));
            o.key = sim::FromUtf8(trim(v->substr(close + 1, eq - close - 1)));
            o.value = sim::FromUtf8(trim(v->substr(eq + 1)));
            settings.push_back(std::move(o));
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            // Anything with a leading dash ends up here, a lone "-" too. A scenario whose name
            // starts with a dash has to be given with a folder, such as ./-name.
            err << "orientix-sim: unknown option " << a << "\n" << kUsage;
            return 2;
        } else {
            scenarios.push_back(a);
        }
    }
    // Play takes exactly one scenario, the other modes one or more. The scoring options need
    // --score itself, not --score-offers; --setting needs --power; --trace belongs to Play, and
    // --svg to Play or --score.
    if (scenarios.empty() || (mode == Mode::Play && scenarios.size() != 1) ||
        (scoringAsked && mode != Mode::Score) || (!settings.empty() && mode != Mode::Power) ||
        (mode != Mode::Play && (options.trace || (svg && mode != Mode::Score)))) {
        err << kUsage;
        return 2;
    }
    // Comes before the drawing's file is opened, so a wrong --data leaves an existing drawing
    // untouched.
    if (!std::filesystem::is_directory(options.dataFolder)) {
        err << "orientix-sim: no installation data in " << options.dataFolder.string()
            << " (give the data/ folder with --data)\n";
        return 2;
    }

    // The drawing's file is opened before anything is played: a long scenario must not play
    // through only to find that its drawing has nowhere to go.
    std::ofstream svgFile;
    if (svg) {
        std::error_code error;
        // With the error code passed, a path that can't be examined gives false instead of
        // throwing; opening the file below then decides.
        if (std::filesystem::is_directory(*svg, error)) {
            err << "orientix-sim: --svg " << svg->string() << " is a folder (give a file name)\n";
            return 2;
        }
        std::filesystem::path folder = svg->parent_path();
        // A bare file name has an empty parent path and means the current folder, so there is
        // nothing to look up.
        if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
            err << "orientix-sim: --svg " << svg->string() << ": there is no folder "
                << folder.string() << "\n";
            return 2;
        }
        // Truncating empties an existing drawing right here, so the old one is gone even if the
        // scenario then fails to load or play.
        svgFile.open(*svg, std::ios::binary | std::ios::trunc);
        if (!svgFile) {
            err << "orientix-sim: cannot write " << svg->string() << "\n";
            return 2;
        }
    }

    if (mode == Mode::ScoreOffers) {
        return RunOfferScore(scenarios, options, program, out, err);
    }
    if (mode == Mode::Score) {
        // Without --svg the stream was never open; close then only sets its fail bit, which
        // nothing reads afterwards.
        svgFile.close(); // checked above; the score writes its own drawing there
        return RunScore(scenarios, options, scoring, program, svg, out, err);
    }
    // Filled in every mode that reaches this loop, one entry per scenario in the order given, but
    // printed only for --power.
    std::vector<std::pair<std::string, PowerCounts>> power;
    int status = 0;
    for (const std::filesystem::path& path : scenarios) {
        // Declared outside the try block because --update and --check use it after the play has
        // succeeded.
        std::string text;
        try {
            Scenario scenario = LoadScenario(path);
            // Appended last, behind the scenario's own settings. Outside --power the list is
            // empty, as the check above ensures, and this adds nothing.
            scenario.machine.settings.insert(scenario.machine.settings.end(), settings.begin(),
                                             settings.end());
            PlayOptions playOptions = options;
            playOptions.sensorSeries = mode != Mode::Power; // an hour's reads need no drawing
            PlayResult result = Play(scenario, playOptions, program);
            text = TimelineText(scenario, result);
            power.emplace_back(Title(scenario), result.power);
            if (mode == Mode::Play) {
                // The timeline goes out before the drawing is written, so it is still printed when
                // the drawing fails.
                out << text;
                if (svg) {
                    svgFile << DrawSvg(result.series, Title(scenario));
                    // Closing flushes the buffer, and a full disk may show only then, so the
                    // stream is tested after the close. Play has exactly one scenario, so the file
                    // is written and closed once.
                    svgFile.close();
                    if (!svgFile) {
                        err << "orientix-sim: cannot write " << svg->string() << "\n";
                        return 2;
                    }
                }
            }
        } catch (const ScenarioError& e) {
            // Ends the whole run, not just this scenario. Files that --update wrote for earlier
            // scenarios stay, and --power prints no table.
            err << e.what() << "\norientix-sim: nothing was played\n";
            return 2;
        } catch (const std::exception& e) {
            // The machine could not be set up (the data folder unreadable, no temporary folder).
            err << path.string() << ": " << e.what() << "\norientix-sim: nothing was played\n";
            return 2;
        }
        if (mode == Mode::Update) {
            // Opened only once the play has succeeded, so a scenario that fails keeps its former
            // .expected file. Binary mode matches the way ReadText reads it back.
            std::ofstream file(ExpectedPath(path), std::ios::binary | std::ios::trunc);
            file << text;
            out << "wrote " << ExpectedPath(path).string() << "\n";
        } else if (mode == Mode::Check) {
            // A missing file counts as a difference, not as an error that stops the run, so one
            // --check reports on every scenario that plays.
            auto expected = ReadText(ExpectedPath(path));
            if (!expected) {
                err << path.string() << ": no expected timeline " << ExpectedPath(path).string()
                    << " (orientix-sim --update writes it)\n";
                status = 1;
            } else if (*expected != text) {
                // The whole texts were compared, line ends included; the split into lines serves
                // only the report.
                Report(err, path, *expected, text);
                status = 1;
            } else {
                out << "ok " << path.string() << "\n";
            }
        }
    }
    // One table for all scenarios, so it waits until the last has been played.
    if (mode == Mode::Power) {
        out << PowerTable(power);
    }
    return status;
}

} // namespace vt
