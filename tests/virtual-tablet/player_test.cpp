// The player with the real program: what the timeline promises beyond single changes (events
// that wait for the program, a menu that could not open, a program that ended early, the same
// run with and without the trace).
#include "cli.h"
#include "player.h"
#include "program.h"
#include "svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

const std::filesystem::path kData = ORIENTIX_SOURCE_DIR "/data";

vt::PlayResult PlayText(const std::string& text, bool trace = false) {
    vt::Scenario scenario = vt::ParseScenario(text, "test.scenario");
    vt::PlayOptions options;
    options.dataFolder = kData;
    options.trace = trace;
    return vt::Play(scenario, options, vt::OrientixProgram());
}

bool Has(const vt::PlayResult& result, const std::string& line) {
    return std::find(result.lines.begin(), result.lines.end(), line) != result.lines.end();
}

TEST(Player, AMenuThatCannotOpenLeavesNoChoiceForTheNextOne) {
    // During the balloon the right click goes to the balloon: no menu, and its choice is gone.
    vt::PlayResult r = PlayText("1s start /PT\n2s menu pause\n8s menu auto-pause\n");
    EXPECT_TRUE(Has(r, "    2.000    menu       did not open"));
    EXPECT_TRUE(Has(r, "    8.000    menu       chosen: Auto Pause"));
    EXPECT_TRUE(Has(r, "    8.000    registry   AutoPause = 1"));
    EXPECT_EQ(
        std::count_if(r.lines.begin(), r.lines.end(),
                      [](const std::string& l) { return l.find("registry   Pause =") != l.npos; }),
        2)
        << "the pause written at the start and toggled once, by /PT";
    // The drawing's lane of menus and balloons: the balloon of /PT while it is up, and the one
    // menu that opened.
    ASSERT_EQ(r.series.menus.size(), 1u);
    EXPECT_EQ(r.series.menus[0].t, 8000u);
    EXPECT_EQ(r.series.menus[0].label, "Auto Pause");
    const std::vector<vt::Step> balloon = {{0, 0}, {1000, 1}, {1000 + vt::kBalloonShowsMs, 0}};
    ASSERT_EQ(r.series.balloon.size(), balloon.size());
    for (std::size_t i = 0; i < balloon.size(); ++i) {
        EXPECT_EQ(r.series.balloon[i].t, balloon[i].t) << i;
        EXPECT_EQ(r.series.balloon[i].value, balloon[i].value) << i;
    }
}

TEST(Player, EventsForTheProgramWaitForItAndStopWhenItEnds) {
    vt::PlayResult r = PlayText("0s start /PP\n2s menu exit\n3s hold roll -60\n4s flat\n");
    auto start = std::find(r.lines.begin(), r.lines.end(), "    0.000  > start orientix.exe");
    auto command = std::find(r.lines.begin(), r.lines.end(), "    0.000  > start /PP");
    ASSERT_NE(start, r.lines.end());
    EXPECT_GT(command, start) << "the second start comes once the first one runs";
    EXPECT_TRUE(Has(r, "    0.000    registry   Pause = 1"));
    EXPECT_TRUE(Has(r, "    2.000    program    orientix.exe ended with exit code 0"));
    EXPECT_EQ(r.lines.back(), "    2.000    program    not running: the remaining 2 events are "
                              "not played");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.series.endMs, 2000u);
}

TEST(Player, TheTraceOnlyAddsLinesAndEveryRunIsTheSame) {
    const std::string text = "debug-level 1\n0s hold pitch 60\n2s hold roll -60\n4s menu pause\n"
                             "5s sleep\n8s resume\n9s menu resume\n12s end\n";
    vt::PlayResult plain = PlayText(text);
    vt::PlayResult traced = PlayText(text, true);
    std::vector<std::string> withoutTrace;
    for (const std::string& line : traced.lines) {
        if (line.find("  | ") == std::string::npos) {
            withoutTrace.push_back(line);
        }
    }
    EXPECT_EQ(withoutTrace, plain.lines);
    EXPECT_GT(traced.lines.size(), plain.lines.size() + 100);
    EXPECT_EQ(PlayText(text).lines, plain.lines) << "nothing of one run leaks into the next";
    EXPECT_TRUE(Has(plain, "    3.000    display    turned to 90 (portrait)"));
    EXPECT_TRUE(Has(plain, "   12.000    program    the scenario ends; orientix.exe is still "
                           "running"));
}

// Events of one moment happen in the order written, all of them before the tick due then, even
// when the first posts messages that the program handles in between.
TEST(Player, EventsOfOneMomentComeBeforeTheTickDueThen) {
    for (const char* first : {"1s start /PP\n", "1s menu pause\n", "0.5s sleep\n1s resume\n"}) {
        vt::PlayResult r =
            PlayText(std::string("debug-level 1\n") + first + "1s start /PT\n2s end\n", true);
        auto last = std::find(r.lines.begin(), r.lines.end(), "    1.000  > start /PT");
        ASSERT_NE(last, r.lines.end()) << first;
        auto tick = std::find_if(r.lines.begin(), r.lines.end(), [](const std::string& l) {
            return l.rfind("    1.000  |", 0) == 0 && l.ends_with("### OnRotationObserveTimer");
        });
        ASSERT_NE(tick, r.lines.end()) << "the tick at 1 s runs: " << first;
        EXPECT_GT(tick, last) << "after every event of that moment: " << first;
    }
}

// The drawing's reasons are what the observer itself decided, read from its trace at each tick.
TEST(Player, TheObserversDecisionsComeFromItsTrace) {
    using D = vt::Decision;
    struct Case {
        std::string scenario;
        std::uint64_t at; // a tick after the last event
        D decision;
        std::string detail;
    };
    const Case cases[] = {
        {"0s hold roll -60\n", 500, D::Holding, ""},
        {"0s hold roll -60\n", 1500, D::Turned, ""},
        {"0s hold roll -60\n", 3000, D::Agrees, ""},
        {"0s flat\n", 1000, D::NoDirection, ""},
        {"0s sensor fails\n", 1000, D::SensorFailed, ""},
        {"setting [System] DirectioLimit_180=1\n0s hold pitch -60\n", 1000, D::Forbidden, ""},
        {"0s hold roll -60\n1s menu pause\n", 2000, D::Paused, ""},
        {"0s hold roll -60\n1s console disconnect\n", 2000, D::OtherSession, ""},
        {"0s hold roll -60\n0s monitor extended\n", 1000, D::NotPanelAlone, ""},
        {"0s hold roll -60\n0s dock\n", 1000, D::Profile, "PROFILE_SLATE_DOCKED_LANDSCAPE"},
        {"product convertible\n0s hold roll -60\n", 1000, D::Profile,
         "PROFILE_CONVERTIBLE_UNDOCKED_NOTE"},
        {"0s menu auto-pause\n0s hold roll -60\n3s rotate-by-hand 0\n", 3500, D::AutoPause, ""},
        {"0s menu auto-pause\n0s hold roll -60\n3s rotate-by-hand 0\n", 4500, D::AutoPause, ""},
    };
    for (const Case& c : cases) {
        vt::PlayResult r = PlayText(c.scenario + "5s end\n");
        EXPECT_TRUE(r.series.traced) << c.scenario;
        auto tick = std::find_if(r.series.ticks.begin(), r.series.ticks.end(),
                                 [&](const vt::Tick& t) { return t.t == c.at; });
        ASSERT_NE(tick, r.series.ticks.end()) << c.scenario;
        EXPECT_EQ(static_cast<int>(tick->decision), static_cast<int>(c.decision)) << c.scenario;
        EXPECT_EQ(tick->detail, c.detail) << c.scenario;
    }
    // Without the trace the program tells nothing, and the drawing says so.
    vt::PlayResult silent = PlayText("debug-level 0\n0s hold roll -60\n3s end\n");
    EXPECT_FALSE(silent.series.traced);
    EXPECT_TRUE(silent.series.ticks.empty());
}

std::vector<std::string> Kind(const vt::PlayResult& result, const std::string& kind) {
    std::vector<std::string> lines;
    for (const std::string& line : result.lines) {
        if (line.find("    " + kind + " ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Where gravity points somewhere the display does not follow, the text says the observer's
// reason once, and again only after the display followed or gravity agreed; the drawing's lane
// shows the same reasons from the same stretches.
TEST(Player, TheTextSaysWhyTheDisplayDidNotTurn) {
    struct Case {
        std::string scenario;
        std::vector<std::string> said; // every "not turned" line
    };
    const Case cases[] = {
        // Back within the hold time, and once more for long enough: only the first was too brief.
        {"0s hold pitch 60\n2s hold roll -60\n2.6s hold pitch 60\n5s hold roll -60\n",
         {"    2.000    not turned held too briefly"}},
        // Paused: gravity away from the display, back to agree, away again.
        {"0s hold pitch 60\n1s menu pause\n2s hold roll -60\n4s hold pitch 60\n6s hold roll -60\n"
         "8s hold roll 60\n",
         {"    2.000    not turned paused", "    6.000    not turned paused"}},
        // One stretch, its reason changing: forbidden, then paused as well.
        {"setting [System] DirectioLimit_180=1\n0s hold pitch 60\n2s hold pitch -60\n"
         "4s menu pause\n",
         {"    2.000    not turned forbidden direction", "    4.000    not turned paused"}},
        {"0s hold pitch 60\n1s monitor extended\n2s hold roll -60\n",
         {"    2.000    not turned not the panel alone"}},
        {"0s hold pitch 60\n0s menu auto-pause\n1s hold roll -60\n4s rotate-by-hand 0\n",
         {"    4.000    not turned auto-pause holds"}},
        {"product convertible\n0s hold pitch 60\n2s hold roll -60\n",
         {"    2.000    not turned notebook mode"}},
        // Flat, or a failed read: the gravity line tells it, with no "not turned" of its own.
        {"0s hold pitch 60\n2s flat\n3s sensor fails\n", {}},
    };
    for (const Case& c : cases) {
        vt::PlayResult r = PlayText(c.scenario + "10s end\n");
        EXPECT_EQ(Kind(r, "not turned"), c.said) << c.scenario;
        std::string svg = vt::DrawSvg(r.series, "t");
        for (const vt::WhyNot& why : vt::WhyNotTurned(r.series)) {
            EXPECT_NE(svg.find(">" + why.Text() + "</text>"), std::string::npos)
                << why.Text() << " in the drawing's lane or legend: " << c.scenario;
        }
    }
}

// On a convertible in tablet mode the text gives gravity in the screen's frame, as the drawing
// does, where it compares with the display, and names the sensor's own direction beside it.
TEST(Player, TextAndDrawingShareTheScreensFrame) {
    vt::PlayResult r = PlayText("product convertible\n0s tablet-mode on\n0s hold pitch 60\n"
                                "2s hold roll -60\n5s tablet-mode off\n6s end\n");
    EXPECT_TRUE(Has(r, "    2.000    gravity    points to 90 in the screen's frame (the sensor in "
                       "the base reads 270)"));
    EXPECT_TRUE(Has(r, "    3.000    display    turned to 90 (portrait)"));
    ASSERT_FALSE(r.series.gravity.empty());
    EXPECT_EQ(r.series.gravity.back().value, 90) << "the drawing's gravity at the end";
    EXPECT_EQ(Kind(r, "gravity").size(), 2u)
        << "unfolded, the screen still points to 90: no change to tell";
}

// Past a minute the times read as a scenario writes them, in one column however long the run.
TEST(Player, LongRunsShowTheirTimesAsScenariosWriteThem) {
    vt::PlayResult r = PlayText("0s hold pitch 60\n1:30 hold roll -60\n1:00:02 hold pitch 60\n"
                                "1:00:05 end\n");
    EXPECT_TRUE(Has(r, "      0.000  > start orientix.exe"));
    EXPECT_TRUE(Has(r, "   1:30.000  > hold roll -60 (sensor X 0, Y -55, Z 32)"));
    EXPECT_TRUE(Has(r, "1:00:02.000  > hold pitch 60 (sensor X 55, Y 0, Z 32)"));
    EXPECT_TRUE(Has(r, "1:00:05.000    program    the scenario ends; orientix.exe is still "
                       "running"));
    for (const std::string& line : r.lines) {
        EXPECT_EQ(line.find('.'), 7u) << "the column of times: " << line;
    }
}

// The antenna gain on the real program, a tablet put down on a table and picked up by the
// motion model: with GainHold it goes low after the hold from when the tablet came to lie
// flat, at the latest the hold after the put-down ended, and high again likewise; once each.
TEST(Player, TheGainFollowsATabletLaidOnATableWithinItsHold) {
    struct Move {
        std::uint64_t startMs, endMs;
        int gain;
    };
    const Move moves[] = {
        {10000, 11000, 0}, {40000, 41000, 1}, {60000, 61200, 0}, {90000, 91200, 1}};
    for (int holdMs : {0, 5000}) {
        SCOPED_TRACE(holdMs);
        vt::PlayResult r =
            PlayText("motion-seed 16\nsetting [Detection] GainHold=" + std::to_string(holdMs) +
                     "\n0s hands 0 lean 40\n"
                     "10s put-down in 1s\n40s pick-up 0 in 1s lean 45\n"
                     "60s put-down in 1.2s\n90s pick-up 90 in 1.2s lean 40\n"
                     "120s end\n");
        std::vector<vt::Step> gain;
        for (const vt::Step& g : r.series.gain) {
            if (g.value >= 0) {
                gain.push_back(g);
            }
        }
        ASSERT_EQ(gain.size(), std::size(moves) + 1);
        EXPECT_EQ(gain[0].value, 1);
        EXPECT_LT(gain[0].t, 1000u);
        for (std::size_t i = 0; i < std::size(moves); ++i) {
            const Move& m = moves[i];
            EXPECT_EQ(gain[i + 1].value, m.gain) << i;
            EXPECT_GE(gain[i + 1].t, m.startMs + holdMs) << i;
            EXPECT_LE(gain[i + 1].t, m.endMs + holdMs) << i;
        }
    }
}

// Asleep, no timer runs: a wait that began before the sleep does not count the sleep as held,
// and starts again with the first sample after it.
TEST(Player, TheGainHoldDoesNotCountASleepAsHeld) {
    vt::PlayResult r = PlayText("motion-seed 16\nsetting [Detection] GainHold=5000\n"
                                "0s hands 0 lean 40\n10s put-down in 1s\n13s sleep\n"
                                "60s resume\n80s end\n");
    std::vector<vt::Step> gain;
    for (const vt::Step& g : r.series.gain) {
        if (g.value >= 0) {
            gain.push_back(g);
        }
    }
    ASSERT_EQ(gain.size(), 2u);
    EXPECT_EQ(gain[1].value, 0);
    EXPECT_GE(gain[1].t, 65000u);
    EXPECT_LE(gain[1].t, 66000u);
}

TEST(Cli, RefusesWhatItCannotPlay) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt-cli-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bad.scenario") << "1s flat\n2s jump\n";
    std::ofstream(dir / "good.scenario") << "1s flat\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err; // a part of what it says
    };
    const std::string bad = (dir / "bad.scenario").string();
    const std::string good = (dir / "good.scenario").string();
    const Case cases[] = {
        {{bad}, 2, bad + ":2: unknown event 'jump'"},
        {{"--frobnicate", good}, 2, "unknown option --frobnicate"},
        {{"--data", (dir / "nothing").string(), good}, 2, "no installation data in"},
        {{good, good}, 2, "usage:"},
        {{"--check", good}, 1, "no expected timeline"},
        {{"--check", "--svg", "x.svg", good}, 2, "usage:"},
        {{dir.string()}, 2, dir.string() + ": is a folder, not a scenario file"},
        {{(dir / "absent.scenario").string()}, 2, "cannot open the scenario file (no such file)"},
        // The drawing's place is checked before anything plays.
        {{"--svg", (dir / "no" / "x.svg").string(), good}, 2, "there is no folder"},
        {{"--svg", dir.string(), good}, 2, "is a folder (give a file name)"},
        {{"--row", "Orientix, seed defaults", good}, 2, "usage:"},
        {{"--score", "--row", "Orientix", good}, 2, "--row Orientix: the score has no row"},
        // The score's own options, and only with --score.
        {{"--score", good}, 2, good + ": no motion event names a wanted orientation"},
        {{"--score", "--glance-ramp", "0", good}, 2, "'0' is no glance ramp"},
        {{"--score", "--glance-ramp", "5.5", good}, 2, "'5.5' is no glance ramp"},
        {{"--score", "--glance-ramps", "0.5,soon", good}, 2, "'soon' is no glance ramp"},
        {{"--score", "--jobs", "0", good}, 2, "--jobs needs a number from 1 to 64"},
        {{"--score", "--turn-times", "0.3,later", good}, 2, "'later' is no glance ramp"},
        {{"--score", "--held-out", (dir / "absent.sessions").string(),
          ORIENTIX_SOURCE_DIR "/scenarios/motion/turns.scenario"},
         2,
         "absent.sessions: cannot read the list of held-out sessions"},
        {{"--held-out", (dir / "absent.sessions").string(), good}, 2, "usage:"},
        {{"--score", "--glance-sway", "-1", good}, 2, "--glance-sway needs degrees from 0 to 20"},
        {{"--score", "--glance-sway", "21", good}, 2, "--glance-sway needs degrees from 0 to 20"},
        {{"--score", "--glance-sway", "3deg", good}, 2, "--glance-sway needs degrees from 0 to 20"},
        {{"--glance-sway", "3", good}, 2, "usage:"},
        {{"--glance-ramp", "0.5", good}, 2, "usage:"},
        {{"--check", "--jobs", "2", good}, 2, "usage:"},
        {{"--labels", good}, 2, "--labels needs a scenario and the trace's file name"},
        {{"--setting", "[Power] StopTimerWhenIdle=1", good}, 2, "usage:"},
        {{"--power", "--setting", "Power StopTimerWhenIdle=1", good}, 2, "--setting needs"},
        {{"--power", "--setting", "[Power] StopTimerWhenIdle", good}, 2, "--setting needs"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(vt::RunCli(c.args, out, err, vt::OrientixProgram()), c.code) << c.args[0];
        EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
        if (c.code == 2) {
            EXPECT_EQ(out.str(), "") << "nothing is played: " << c.args[0];
        }
    }
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(vt::RunCli({"--update", good}, out, err, vt::OrientixProgram()), 0);
    EXPECT_EQ(vt::RunCli({"--check", good}, out, err, vt::OrientixProgram()), 0) << err.str();
    EXPECT_NE(out.str().find("ok " + good), std::string::npos);
    std::filesystem::remove_all(dir);
}

// One row of the score is the same figures as that row in the whole table: an installation's
// setting.ini can be scored alone, as the installer test does.
TEST(Cli, ScoresOneRow) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt-cli-row-test";
    std::filesystem::create_directories(dir);
    const std::string turns = (dir / "turns.scenario").string();
    std::ofstream(turns) << "motion-seed 3\n0s hands 0\n5s turn 90 in 0.8s\n15s glance 0 for "
                            "1.8s\n25s turn 0 in 1s\n35s hands 0\n";
    auto rowsOf = [&](std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(vt::RunCli(args, out, err, vt::OrientixProgram()), 0) << err.str();
        std::vector<std::string> rows;
        std::istringstream lines(out.str());
        // The score's table only: the power table follows it after a blank line.
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() && !rows.empty()) {
                break;
            }
            if (line.rfind("| ", 0) == 0 && line.rfind("| detection", 0) != 0) {
                rows.push_back(line);
            }
        }
        return rows;
    };
    std::vector<std::string> all = rowsOf({"--score", turns});
    ASSERT_GT(all.size(), 2u);
    // A row from the middle: its name is what lies between the first two bars.
    const std::string& chosen = all[all.size() / 2];
    std::string name = chosen.substr(2, chosen.find(" |", 2) - 2);
    EXPECT_EQ(rowsOf({"--score", "--row", name, turns}), std::vector<std::string>{chosen});
    std::filesystem::remove_all(dir);
}

// What the program costs per hour, counted on the machine while it runs: each observing tick
// is a wake-up with its sample read, its display query and, with the gain control, its two calls
// of the access library; the registry is read at the start and not in the ticks.
TEST(Power, TheCostsOfAnHourAreCountedFromTheStart) {
    struct Case {
        const char* name;
        std::string scenario;
        double wakeUps, sensorReads, displayQueries, ecCalls; // per hour
    };
    const Case cases[] = {
        {"steady, gain on", "debug-level 0\n0s hold pitch 60\n10m end\n", 7199, 7199, 7199, 14400},
        {"paused, gain off",
         "debug-level 0\nsetting [System] EnableGainControl=0\n0s menu pause\n10m end\n", 7199, 0,
         0, 0},
        {"another session, gain on", "debug-level 0\n0s console disconnect\n10m end\n", 7199, 0, 0,
         0},
        // At rest from the fourth sample on: a tick every 5 s.
        {"lying flat, FlatInterval 5000",
         "debug-level 0\nsetting [Power] FlatInterval=5000\n0s flat\n10m end\n", 738, 738, 738,
         1476},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vt::PlayResult r = PlayText(c.scenario);
        EXPECT_EQ(r.power.playedMs, 600000u);
        vt::PowerCounts h = vt::PerHour(r.power);
        EXPECT_NEAR(static_cast<double>(h.wakeUps), c.wakeUps, 6);
        EXPECT_NEAR(static_cast<double>(h.sensorReads), c.sensorReads, 6);
        EXPECT_NEAR(static_cast<double>(h.displayQueries), c.displayQueries, 6);
        // Beyond the ticks' own, only the start-up's calls (a few dozen).
        EXPECT_NEAR(static_cast<double>(h.ecCalls), c.ecCalls, 6 * 30);
        EXPECT_LE(r.power.registryCalls, 100u) << "the registry is not read in the ticks";
    }
}

// With StopTimerWhenIdle the states that only a message ends cost no wake-up at all; the table
// gives one row per scenario.
TEST(Power, TheOptionStopsTheWakeUpsOfAnIdleHour) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt-power-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "paused.scenario")
        << "title paused\ndebug-level 0\nsetting [System] EnableGainControl=0\n"
           "0s menu pause\n60m end\n";
    std::ofstream(dir / "steady.scenario")
        << "title steady\ndebug-level 0\n0s hold pitch 60\n60m end\n";
    const std::string paused = (dir / "paused.scenario").string();
    const std::string steady = (dir / "steady.scenario").string();
    struct Case {
        bool option;
        std::string pausedRow;
    };
    const Case cases[] = {
        {false, "| paused | 3600 s | 7199 | 0 | 0 |"},
        {true, "| paused | 3600 s | 0 | 0 | 0 |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<std::string> args = {"--power", "--data", kData.string()};
        if (c.option) {
            args.insert(args.end(), {"--setting", "[Power] StopTimerWhenIdle=1"});
        }
        args.insert(args.end(), {paused, steady});
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(vt::RunCli(args, out, err, vt::OrientixProgram()), 0) << err.str();
        EXPECT_EQ(out.str().rfind("| per hour | played | wake-ups |", 0), 0u) << out.str();
        EXPECT_NE(out.str().find(c.pausedRow), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("| steady | 3600 s | 7199 | 7199 | 7199 |"), std::string::npos)
            << out.str();
    }
    std::filesystem::remove_all(dir);
}

} // namespace
