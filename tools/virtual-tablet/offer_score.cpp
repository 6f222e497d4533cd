/*
 * Replays the motion cases once for each way of asking and condenses the runs into a report row.
 * RunOfferScore loads the cases and has ScoreOffers play them, first with plain turning and then
 * with each contender's settings, while a simulated user answers the offers. The recorded offer
 * and display steps go with the case's labels into AddOfferRun, which merges them into one
 * timeline and adds to counters that accumulate over the cases; AddRun scores the same display
 * steps as turns. Rates and percentiles are derived from those sums when OfferTable formats them.
 */
#include "offer_score.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace vt {

namespace {

// Rounds size * percent / 100 up to a 1-based rank: with 4 values, 50 gives (200 + 99) / 100 = 2,
// the second smallest, and 95 gives 4, the largest. The vector is taken by value, so sorting
// leaves the caller's order alone. A percent above 100 would index past the end.
std::uint64_t NearestRank(std::vector<std::uint64_t> values, int percent) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    std::size_t rank = (values.size() * static_cast<std::size_t>(percent) + 99) / 100;
    return values[rank == 0 ? 0 : rank - 1];
}

SettingOverride Offer(const char16_t* key, const char16_t* value) {
    return SettingOverride{u"Offer", key, std::u16string(value), 0};
}

} // namespace

// Without scored time the rate is 0 rather than a division by zero. Three unwanted offers in
// 1800000 ms make 6 per hour.
double OfferScore::UnwantedPerHour() const {
    return scoredMs == 0 ? 0 : unwantedOffers * 3600000.0 / static_cast<double>(scoredMs);
}

double OfferScore::UnwantedCostPerHour() const {
    return scoredMs == 0 ? 0 : unwantedCost * 3600000.0 / static_cast<double>(scoredMs);
}

std::uint64_t OfferScore::LatencyPercentile(int percent) const {
    return NearestRank(latenciesMs, percent);
}

// Here pending means that a changed wish still waits for its offer, since is when that wait began,
// and wishSince is where the scored time not yet added begins. The score is added to, never
// cleared, so it can collect many runs, while the wish, display and offer states start at -1 for
// each run.
void AddOfferRun(OfferScore& score, const ScoreLabels& labels, const std::vector<Step>& offer,
                 const std::vector<Step>& display, std::uint64_t endMs) {
    struct Change {
        std::uint64_t t;
        int order; // at one moment: the wish, then the display, then the offer
        int value;
    };
    std::vector<Change> changes;
    for (const Step& s : labels.wanted) {
        changes.push_back({s.t, 0, s.value});
    }
    for (const Step& s : display) {
        changes.push_back({s.t, 1, s.value});
    }
    for (const Step& s : offer) {
        changes.push_back({s.t, 2, s.value});
    }
    // The tie order matters: an offer at the very moment of a wish change is judged against the
    // new wish, whereas a display step at that moment comes too late to count as already showing
    // it.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        return a.t != b.t ? a.t < b.t : a.order < b.order;
    });
    int wish = -1;
    int shown = -1;
    int offered = -1;
    bool pending = false;
    std::uint64_t since = 0;
    std::uint64_t wishSince = 0;
    for (const Change& c : changes) {
        if (c.t > endMs) {
            break;
        }
        if (c.order == 0) {
            if (wish >= 0) {
                score.scoredMs += c.t - wishSince;
            }
            // A run's first wish is no change, as nothing was wanted before it. For example, a
            // wish going from 0 to 1 at 1000 ms with the display at 0 starts a wait, and an offer
            // of 1 at 1600 ms ends it with a latency of 600.
            if (wish >= 0 && c.value != wish) {
                ++score.wantedChanges;
                if (pending) {
                    ++score.missed;
                }
                pending = shown != c.value;
                since = c.t;
            }
            wish = c.value;
            wishSince = c.t;
        } else if (c.order == 1) {
            shown = c.value;
        } else {
            if (c.value >= 0 && c.value != offered) {
                ++score.offers;
                if (wish >= 0 && c.value != wish) {
                    UnwantedTurn u = ClassifyUnwantedTurn(labels, c.t);
                    if (u.ambiguous) {
                        ++score.lyingOffers;
                    } else {
                        ++score.unwantedOffers;
                        score.unwantedCost += u.cost;
                    }
                }
                if (pending && c.value == wish) {
                    score.latenciesMs.push_back(c.t - since);
                    pending = false;
                }
            }
            // Storing the -1 of a vanished offer too makes the same rotation count as a new offer
            // when it comes back, while a repeated step without a gap does not count again.
            offered = c.value;
        }
    }
    // The loop adds time when a next wish step arrives, so the stretch after the last one is
    // closed here.
    if (wish >= 0 && endMs > wishSince) {
        score.scoredMs += endMs - wishSince;
    }
    if (pending) {
        ++score.missed;
    }
}

std::vector<OfferContender> OfferContenders() {
    std::vector<OfferContender> list;
    for (const char16_t* hold : {u"0", u"250", u"500", u"750", u"1000"}) {
        std::string name = "AskBeforeTurn=1, OfferHold=";
        for (const char16_t* p = hold; *p != 0; ++p) {
            name.push_back(static_cast<char>(*p));
        }
        list.push_back({name, {Offer(u"AskBeforeTurn", u"1"), Offer(u"OfferHold", hold)}});
    }
    return list;
}

OfferRow ScoreOffers(const std::vector<ScoreCase>& cases, const OfferContender& contender,
                     const PlayOptions& options, const Program& program) {
    OfferRow row{contender.name, {}, {}, !contender.settings.empty()};
    for (const ScoreCase& c : cases) {
        Scenario played = c.scenario;
        for (const SettingOverride& o : contender.settings) {
            played.machine.settings.push_back(o);
        }
        // The tapOffer lambda refers to this copy, so it has to outlive the call to Play.
        const ScoreLabels labels = c.motion.Labels();
        PlayOptions tapping = options;
        tapping.trace = false;
        tapping.sensorSeries = false;
        tapping.tapOffer = [&labels](std::uint64_t atMs, std::uint64_t shownSinceMs, int offered) {
            if (atMs == shownSinceMs) {
                return false; // the owner sees it first: the tap comes at the next look
            }
            // The wish is the last step not later than atMs, so a change at that very moment
            // already counts. Before the first step it stays -1.
            int wish = -1;
            for (const Step& s : labels.wanted) {
                if (s.t > atMs) {
                    break;
                }
                wish = s.value;
            }
            return offered == wish;
        };
        // The last event bounds the scoring, so a case needs at least one event: back() on an
        // empty list is undefined.
        std::uint64_t endMs = played.events.back().atMs;
        PlayResult result = Play(played, tapping, program);
        AddOfferRun(row.offers, labels, result.series.offer, result.series.display, endMs);
        AddRun(row.turns, labels, result.series.display, endMs);
    }
    return row;
}

std::string OfferTable(const std::vector<OfferRow>& rows) {
    std::string text =
        "| asking | unwanted offers/h | their cost/h | lying offers | missed | median ms to the "
        "offer | p95 ms to the offer | wrong turns/h |\n|---|---:|---:|---:|---:|---:|---:|---:|"
        "\n";
    char line[512];
    for (const OfferRow& r : rows) {
        if (r.asking) {
            std::snprintf(line, sizeof(line),
                          "| %s | %.1f | %.1f | %d | %d | %llu | %llu | %.1f |\n", r.name.c_str(),
                          r.offers.UnwantedPerHour(), r.offers.UnwantedCostPerHour(),
                          r.offers.lyingOffers, r.offers.missed,
                          static_cast<unsigned long long>(r.offers.LatencyPercentile(50)),
                          static_cast<unsigned long long>(r.offers.LatencyPercentile(95)),
                          r.turns.WrongTurnsPerHour());
        } else { // turning without asking: its turns in the offer's columns
            std::snprintf(line, sizeof(line), "| %s | - | %.1f | %d | %d | %llu | %llu | %.1f |\n",
                          r.name.c_str(), r.turns.WrongCostPerHour(), r.turns.lyingTurns,
                          r.turns.missedTurns,
                          static_cast<unsigned long long>(r.turns.LatencyPercentile(50)),
                          static_cast<unsigned long long>(r.turns.LatencyPercentile(95)),
                          r.turns.WrongTurnsPerHour());
        }
        text += line;
    }
    return text;
}

int RunOfferScore(const std::vector<std::filesystem::path>& paths, const PlayOptions& options,
                  const Program& program, std::ostream& out, std::ostream& err) {
    try {
        std::vector<ScoreCase> cases = LoadScoreCases(paths);
        if (cases.empty()) {
            err << "orientix-sim: no scenarios to score\n";
            return 2;
        }
        std::vector<OfferRow> rows;
        err << "orientix-sim: turning, seed defaults\n";
        rows.push_back(ScoreOffers(cases, {"turning, seed defaults", {}}, options, program));
        rows.back().asking = false;
        for (const OfferContender& c : OfferContenders()) {
            err << "orientix-sim: " << c.name << "\n";
            rows.push_back(ScoreOffers(cases, c, options, program));
        }
        char head[128];
        std::snprintf(head, sizeof(head), "%.2f hours of motion, %d wanted turns\n\n",
                      static_cast<double>(rows.front().turns.scoredMs) / 3600000.0,
                      rows.front().turns.wantedTurns);
        // The table is written after the last row has been played, so an exception on the way
        // leaves no partial report on out, just the message on err and the result 2.
        out << head << OfferTable(rows);
    } catch (const std::exception& e) {
        err << "orientix-sim: " << e.what() << "\norientix-sim: nothing was played\n";
        return 2;
    }
    return 0;
}

} // namespace vt
