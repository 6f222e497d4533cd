// The offer mode's score: what counts as an unwanted offer and how long the wanted one took, and
// a short play with the user who taps the offers wanted.
#include "offer_score.h"
#include "program.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vt::Step;

// Each case is a hand-written timeline scored on its own, so a failure names the rule that broke:
// which offers count, which are unwanted, and when a wish counts as missed.
TEST(OfferScore, UnwantedOffersLatencyAndMissedChanges) {
    struct Case {
        const char* what;
        // Steps hold a time in ms and a value from then on; in the offer list -1 means that no
        // offer is showing.
        std::vector<Step> wish, offer, display;
        int offers, unwanted, missed;
        std::vector<std::uint64_t> latencies;
    };
    // Latency runs from the wish to the first step offering it: 11500 - 10000 = 1500 in the first
    // case. The repeated 90 at 11500 in the fourth neither adds an offer nor moves its 1000. That
    // case misses nothing although the display stays at 0, since an offer is enough. A wish back
    // to the 0 still displayed adds no miss, so the third and fifth cases count only the 90.
    const Case cases[] = {
        {"offered and taken",
         {{0, 0}, {10000, 90}},
         {{0, -1}, {11500, 90}, {12000, -1}},
         {{0, 0}, {12000, 90}},
         1,
         0,
         0,
         {1500}},
        {"an offer of what is not wanted",
         {{0, 0}},
         {{0, -1}, {5000, 90}, {6000, -1}},
         {{0, 0}},
         1,
         1,
         0,
         {}},
        {"a wish never offered",
         {{0, 0}, {10000, 90}, {20000, 0}},
         {{0, -1}},
         {{0, 0}},
         0,
         0,
         1,
         {}},
        {"the same offer shown on is one offer",
         {{0, 0}, {10000, 90}},
         {{0, -1}, {11000, 90}, {11500, 90}},
         {{0, 0}},
         1,
         0,
         0,
         {1000}},
        {"back to what is shown: nothing to offer",
         {{0, 0}, {10000, 90}, {10800, 0}},
         {{0, -1}},
         {{0, 0}},
         0,
         0,
         1,
         {}},
    };
    for (const Case& c : cases) {
        vt::ScoreLabels labels;
        labels.wanted = c.wish;
        vt::OfferScore s;
        vt::AddOfferRun(s, labels, c.offer, c.display, 30000);
        EXPECT_EQ(s.offers, c.offers) << c.what;
        EXPECT_EQ(s.unwantedOffers, c.unwanted) << c.what;
        EXPECT_EQ(s.missed, c.missed) << c.what;
        EXPECT_EQ(s.latenciesMs, c.latencies) << c.what;
        // The first wish is at 0 in every case, so the whole run is scored.
        EXPECT_EQ(s.scoredMs, 30000u) << c.what;
    }
}

TEST(OfferScore, TheTappingUserTakesTheWantedOfferAndNoOther) {
    // The glance leaves the wish at 90, so an offer of 180 during it is the unwanted one of the
    // two expected below.
    vt::Scenario s = vt::ParseScenario("0s hands 0 lean 40\n"
                                       "5s turn 90 in 1s\n"
                                       "20s glance 180 for 1.5s\n"
                                       "30s end\n",
                                       "scenarios/motion/test.scenario");
    std::vector<vt::ScoreCase> cases;
    cases.emplace_back(s);
    vt::PlayOptions options;
    options.dataFolder = ORIENTIX_SOURCE_DIR "/data";
    vt::OfferRow row = vt::ScoreOffers(cases, {"asking", {{u"Offer", u"AskBeforeTurn", u"1", 0}}},
                                       options, vt::OrientixProgram());
    EXPECT_EQ(row.turns.wantedTurns, 1);
    EXPECT_EQ(row.turns.missedTurns, 0) << "the tap turned the display";
    EXPECT_EQ(row.turns.wrongTurns, 0) << "the glance's offer was let go";
    EXPECT_EQ(row.offers.offers, 2);
    EXPECT_EQ(row.offers.unwantedOffers, 1);
    // Stops the test here if no latency was recorded, as the next line reads the first element.
    ASSERT_EQ(row.offers.latenciesMs.size(), 1u);
    // Counted from the start of the turn at 5 s, so its 1 s of movement is included.
    EXPECT_LT(row.offers.latenciesMs[0], 2000u) << "sooner than the turn's hold would be";
}

} // namespace
