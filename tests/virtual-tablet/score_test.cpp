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
    std::size_t ramps = one.find(std::string(vt::kRampTableHeading) + " (as is: the score above,");
    ASSERT_NE(table, std::string::npos) << one;
    ASSERT_NE(ramps, std::string::npos) << one;
    EXPECT_LT(table, ramps);
    EXPECT_NE(one.find("| detection | as is | 1 s | worst |"), std::string::npos) << one;
}

vt::TurnScore Scored(double costPerHour, int wrong, int missed, std::vector<std::uint64_t> ms,
                     int gainChanges = 0) {
    vt::TurnScore s;
    s.scoredMs = 3600000;
    s.wrongCost = costPerHour;
    s.wrongTurns = wrong;
    s.missedTurns = missed;
    s.latenciesMs = std::move(ms);
    s.gainChanges = gainChanges;
    return s;
}

std::string RecommendedName() {
    for (const vt::Contender& c : vt::DetectionContenders()) {
        if (c.name.rfind("recommended:", 0) == 0) {
            return c.name;
        }
    }
    return "";
}

// The worst over the dimensions: each row's worst share of the seed's cost, its worst latency
// over the seed's on the same dimension; the row chosen on them, and the goals read on them.
TEST(ScoreCommand, TheWorstDimensionChoosesTheRowAndReadsTheGoals) {
    const std::string seed = "Orientix, seed defaults";
    const std::string recommended = RecommendedName();
    ASSERT_FALSE(recommended.empty());
    const std::vector<std::uint64_t> quick{1000, 1200};
    const std::vector<std::uint64_t> plain{2000, 2400};
    vt::DimensionScores corpus;
    corpus.names = {"as is", "glances 1 s", "turns 0.3 s"};
    corpus.rows = {
        {{seed, Scored(10, 12, 0, plain)},
         {recommended, Scored(0.5, 1, 0, {2200, 2500})},
         {"steady", Scored(0.9, 2, 0, {2250, 2600})},
         {"slow", Scored(0.1, 1, 0, {2300, 2600})}, // +300 ms median: out of the goal
         {"phone", Scored(8, 30, 5, {900, 1000}, -1)}},
        {{seed, Scored(20, 25, 0, plain)},
         {recommended, Scored(12, 20, 0, {2200, 2500})}, // 60 % of the seed's
         {"steady", Scored(1.8, 3, 0, {2250, 2600})},    // 9 %
         {"slow", Scored(0.2, 1, 0, {2300, 2600})},
         {"phone", Scored(9, 31, 5, {900, 1000}, -1)}},
        {{seed, Scored(10, 12, 0, quick)},
         {recommended, Scored(0.5, 1, 0, {1200, 1300})},
         {"steady", Scored(0.9, 2, 0, {1250, 1300})},
         {"slow", Scored(0.1, 1, 0, {1350, 1400})},
         {"phone", Scored(8, 30, 5, {600, 700}, -1)}},
    };
    std::vector<vt::Worst> worst = vt::WorstOf(corpus);
    ASSERT_EQ(worst.size(), 5u);
    EXPECT_NEAR(worst[1].costShare, 60, 1e-9);
    EXPECT_EQ(worst[1].costWhere, "glances 1 s");
    EXPECT_NEAR(worst[1].costPerHour, 12, 1e-9);
    EXPECT_EQ(worst[1].wrongTurns, 20);
    EXPECT_EQ(worst[3].medianExtraMs, 350);
    EXPECT_EQ(worst[3].medianWhere, "turns 0.3 s");
    EXPECT_EQ(worst[2].p95ExtraMs, 200);
    // Neither the seed itself, nor the reference, nor a row whose turns as they are are out of the
    // latency goals is chosen (a quick turn's latency is a goal of its own, not the choice's).
    EXPECT_EQ(vt::PickOnTheWorst({&corpus}), std::optional<std::size_t>(2));
    // Within a point of the least worst share the quicker quick turn is chosen; beyond, not.
    vt::DimensionScores close = corpus;
    close.rows[1][1].score.wrongCost = 1.95; // 9.75 % against steady's 9 %, quick turns 1200 ms
    EXPECT_EQ(vt::PickOnTheWorst({&close}), std::optional<std::size_t>(1));
    close.rows[1][1].score.wrongCost = 2.3; // 11.5 %
    EXPECT_EQ(vt::PickOnTheWorst({&close}), std::optional<std::size_t>(2));
    std::string table = vt::ScoreTable(corpus.rows[0], worst);
    EXPECT_NE(table.find("| steady | 0.9 | 2 |"), std::string::npos) << table;
    EXPECT_NE(table.find("| 1.8 | 9 % (as is) | 3 | 0 | +250 (as is) | +200 |"), std::string::npos)
        << table;

    std::string goals = vt::GoalLines(corpus, nullptr);
    EXPECT_NE(goals.find("on every dimension: at worst 60 % (glances 1 s: 12.0 against "
                         "20.0/h): NOT MET"),
              std::string::npos)
        << goals;
    EXPECT_NE(goals.find("no turn missed on any dimension: at worst 0 (as is): met"),
              std::string::npos)
        << goals;
    EXPECT_NE(goals.find("median 1200 against 1000 ms, p95 1300 against 1200 ms: NOT MET"),
              std::string::npos)
        << goals;
    EXPECT_NE(goals.find("median latency of all turns at most +250 ms over the seed defaults': "
                         "+200 ms (2200 against 2000 ms): met; over the seed defaults' on the same "
                         "dimension at worst +200 ms (as is: 2200 against 2000 ms)"),
              std::string::npos)
        << goals;
    // No Orientix row turns as soon as the reference: the nearest loses, and says where.
    EXPECT_NE(goals.find("at the phone's latency: no row; the nearest, "), std::string::npos)
        << goals;
    EXPECT_NE(goals.find("the nearest, Orientix, seed defaults, loses on 3 of 3 (as is: median "
                         "2000 against 900 ms; glances 1 s: median 2000 against 900 ms; turns "
                         "0.3 s: median 1000 against 600 ms): NOT MET"),
              std::string::npos)
        << goals;
    EXPECT_NE(goals.find("): steady (not the recommended set)"), std::string::npos) << goals;
    // When no row keeps the latency goals at a lower cost, the least worst without them is named
    // with its latency; a row that misses a turn more is never named.
    vt::DimensionScores tight = corpus;
    tight.rows[0][2].score.latenciesMs = {2300, 2600};
    tight.rows[1][1].score.missedTurns = 1;
    EXPECT_EQ(vt::PickOnTheWorst({&tight}), std::nullopt);
    goals = vt::GoalLines(tight, nullptr);
    EXPECT_NE(goals.find("no row costs less than the seed defaults on every dimension of the "
                         "corpus with all turns as they are within"),
              std::string::npos)
        << goals;
    EXPECT_NE(
        goals.find("the least worst share with no turn missed more: slow (not the "
                   "recommended set), 1 % (as is), its median at worst +350 ms (turns 0.3 s)"),
        std::string::npos)
        << goals;
    // A row that beats it on every dimension is named; one dimension lost and it is not.
    for (auto& at : corpus.rows) {
        at[3].score.latenciesMs = {500, 600};
    }
    goals = vt::GoalLines(corpus, nullptr);
    EXPECT_NE(goals.find("at the phone's latency: slow: met"), std::string::npos) << goals;
    vt::DimensionScores held = corpus;
    held.rows[1][3].score.missedTurns = 5;
    goals = vt::GoalLines(corpus, &held);
    EXPECT_NE(goals.find("Goals, the recommended set held out:"), std::string::npos) << goals;
    EXPECT_NE(goals.find("at the phone's latency: no row; the nearest, slow, loses on 1 of 6 "
                         "(held out glances 1 s: 5 missed against 5): NOT MET"),
              std::string::npos)
        << goals;
}

// The list of held-out sessions: "SEED MINUTES" a line, comments and blank lines apart.
TEST(ScoreCommand, TheHeldOutListNamesSeedsAndMinutes) {
    std::filesystem::path list = std::filesystem::temp_directory_path() / "vt-held-out.sessions";
    std::ofstream(list) << "# never tuned on\n7 90\n\n11 240   # a long one\n";
    auto sessions = vt::ReadHeldOut(list);
    EXPECT_EQ(sessions, (std::vector<std::pair<std::uint64_t, int>>{{7, 90}, {11, 240}}));
    for (const char* bad : {"7\n", "7 1\n", "7 90 x\n", "# nothing\n", "seven 90\n"}) {
        std::ofstream(list, std::ios::trunc) << bad;
        EXPECT_THROW(vt::ReadHeldOut(list), vt::ScenarioError) << bad;
    }
    std::filesystem::remove(list);
    EXPECT_THROW(vt::ReadHeldOut(list), vt::ScenarioError);
}

// With dimensions and held-out sessions the standard report gives each row's worst beside its
// figures, the turns table, and the held-out sessions' own table after the corpus's.
TEST(ScoreCommand, TheStandardReportAddsTheWorstAndTheHeldOutSessions) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt-score-held-out";
    std::filesystem::create_directories(dir / "motion");
    std::ofstream(dir / "motion" / "short.scenario")
        << "0s hands 0\n10s glance 90 for 1.2s\n20s turn 90 in 1s\n30s end\n";
    std::ofstream(dir / "held-out.sessions") << "5 3\n";
    vt::PlayOptions options;
    options.dataFolder = ORIENTIX_SOURCE_DIR "/data";
    vt::ScoreOptions scoring;
    scoring.turnTimesMs = {300};
    scoring.heldOut = dir / "held-out.sessions";
    scoring.jobs = 4;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(vt::RunScore({dir / "motion"}, options, scoring, vt::OrientixProgram(), std::nullopt,
                           out, err),
              0)
        << err.str();
    std::filesystem::remove_all(dir);
    std::string text = out.str();
    std::size_t table = text.find("| worst cost/h |");
    std::size_t turns = text.find(std::string(vt::kTurnTableHeading) + ": every deliberate turn");
    std::size_t held = text.find(std::string(vt::kHeldOutHeading) + ": the sessions 5 (3 min)");
    ASSERT_NE(table, std::string::npos) << text;
    ASSERT_NE(turns, std::string::npos) << text;
    ASSERT_NE(held, std::string::npos) << text;
    EXPECT_LT(table, turns);
    EXPECT_LT(turns, held);
    EXPECT_NE(text.find("| detection | as written | 0.3 s |"), std::string::npos) << text;
    EXPECT_NE(text.find("| worst cost/h |", held), std::string::npos) << text;
    EXPECT_NE(text.find("Goals, the recommended set held out:"), std::string::npos) << text;
    EXPECT_NE(err.str().find("orientix-sim --score: held out, turn time 0.3 s, row "),
              std::string::npos);
}

} // namespace
