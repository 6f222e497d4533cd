// The fair score: the labels a motion scenario fixes before any way of deciding is played (the
// wish, the ambiguous spans of lying on the side, the glances with how long each stayed fully
// over), and what an unwanted turn costs by them.
#include "labels.h"
#include "motion.h"
#include "scenario.h"
#include "score.h"

#include "program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vt::ScoreLabels;

vt::Scenario Parse(const std::string& timeline) {
    return vt::ParseScenario(timeline, "scenarios/motion/test.scenario");
}

TEST(ScoreLabels, GlancesAndLyingDownFromTheEvents) {
    vt::Scenario s = Parse("0s hands 0\n"
                           "10s glance 90 for 2.2s\n"
                           "20s glance 270 for 0.9s\n"
                           "30s lie-on-side left for 1m\n"
                           "2m turn 90 in 1s\n");
    struct Case {
        std::uint64_t rampMs;
        std::uint64_t longEnds, shortEnds; // the 2.2 s and the 0.9 s glance
    };
    // Another ramp tilts each glance over and back at its own speed (a glance shorter than
    // three ramps of the corpus in proportion), and keeps the time it stays fully over: the
    // 2.2 s glance 1.5 s, the 0.9 s one 0.3 s (its ramps of 0.3 s at the corpus's 0.35 s).
    for (const Case c : {Case{350, 12200, 20900}, Case{700, 12900, 21500}, Case{1000, 13500, 22014},
                         Case{300, 12100, 20814}}) {
        vt::MotionModel model(s.events, 1, c.rampMs);
        const ScoreLabels& l = model.Labels();
        ASSERT_EQ(l.glances.size(), 2u) << c.rampMs;
        EXPECT_EQ(l.glances[0].from, 10000u);
        EXPECT_EQ(l.glances[0].to, c.longEnds) << c.rampMs;
        EXPECT_EQ(l.glances[0].heldOverMs, 1500u) << c.rampMs;
        EXPECT_EQ(l.glances[1].to, c.shortEnds) << c.rampMs;
        EXPECT_EQ(l.glances[1].heldOverMs, 300u) << c.rampMs;
        ASSERT_EQ(l.ambiguous.size(), 1u);
        EXPECT_EQ(l.ambiguous[0].from, 30000u);
        EXPECT_EQ(l.ambiguous[0].to, 93000u) << "3 s after sitting up";
        ASSERT_EQ(l.wanted.size(), 2u);
        EXPECT_EQ(l.wanted[1].t, 120000u);
        EXPECT_EQ(l.wanted[1].value, 90);
    }
}

TEST(ScoreLabels, AGlanceCostsByHowLongItStayedOver) {
    struct Case {
        std::uint64_t heldMs;
        double cost;
    };
    const Case cases[] = {{0, 1},        {999, 1},  {1000, 1}, {1001, 0.999}, {1500, 0.5},
                          {1999, 0.001}, {2000, 0}, {2001, 0}, {5000, 0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(vt::GlanceCost(c.heldMs), c.cost, 1e-9) << c.heldMs;
    }
}

TEST(ScoreLabels, EachUnwantedTurnCostsByWhereItFalls) {
    ScoreLabels labels;
    labels.wanted = {{0, 0}};
    labels.ambiguous = {{30000, 93000}};
    labels.glances = {{10000, 12200, 1000}, {20000, 22200, 1500}, {40000, 42200, 2000}};
    struct Case {
        const char* name;
        std::uint64_t turnMs;
        int wrong, lying;
        double cost;
    };
    const Case cases[] = {
        {"a flick held 1 s", 11000, 1, 0, 1},
        {"at the glance's last moment", 12200, 1, 0, 1},
        {"a glance held 1.5 s", 21000, 1, 0, 0.5},
        {"just after a glance", 22201, 1, 0, 1},
        {"anywhere else", 5000, 1, 0, 1},
        {"as the reader lies down", 30000, 0, 1, 0},
        {"a glance while lying: still lying", 41000, 0, 1, 0},
        {"3 s after sitting up", 93000, 0, 1, 0},
        {"later than that", 93001, 1, 0, 1},
    };
    for (const Case& c : cases) {
        vt::TurnScore s;
        vt::AddRun(s, labels, {{0, 0}, {c.turnMs, 90}, {c.turnMs + 500, 0}}, 100000);
        EXPECT_EQ(s.wrongTurns, c.wrong) << c.name;
        EXPECT_EQ(s.lyingTurns, c.lying) << c.name;
        EXPECT_NEAR(s.wrongCost, c.cost, 1e-9) << c.name;
        EXPECT_EQ(s.missedTurns, 0) << c.name;
    }
    // A glance held 2 s or more is free, yet still a turn the user did not ask for.
    ScoreLabels seen = labels;
    seen.ambiguous.clear();
    vt::TurnScore s;
    vt::AddRun(s, seen, {{0, 0}, {41000, 90}, {42300, 0}, {50000, 180}}, 3600000);
    EXPECT_EQ(s.wrongTurns, 2);
    EXPECT_NEAR(s.wrongCost, 1, 1e-9);
    EXPECT_NEAR(s.WrongCostPerHour(), 1, 1e-9);
    // The labels' weights and the raw count both reach the table.
    std::string table = vt::ScoreTable({{"rule", s}});
    EXPECT_NE(table.find("| rule | 1.0 | 2 | 0 | 0 |"), std::string::npos) << table;
}

// The ramp table: a column a ramp in order of speed, each row's worst, and the row to pick, the
// least worst among those within the latency goals against the first row.
TEST(ScoreCommand, TheRampTablePicksTheLeastWorstWithinTheLatencyGoals) {
    auto score = [](double cost, std::vector<std::uint64_t> latencies, int missed = 0) {
        vt::TurnScore s;
        s.scoredMs = 3600000;
        s.wrongCost = cost;
        s.wrongTurns = static_cast<int>(cost + 0.5);
        s.latenciesMs = std::move(latencies);
        s.missedTurns = missed;
        return s;
    };
    const std::vector<std::uint64_t> base{1000, 2000};
    // At the primary ramp (the first) and one faster, one slower.
    std::vector<std::vector<vt::ScoreRow>> rows = {
        {{"seed", score(8, base)},
         {"slow but steady", score(1, {1000, 2600})}, // p95 +600: out
         {"steady", score(2, {1250, 2500})},          // +250 and +500: in
         {"missing", score(0, base, 1)},              // a missed turn more: out
         {"fragile", score(1, base)}},
        {{"seed", score(6, base)},
         {"slow but steady", score(1, {1000, 2600})},
         {"steady", score(3, {1250, 2500})},
         {"missing", score(0, base, 1)},
         {"fragile", score(1, base)}},
        {{"seed", score(12, base)},
         {"slow but steady", score(2, {1000, 2600})},
         {"steady", score(4, {1250, 2500})},
         {"missing", score(0, base, 1)},
         {"fragile", score(5, base)}},
    };
    std::string table = vt::RampTable({350, 300, 1000}, rows);
    EXPECT_NE(table.find("| detection | 0.3 s | 0.35 s | 1 s | worst |"), std::string::npos)
        << table;
    EXPECT_NE(table.find("| steady | 3.0 (3) | 2.0 (2) | 4.0 (4) | 4.0 |"), std::string::npos)
        << table;
    EXPECT_NE(table.find("| fragile | 1.0 (1) | 1.0 (1) | 5.0 (5) | 5.0 |"), std::string::npos)
        << table;
    EXPECT_NE(table.find("no more missed turns): steady, 4.0/h"), std::string::npos) << table;
    // A row that misses a turn with a noisier sensor, where the first row does not, is out.
    std::vector<std::vector<vt::ScoreRow>> noisy = {rows[0]};
    noisy[0][2].score.missedTurns = 1;
    table = vt::RampTable({350, 300, 1000}, rows, noisy);
    EXPECT_NE(table.find("none either with a noisier sensor): fragile, 5.0/h"), std::string::npos)
        << table;
}

// The score as the command prints it: the same tables from one process or several, the
// progress apart from them, and the ramp table after the score.
TEST(ScoreCommand, WorkersGiveTheSameTablesAndTheProgressStaysOnStderr) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt-score-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "short.scenario") << "0s hands 0\n10s glance 90 for 2.2s\n"
                                             "20s turn 90 in 1s\n30s lie-on-side left for 20s\n";
    vt::PlayOptions options;
    options.dataFolder = ORIENTIX_SOURCE_DIR "/data";
    auto score = [&](int jobs, std::string& progress) {
        vt::ScoreOptions scoring;
        scoring.moreRampsMs = {1000};
        scoring.jobs = jobs;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(
            vt::RunScore({dir}, options, scoring, vt::OrientixProgram(), std::nullopt, out, err), 0)
            << err.str();
        progress = err.str();
        return out.str();
    };
    std::string alone;
    std::string together;
    std::string one = score(1, alone);
    std::string three = score(3, together);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(one, three);
    std::size_t rows = vt::DetectionContenders().size();
    EXPECT_NE(alone.find("orientix-sim --score: glance ramp 1 s, row " + std::to_string(rows) +
                         "/" + std::to_string(rows) + " "),
              std::string::npos)
        << alone;
    // A line for each row and ramp (one scenario), whichever process played it.
    EXPECT_EQ(std::count(together.begin(), together.end(), '\n'),
              static_cast<std::ptrdiff_t>(2 * rows));
    EXPECT_EQ(one.find("orientix-sim --score:"), std::string::npos);
    std::size_t table = one.find("| detection | wrong-turn cost/h |");
    std::size_t ramps =
        one.find(std::string(vt::kRampTableHeading) + " (the score above at 0.35 s;");
    ASSERT_NE(table, std::string::npos) << one;
    ASSERT_NE(ramps, std::string::npos) << one;
    EXPECT_LT(table, ramps);
    EXPECT_NE(one.find("| detection | 0.35 s | 1 s | worst |"), std::string::npos) << one;
}

} // namespace
