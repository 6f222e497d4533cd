// The offer mode's score ([Offer] AskBeforeTurn, `orientix-sim --score-offers`): the motion
// corpus played with a user who takes every offer of the orientation wanted at that moment with
// a tap at the program's next look after it appeared (within one observing period) and lets
// every other one go. Beside each way of asking, the turns of the seed
// defaults without it.
//
//   unwanted offer  an offer of an orientation not wanted when it came; during a glance it
//                   costs as a wrong turn would (labels.h), inside an ambiguous span nothing
//                   (counted apart)
//   offer latency   from a change of the wish to the offer of it; a change the display already
//                   showed is not counted, one never offered before the wish changed again is
//                   missed
#pragma once

#include "labels.h"
#include "player.h"
#include "score.h"
#include "timeline.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace vt {

struct OfferScore {
    std::uint64_t scoredMs = 0; // time with a wish
    int offers = 0;
    int unwantedOffers = 0;
    double unwantedCost = 0;
    int lyingOffers = 0; // inside an ambiguous span
    int wantedChanges = 0;
    int missed = 0;
    std::vector<std::uint64_t> latenciesMs;

    double UnwantedPerHour() const;
    double UnwantedCostPerHour() const;
    std::uint64_t LatencyPercentile(int percent) const; // nearest rank; 0 without offers
};

// Adds one run: the labels, the offers as steps (the rotation offered while the button is on
// the screen, else -1) and the display as steps, up to endMs.
void AddOfferRun(OfferScore& score, const ScoreLabels& labels, const std::vector<Step>& offer,
                 const std::vector<Step>& display, std::uint64_t endMs);

// The rows of the offer report: the [Offer] lines of each way of asking.
struct OfferContender {
    std::string name;
    std::vector<SettingOverride> settings;
};
std::vector<OfferContender> OfferContenders();

struct OfferRow {
    std::string name;
    OfferScore offers;
    TurnScore turns; // the display as the taps turned it (or, for the seed row, the observer)
    bool asking = true;
};

// One way of asking over every case, the user tapping the offers wanted.
OfferRow ScoreOffers(const std::vector<ScoreCase>& cases, const OfferContender& contender,
                     const PlayOptions& options, const Program& program);
std::string OfferTable(const std::vector<OfferRow>& rows);

// orientix-sim --score-offers: the table on stdout, each row as it is played on `err`.
int RunOfferScore(const std::vector<std::filesystem::path>& paths, const PlayOptions& options,
                  const Program& program, std::ostream& out, std::ostream& err);

} // namespace vt
