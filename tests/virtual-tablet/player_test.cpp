// The player with the real program: what the timeline promises beyond single changes (events
// that wait for the program, a menu that could not open, a program that ended early, the same
// run with and without the trace).
#include "cli.h"
#include "player.h"
#include "program.h"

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
