// The motion model: what the sensor reads while the tablet is held, turned, walked with, laid
// down, and what the user wants to see meanwhile; and the score that compares the two.
#include "motion.h"
#include "scenario.h"
#include "score.h"
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

namespace {

using vt::MotionModel;
using vt::Reading;
using vt::Step;

vt::Scenario Parse(const std::string& timeline) {
    return vt::ParseScenario(timeline, "scenarios/motion/test.scenario");
}

double Magnitude(const Reading& r) {
    return std::sqrt(double(r.x * r.x + r.y * r.y + r.z * r.z));
}

TEST(MotionModel, HeldTurnedAndLaidDownAsGravityProjects) {
    vt::Scenario s = Parse("0s hands 0 lean 40\n"
                           "10s turn 90 in 1s\n"
                           "20s put-down in 1s\n"
                           "30s pick-up 180 in 1s lean 30\n");
    MotionModel m(s.events, 7);
    // 64 cos 40 = 49 along the axis that points down, 64 sin 40 = 41 out of the back; the
    // hands' tremor and the sensor's noise, gain and offset move it by a few counts.
    Reading held = m.ReadingAt(5000);
    EXPECT_NEAR(held.x, 49, 4);
    EXPECT_NEAR(held.y, 0, 4);
    EXPECT_NEAR(held.z, 41, 4);
    Reading midway = m.ReadingAt(10500); // half way through the turn: a corner down
    EXPECT_NEAR(midway.x, 35, 5);
    EXPECT_NEAR(midway.y, -35, 5);
    Reading turned = m.ReadingAt(15000); // left edge down
    EXPECT_NEAR(turned.x, 0, 4);
    EXPECT_NEAR(turned.y, -49, 4);
    Reading flat = m.ReadingAt(25000); // on the table: no tremor, only the sensor's own error
    EXPECT_LE(std::abs(flat.x), 4);
    EXPECT_LE(std::abs(flat.y), 4);
    EXPECT_NEAR(flat.z, 64, 3);
    Reading upsideDown = m.ReadingAt(35000);
    EXPECT_NEAR(upsideDown.x, -55, 4);

    // The wish: from the first hold, changed at the start of the turn and of the pick-up.
    const std::vector<Step> want = {{0, 0}, {10000, 90}, {30000, 180}};
    ASSERT_EQ(m.Wanted().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(m.Wanted()[i].t, want[i].t);
        EXPECT_EQ(m.Wanted()[i].value, want[i].value);
    }
    EXPECT_EQ(m.WantedAt(9999), 0);
    EXPECT_EQ(m.WantedAt(10000), 90);
}

TEST(MotionModel, GlancesCarryingAndLyingDownLeaveTheWish) {
    vt::Scenario s = Parse("0s hands 0\n"
                           "10s glance 90 for 1.5s\n"
                           "20s carry for 20s\n"
                           "50s lie-on-side left for 30s\n");
    MotionModel m(s.events, 1);
    EXPECT_NEAR(m.ReadingAt(10750).y, -49, 6); // tilted over to the left edge
    EXPECT_NEAR(m.ReadingAt(13000).x, 49, 6);  // and back
    Reading carried = m.ReadingAt(30000);      // on its long edge, upright
    EXPECT_GT(std::abs(carried.x), 45);
    Reading lying = m.ReadingAt(65000); // gravity along the left edge now
    EXPECT_LT(lying.y, -45);
    ASSERT_EQ(m.Wanted().size(), 1u);
    EXPECT_EQ(m.WantedAt(65000), 0);
}

TEST(MotionModel, WalkingBobsAndABusPullsWhileTheAttitudeStays) {
    vt::Scenario s = Parse("0s hands 0 lean 40\n"
                           "10s walk for 20s\n"
                           "40s ride bus for 10m\n");
    MotionModel m(s.events, 3);
    auto spread = [&](std::uint64_t from, std::uint64_t to, int step) {
        double lo = 1e9;
        double hi = 0;
        double sum = 0;
        int n = 0;
        for (std::uint64_t t = from; t < to; t += static_cast<std::uint64_t>(step)) {
            double g = Magnitude(m.ReadingAt(t));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
            sum += g;
            ++n;
        }
        return std::tuple{lo, hi, sum / n};
    };
    auto [restLo, restHi, restMean] = spread(1000, 9000, 20);
    EXPECT_LT(restHi - restLo, 6); // at rest: noise only
    auto [walkLo, walkHi, walkMean] = spread(11000, 29000, 20);
    EXPECT_GT(walkHi - walkLo, 14);       // the bob near 2 Hz: ±0.14 g and more
    EXPECT_NEAR(walkMean, restMean, 2.5); // on average still one g
    // A bus over ten minutes pulls sideways in its curves: Y leaves the band of the other axis.
    int pulled = 0;
    for (std::uint64_t t = 41000; t < 640000; t += 500) {
        pulled += std::abs(m.ReadingAt(t).y) > 8 ? 1 : 0;
    }
    EXPECT_GT(pulled, 10);
}

// A noisier sensor spreads the readings of a tablet held still by its noise alone, and moves
// nothing else: on average the same reading.
TEST(MotionModel, TheNoiseScaleSpreadsTheReadingsAtRest) {
    vt::Scenario s = Parse("0s hands 90 lean 40\n");
    auto deviation = [&](double scale, double& mean) {
        MotionModel m(s.events, 5, vt::kGlanceRampMs, scale);
        double sum = 0;
        double squares = 0;
        int n = 0;
        for (std::uint64_t t = 1000; t < 61000; t += 50) {
            double y = m.ReadingAt(t).y;
            sum += y;
            squares += y * y;
            ++n;
        }
        mean = sum / n;
        return std::sqrt(squares / n - mean * mean);
    };
    double quietMean = 0;
    double noisyMean = 0;
    double quiet = deviation(1, quietMean);
    double noisy = deviation(6, noisyMean);
    // The tremor and drift stay; the noise's variance (0.6 counts squared) grows 36 times.
    EXPECT_NEAR(noisy * noisy, quiet * quiet + 35 * 0.6 * 0.6, 1.5);
    EXPECT_NEAR(noisyMean, quietMean, 0.5);
}

// A turn time replaces every turn's own: the tablet arrives when it says, and the wish still
// starts with the turn.
TEST(MotionModel, ATurnTimePlaysEveryTurnAtThatSpeed) {
    vt::Scenario s = Parse("0s hands 0 lean 40\n5s turn 90 in 1.5s\n");
    MotionModel written(s.events, 5);
    MotionModel quick(s.events, 5, vt::kGlanceRampMs, 1, 300);
    // At 90 (lean 40) Y reads about -49 counts; at 0 about 0.
    EXPECT_LT(quick.ReadingAt(5300).y, -44);
    EXPECT_GT(written.ReadingAt(5300).y, -20);
    EXPECT_LT(written.ReadingAt(6500).y, -44);
    EXPECT_EQ(quick.WantedAt(5001), written.WantedAt(5001));
    EXPECT_EQ(quick.WantedAt(5001), 90);
}

// A glance held over sways on top of the hands' tremor; a glance of sway 0 is held as still as
// a turn. The sway touches nothing but the glance: before and after it every reading is the same.
TEST(MotionModel, AGlanceSwaysWhileOverAndLeavesTheRestAlone) {
    vt::Scenario s = Parse("0s hands 0 lean 40\n10s glance 90 for 3s\n20s turn 90 in 0.3s\n");
    MotionModel still(s.events, 9, vt::kGlanceRampMs, 1, 0, 0);
    MotionModel swaying(s.events, 9, vt::kGlanceRampMs, 1, 0, vt::kGlanceSwayDeg);
    // Over 1.2 s of each hold, the widest range of the two axes that are not gravity's.
    auto spread = [](const MotionModel& m, std::uint64_t from) {
        int lo[2] = {1000, 1000};
        int hi[2] = {-1000, -1000};
        for (std::uint64_t t = from; t < from + 1200; t += 50) {
            Reading r = m.ReadingAt(t);
            const int axes[2] = {r.x, r.z};
            for (int i = 0; i < 2; ++i) {
                lo[i] = std::min(lo[i], axes[i]);
                hi[i] = std::max(hi[i], axes[i]);
            }
        }
        return std::max(hi[0] - lo[0], hi[1] - lo[1]);
    };
    int glanceStill = spread(still, 11000);
    int glanceSwaying = spread(swaying, 11000);
    int turnSwaying = spread(swaying, 21000);
    EXPECT_GE(glanceSwaying, glanceStill + 3);
    EXPECT_GE(glanceSwaying, turnSwaying + 3);
    EXPECT_LE(glanceStill, turnSwaying + 2); // as still as the turn, but for the tremor's phase
    EXPECT_NEAR(swaying.ReadingAt(11500).y, -49, 6); // still tilted over to the left edge
    for (std::uint64_t t = 0; t < 30000; t += 250) {
        if (t < 10000 || t >= 13000) {
            EXPECT_EQ(still.ReadingAt(t), swaying.ReadingAt(t)) << t;
        }
    }
}

TEST(MotionModel, EveryReadingDependsOnlyOnTimeAndSeed) {
    vt::Scenario s = Parse("0s hands 0\n5s ride train for 1m\n");
    MotionModel a(s.events, 11);
    MotionModel b(s.events, 11);
    MotionModel c(s.events, 12);
    int differs = 0;
    for (std::uint64_t t = 0; t < 60000; t += 700) {
        EXPECT_EQ(a.ReadingAt(t), b.ReadingAt(t));
        EXPECT_EQ(a.ReadingAt(t), a.ReadingAt(t));
        differs += a.ReadingAt(t) == c.ReadingAt(t) ? 0 : 1;
    }
    EXPECT_GT(differs, 40);
    // A comment or a non-motion event more changes no ride.
    vt::Scenario commented = Parse("# a bus ride, and a menu\n0s hands 0\n2s menu\n"
                                   "5s ride train for 1m\n");
    MotionModel d(commented.events, 11);
    for (std::uint64_t t = 0; t < 60000; t += 700) {
        EXPECT_EQ(d.ReadingAt(t), a.ReadingAt(t)) << t;
    }
}

// A scenario's motion style: the hands' tremor scales the drift that spreads a tablet held
// still, and the gain and offset errors stay within their bounds.
TEST(MotionModel, TheStyleScalesTheTremorAndBoundsTheSensorsErrors) {
    vt::Scenario s = Parse("0s hands 90 lean 40\n");
    auto spread = [&](const vt::MotionStyle& style) {
        MotionModel m(s.events, 5, vt::kGlanceRampMs, 0, 0, vt::kGlanceSwayDeg,
                      style); // no noise: the tremor alone
        int lo = 1000;
        int hi = -1000;
        for (std::uint64_t t = 1000; t < 61000; t += 50) {
            lo = std::min(lo, m.ReadingAt(t).x);
            hi = std::max(hi, m.ReadingAt(t).x);
        }
        return hi - lo;
    };
    vt::MotionStyle still;
    still.tremor = 0;
    still.gainError = 0;
    still.offsetCounts = 0;
    vt::MotionStyle shaky = still;
    shaky.tremor = 2;
    EXPECT_EQ(spread(still), 0);
    EXPECT_GT(spread(shaky), spread(vt::MotionStyle{}));
    EXPECT_GT(spread(vt::MotionStyle{}), 0);
    // Without tremor, noise or errors the reading is the attitude's own: at 90 leaning back 40
    // degrees, Y reads -64 cos 40 = -49 counts, X nothing.
    MotionModel exact(s.events, 5, vt::kGlanceRampMs, 0, 0, vt::kGlanceSwayDeg, still);
    EXPECT_EQ(exact.ReadingAt(20000).x, 0);
    EXPECT_EQ(exact.ReadingAt(20000).y, -49);
    vt::MotionStyle offset = still;
    offset.offsetCounts = 3;
    int moved = 0;
    for (std::uint64_t seed = 1; seed < 20; ++seed) {
        MotionModel m(s.events, seed, vt::kGlanceRampMs, 0, 0, vt::kGlanceSwayDeg, offset);
        int dx = m.ReadingAt(20000).x;
        EXPECT_LE(std::abs(dx), 3) << seed;
        moved += dx != 0 ? 1 : 0;
    }
    EXPECT_GT(moved, 10);
}

// Each generated session draws its own owner and sensor from its seed: written as the scenario's
// motion-style line, within the bounds the generator keeps, unlike from seed to seed; the turns
// and glances keep the lengths its header names.
TEST(GeneratedSession, EachSeedDrawsItsOwnOwnerAndSensor) {
    std::set<std::string> styles;
    for (std::uint64_t seed : {1, 7, 11, 2026, 31337}) {
        std::string text = vt::GenerateSession(seed, 30);
        EXPECT_EQ(vt::GenerateSession(seed, 30), text) << seed;
        vt::Scenario s = vt::ParseScenario(text, "session.scenario");
        const vt::MachineSpec& m = s.machine;
        EXPECT_EQ(m.motionSeed, seed);
        EXPECT_GE(m.style.tremor, 0.6) << seed;
        EXPECT_LE(m.style.tremor, 1.8) << seed;
        EXPECT_GE(m.glanceRampMs, 250u) << seed;
        EXPECT_LE(m.glanceRampMs, 600u) << seed;
        EXPECT_GE(m.noiseScale, 0.7) << seed;
        EXPECT_LE(m.noiseScale, 1.6) << seed;
        EXPECT_GE(m.style.gainError, 0.01) << seed;
        EXPECT_LE(m.style.gainError, 0.03) << seed;
        EXPECT_GE(m.style.offsetCounts, 0.5) << seed;
        EXPECT_LE(m.style.offsetCounts, 1.5) << seed;
        std::size_t at = text.find("motion-style ");
        ASSERT_NE(at, std::string::npos);
        styles.insert(text.substr(at, text.find('\n', at) - at));
        // "turns of A to B s, glances of C to D s" in the header bound every event's length.
        double turnLo = 0, turnHi = 0, glanceLo = 0, glanceHi = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("turns of "),
                              "turns of %lf to %lf s, glances of %lf to %lf s", &turnLo, &turnHi,
                              &glanceLo, &glanceHi),
                  4);
        int turns = 0;
        for (const vt::Event& e : s.events) {
            if (e.kind != vt::Event::Kind::Motion) {
                continue;
            }
            double d = static_cast<double>(e.motion.durationMs) / 1000;
            if (e.motion.kind == vt::MotionSpec::Kind::Glance) {
                EXPECT_GE(d, glanceLo - 1e-9) << seed;
                EXPECT_LE(d, glanceHi + 1e-9) << seed;
            } else if (e.motion.kind == vt::MotionSpec::Kind::Turn && e.motion.lean < 0) {
                ++turns; // a turn in the hands (settling into a posture names its lean)
                EXPECT_GE(d, turnLo - 1e-9) << seed;
                EXPECT_LE(d, turnHi + 1e-9) << seed;
            }
        }
        EXPECT_GT(turns, 0) << seed;
    }
    EXPECT_EQ(styles.size(), 5u);
}

// The motion-style line: each part optional, each within its range, refused by line otherwise.

// Each line, alone in a scenario, is refused with a message naming its line.
template <std::size_t N>
void ExpectEachRefusedByLine(const char* const (&bad)[N]) {
    for (const char* line : bad) {
        try {
            Parse(line);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const vt::ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find("test.scenario:1: expected '"), std::string::npos)
                << e.what();
        }
    }
}

TEST(MotionModel, TheMotionStyleLineSetsTheMachineOrIsRefused) {
    vt::Scenario s = Parse("motion-style noise 2 tremor 0.5 glance-ramp 0.8s offset 2 "
                           "gain-error 0.05\n0s hands 0\n");
    EXPECT_EQ(s.machine.noiseScale, 2);
    EXPECT_EQ(s.machine.style.tremor, 0.5);
    EXPECT_EQ(s.machine.glanceRampMs, 800u);
    EXPECT_EQ(s.machine.style.offsetCounts, 2);
    EXPECT_EQ(s.machine.style.gainError, 0.05);
    EXPECT_EQ(Parse("motion-style tremor 1.5\n0s hands 0\n").machine.glanceRampMs,
              vt::kGlanceRampMs);
    const char* const bad[] = {
        "motion-style\n",
        "motion-style tremor\n",
        "motion-style tremor x\n",
        "motion-style tremor 6\n",
        "motion-style noise 21\n",
        "motion-style wobble 1\n",
        "motion-style offset -1\n",
        "motion-style gain-error 0.3\n",
        "motion-style glance-ramp 6s\n",
        "motion-style tremor 1s\n",
    };
    ExpectEachRefusedByLine(bad);
}

TEST(MotionModel, MalformedMotionEventsAreRefusedByLine) {
    const char* const bad[] = {
        "0s hands 45\n",          "0s hands 0 lean 95\n",    "0s turn 90\n",
        "0s turn 90 in 0s\n",     "0s glance 90 in 1s\n",    "0s walk 10s\n",
        "0s ride car for 1m\n",   "0s pick-up 0 in\n",       "0s lie-on-side up for 1m\n",
        "0s carry for forever\n", "0s put-down in 1s now\n",
    };
    ExpectEachRefusedByLine(bad);
}

TEST(MotionScore, WrongTurnsLatencyMissesAndWrongTime) {
    struct Case {
        const char* name;
        std::vector<Step> want;
        std::vector<Step> display;
        int wrong, wanted, missed;
        std::vector<std::uint64_t> latencies;
        std::uint64_t wrongMs;
    };
    const Case cases[] = {
        {"a wanted turn reached",
         {{0, 0}, {10000, 90}},
         {{0, 0}, {11500, 90}},
         0,
         1,
         0,
         {1500},
         1500},
        {"a turn nobody wanted, and back",
         {{0, 0}},
         {{0, 0}, {5000, 90}, {8000, 0}},
         1,
         0,
         0,
         {},
         3000},
        {"a wanted turn never reached", {{0, 0}, {10000, 90}}, {{0, 0}}, 0, 1, 1, {}, 10000},
        {"overtaken by the next wish",
         {{0, 0}, {10000, 90}, {12000, 0}},
         {{0, 0}, {12500, 90}},
         1,
         2,
         1,
         {0},
         9500},
        {"time before the first wish is not scored",
         {{5000, 0}},
         {{0, 90}, {6000, 0}},
         0,
         0,
         0,
         {},
         1000},
    };
    for (const Case& c : cases) {
        vt::TurnScore s;
        vt::AddRun(s, c.want, c.display, 20000);
        EXPECT_EQ(s.wrongTurns, c.wrong) << c.name;
        EXPECT_EQ(s.wantedTurns, c.wanted) << c.name;
        EXPECT_EQ(s.missedTurns, c.missed) << c.name;
        EXPECT_EQ(s.latenciesMs, c.latencies) << c.name;
        EXPECT_EQ(s.wrongMs, c.wrongMs) << c.name;
    }
    vt::TurnScore s;
    s.latenciesMs = {100, 400, 200, 300, 1000};
    EXPECT_EQ(s.LatencyPercentile(50), 300u);
    EXPECT_EQ(s.LatencyPercentile(95), 1000u);
}

TEST(MotionScore, GainChangesCountBetweenHighAndLowInTheScoredTime) {
    struct Case {
        const char* name;
        std::vector<Step> want;
        std::vector<Step> gain;
        int changes;
    };
    const Case cases[] = {
        {"the first gain set is no change", {{0, 0}}, {{0, -1}, {500, 1}}, 0},
        {"low, high, low", {{0, 0}}, {{0, -1}, {500, 1}, {3000, 0}, {9000, 1}, {9500, 0}}, 3},
        {"before the first wish: not scored", {{5000, 0}}, {{0, 1}, {1000, 0}, {6000, 1}}, 1},
        {"after the end: not scored", {{0, 0}}, {{0, 1}, {19000, 0}, {20001, 1}}, 1},
    };
    for (const Case& c : cases) {
        vt::TurnScore s;
        s.scoredMs = 1800000; // half an hour
        vt::AddGainChanges(s, c.want, c.gain, 20000);
        EXPECT_EQ(s.gainChanges, c.changes) << c.name;
        EXPECT_DOUBLE_EQ(s.GainChangesPerHour(), 2.0 * c.changes) << c.name;
    }
    // Runs add up; a way of deciding that sets no gain shows none.
    vt::TurnScore s;
    EXPECT_EQ(s.gainChanges, -1);
    vt::AddGainChanges(s, {{0, 0}}, {{0, 1}, {100, 0}}, 1000);
    vt::AddGainChanges(s, {{0, 0}}, {{0, 0}, {100, 1}}, 1000);
    EXPECT_EQ(s.gainChanges, 2);
    std::string table = vt::ScoreTable({{"with gain", s}, {"without", vt::TurnScore{}}});
    EXPECT_NE(table.find("| wrong time % | gain changes/h |\n"), std::string::npos) << table;
    EXPECT_NE(table.find("| without | 0.0 | 0 | 0 | 0 | 0 | 0 | 0.00 | - |\n"), std::string::npos)
        << table;
}

} // namespace

namespace {

TEST(MotionScore, TheDrawingShowsEveryRowWithItsMisses) {
    vt::TurnScore a;
    vt::AddRun(a, {{0, 0}, {10000, 90}}, {{0, 0}, {11500, 90}, {15000, 0}}, 3600000);
    vt::TurnScore b;
    vt::AddRun(b, {{0, 0}, {10000, 90}}, {{0, 0}}, 3600000);
    std::string svg = vt::DrawScoreSvg({{"fast & loose", a}, {"<slow>", b}}, "Scores");
    EXPECT_NE(svg.find(">fast &amp; loose<"), std::string::npos);
    EXPECT_NE(svg.find(">&lt;slow&gt;<"), std::string::npos);
    EXPECT_NE(svg.find(">1.50 / 1.50</text>"), std::string::npos);
    EXPECT_NE(svg.find("; 1 missed"), std::string::npos);
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

TEST(MotionScore, TheDrawingMakesRoomForTheLongestName) {
    // A name right-aligned at x must start inside the picture: x at least its width.
    auto labelX = [](const std::string& name) {
        vt::TurnScore s;
        vt::AddRun(s, {{0, 0}, {10000, 90}}, {{0, 0}, {11500, 90}}, 3600000);
        std::string svg = vt::DrawScoreSvg({{name, s}}, "Scores");
        std::size_t at = svg.find("text-anchor=\"end\">" + name);
        EXPECT_NE(at, std::string::npos) << name;
        std::size_t x = svg.rfind("<text x=\"", at) + 9;
        return std::stoi(svg.substr(x));
    };
    EXPECT_EQ(labelX("short"), 372);
    std::string longName(80, 'm');
    EXPECT_GE(labelX(longName), 7 * 80);
}

} // namespace
