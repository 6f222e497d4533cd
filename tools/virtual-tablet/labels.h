// What the user wanted over a scored run, fixed before any way of deciding is played: the wish
// as steps, the spans where no gravity rule can know the wish, and the glances with how long
// each stayed fully over. Motion scenarios derive them from their events, recordings from their
// label files; every contender is scored against the same labels.
#pragma once

#include "timeline.h"

#include <cstdint>
#include <vector>

namespace vt {

// Lying on the side stays ambiguous this long after the reader sits up again.
inline constexpr std::uint64_t kAmbiguousAfterMs = 3000;
// A glance held fully over this long was seen long enough to be wanted: its turn is free...
inline constexpr std::uint64_t kGlanceSeenMs = 2000;
// ...and one held this much less costs a whole wrong turn.
inline constexpr std::uint64_t kGlanceCostSpanMs = 1000;

struct ScoreLabels {
    std::vector<Step> wanted; // the wish (-1 before the first)
    struct Span {
        std::uint64_t from = 0;
        std::uint64_t to = 0; // both ends included
    };
    std::vector<Span> ambiguous;
    struct Glance {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::uint64_t heldOverMs = 0;
    };
    std::vector<Glance> glances;
};

// What a turn to an orientation the user did not want costs at `ms`: inside an ambiguous span
// nothing, and it is counted apart; during a glance by how long that glance stayed over; any
// other 1.
struct UnwantedTurn {
    bool ambiguous = false;
    double cost = 1;
};
UnwantedTurn ClassifyUnwantedTurn(const ScoreLabels& labels, std::uint64_t ms);
double GlanceCost(std::uint64_t heldOverMs);

} // namespace vt
