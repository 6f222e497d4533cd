// The ways of deciding that docs/detection.md compares, in the order of its table: Orientix with
// setting.ini as shipped and with its detection options, and the two reference algorithms run
// on the same motion at their own sample rates and at Orientix's.
#include "motion.h"
#include "peers/phone_listener.h"
#include "peers/sensor_proxy.h"
#include "score.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace vt {

namespace {

constexpr double kMetresPerCount = 9.80665 / kCountsPerG;
constexpr std::uint64_t kPhonePollMs = 66;     // the phone platform's UI sensor rate
constexpr std::uint64_t kOrientixPollMs = 500; // the shipped ObserveInterval

std::vector<Step> RunPhoneListener(const MotionModel& motion, std::uint64_t endMs,
                                   std::uint64_t periodMs) {
    peers::PhoneListener listener(0);
    int display = 0;
    std::vector<Step> steps{{0, display}};
    for (std::uint64_t t = periodMs; t <= endMs; t += periodMs) {
        Reading r = motion.ReadingAt(t);
        // The platform's x runs to the right edge and y to the top edge, and it reads the
        // reaction to gravity: upright, y is +g where the bottom-edge axis X reads +1 g.
        peers::PhoneListener::Sample s{-r.y * kMetresPerCount, r.x * kMetresPerCount,
                                       r.z * kMetresPerCount};
        int proposed = listener.Feed(t, s);
        if (proposed >= 0 && proposed * 90 != display) {
            display = proposed * 90;
            steps.push_back({t, display});
        }
        listener.SetCurrentRotation(display / 90); // as the window manager tells it
    }
    return steps;
}

int ProxyDegrees(peers::ProxyOrientation o) {
    switch (o) {
    case peers::ProxyOrientation::Normal:
        return 0;
    case peers::ProxyOrientation::RightUp: // left edge down
        return 90;
    case peers::ProxyOrientation::BottomUp:
        return 180;
    case peers::ProxyOrientation::LeftUp: // right edge down
        return 270;
    case peers::ProxyOrientation::Undefined:
        break;
    }
    return -1;
}

std::vector<Step> RunSensorProxy(const MotionModel& motion, std::uint64_t endMs,
                                 std::uint64_t periodMs) {
    auto orientation = peers::ProxyOrientation::Undefined;
    int display = 0;
    std::vector<Step> steps{{0, display}};
    for (std::uint64_t t = periodMs; t <= endMs; t += periodMs) {
        Reading r = motion.ReadingAt(t);
        // Gravity along the right edge is Y, along the top edge -X, out of the screen -Z.
        orientation = peers::SensorProxyOrientation(orientation, r.y, -r.x, -r.z);
        int degrees = ProxyDegrees(orientation);
        if (degrees >= 0 && degrees != display) {
            display = degrees;
            steps.push_back({t, display});
        }
    }
    return steps;
}

Contender Phone(const std::string& name, std::uint64_t periodMs) {
    return {name, {}, [periodMs](const MotionModel& m, std::uint64_t end) {
                return RunPhoneListener(m, end, periodMs);
            }};
}

Contender Proxy(const std::string& name, std::uint64_t periodMs) {
    return {name, {}, [periodMs](const MotionModel& m, std::uint64_t end) {
                return RunSensorProxy(m, end, periodMs);
            }};
}

std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The lines a row's name lists, "Key=Value, Key=Value": the keys setting.ini ships go to
// [DefaultSetting], every other to [Detection]. A title before a colon is the row's alone.
std::vector<SettingOverride> LinesOfName(const std::string& name) {
    static const std::set<std::string> shipped = {"ObserveInterval", "GrvSensitivityTime",
                                                  "GrvSensitivityPitch", "GrvSensitivityRoll"};
    const std::size_t colon = name.find(": ");
    std::string rest = colon == std::string::npos ? name : name.substr(colon + 2);
    std::vector<SettingOverride> lines;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(", ");
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 2);
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == item.size()) {
            throw std::logic_error("score row \"" + name + "\": \"" + item + "\" is not Key=Value");
        }
        const std::string key = item.substr(0, equals);
        const std::u16string section = shipped.count(key) != 0 ? u"DefaultSetting" : u"Detection";
        lines.push_back({section, Wide(key), Wide(item.substr(equals + 1)), 0});
    }
    return lines;
}

// Orientix with the lines its name lists added to the shipped setting.ini.
Contender Orientix(const std::string& name) {
    return {name, LinesOfName(name), {}};
}

} // namespace

const char* const kRecommended = "recommended: FastInterval=50, StillSpread=20, "
                                 "GrvSensitivityTime=1800, GainHold=5000, StrayTolerance=150, "
                                 "StillHold=600, StillHoldSpread=4";
const char* const kSeed = "Orientix, seed defaults";
const char* const kStillHoldRow = "FastInterval=50, StillSpread=20, LeaveCredit=500, "
                                  "MinimumHold=1000, GrvSensitivityTime=1700, GainHold=5000, "
                                  "StrayTolerance=100, StillHold=700, StillHoldSpread=4";

std::vector<SettingOverride> RecommendedSettings() {
    return LinesOfName(kRecommended);
}

std::vector<Contender> DetectionContenders() {
    std::vector<Contender> list;
    list.push_back({kSeed, {}, {}});
    // Each option alone, at the value that served it best of the few tried.
    list.push_back(Orientix("GravityTolerance=10"));
    list.push_back(Orientix("ShakeTolerance=25"));
    list.push_back(Orientix("Hysteresis=8"));
    list.push_back(Orientix("UpsideDownTilt=30"));
    list.push_back(Orientix("FastInterval=50"));
    list.push_back(Orientix("StillSpread=20"));
    list.push_back(Orientix("HoldGap=2000"));
    // The antenna gain's hold: it leaves the turns alone and calms the gain on the lap.
    list.push_back(Orientix("GainHold=5000"));
    // The shipped key alone: what a longer hold costs without looking faster.
    list.push_back(Orientix("GrvSensitivityTime=1500"));
    // The recommended set without the stillness it asks for.
    list.push_back(Orientix("FastInterval=50, GrvSensitivityTime=1500"));
    // The first round's recommended set: looking fast, held still, a longer hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1500"));
    // The hold counted from when the tablet left the display's orientation: a longer full
    // hold that a deliberate turn's time leaving shortens, with and without the stillness.
    list.push_back(Orientix("FastInterval=50, LeaveCredit=500, MinimumHold=1000, "
                            "GrvSensitivityTime=1700"));
    // Chosen on the worst dimension: no credit for leaving, which slow glances take too, but a
    // longer plain hold that a new direction held still ends sooner.
    list.push_back(Orientix(kRecommended));
    // Its neighbours: a shorter hold, and a longer stillness (the least worst cost alone).
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1750, "
                            "GainHold=5000, StrayTolerance=150, StillHold=600, StillHoldSpread=4"));
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1800, "
                            "GainHold=5000, StrayTolerance=100, StillHold=700, StillHoldSpread=4"));
    // The third round's recommended set, and the same with a new direction held still turning
    // before the full hold: a quick deliberate turn settles in the hands, a glance sways while
    // it is over.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=500, MinimumHold=1000, "
                            "GrvSensitivityTime=1700, GainHold=5000, StrayTolerance=100"));
    list.push_back(Orientix(kStillHoldRow));
    // The second round's recommended set, without StrayTolerance: a noisy sensor's stray
    // samples, and those beyond the spread, restart its long hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=500, MinimumHold=1000, "
                            "GrvSensitivityTime=1700, GainHold=5000"));
    // The same full hold without the credit: what the credit buys back.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1700"));
    // A longer hold still.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=1750"));
    // Tuned for the references' latencies instead: looking fast with a shorter hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=750"));
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GrvSensitivityTime=300"));
    // The same with the hold counted from leaving, tuned to the phone listener's medians.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=600, MinimumHold=500, "
                            "GrvSensitivityTime=1000"));
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=300, MinimumHold=100, "
                            "GrvSensitivityTime=400"));
    // Tuned on the corpus alone to the phone listener's medians with stillness's credit: the
    // nearest to beating it on every dimension.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GainHold=5000, Hysteresis=4, "
                            "LeaveCredit=300, MinimumHold=50, GrvSensitivityTime=300, "
                            "StillHold=150, StillHoldSpread=4"));
    list.push_back(Orientix("FastInterval=50, StillSpread=20, GainHold=5000, StrayTolerance=100, "
                            "LeaveCredit=500, MinimumHold=600, GrvSensitivityTime=1100, "
                            "StillHold=450, StillHoldSpread=4"));
    // The same two tuned again on the corpus alone with a limit to the lean, as the phone
    // listener turns no tablet leaning back beyond its own tilt limits: each makes fewer wrong
    // and fewer missed turns than the listener at no longer a median on every dimension of
    // the corpus (the one with the widest least margin of those tried).
    list.push_back(
        Orientix("FastInterval=50, StillSpread=20, GainHold=5000, LeaveCredit=300, "
                 "MinimumHold=50, GrvSensitivityTime=250, LeanLimit=66, GrvSensitivityPitch=20, "
                 "GrvSensitivityRoll=12, StillHold=150, StillHoldSpread=4"));
    list.push_back(
        Orientix("FastInterval=50, StillSpread=20, GainHold=5000, StrayTolerance=100, "
                 "LeaveCredit=500, MinimumHold=300, GrvSensitivityTime=1000, LeanLimit=70, "
                 "StillHold=450, StillHoldSpread=4"));
    // Tuned to the sensor proxy's medians: no new direction while leaning back beyond the
    // limit, as the proxy turns no tablet leaning back much further than 55 degrees.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=300, MinimumHold=50, "
                            "LeanLimit=62, GrvSensitivityTime=350"));
    // The same with a wider classification, and the widest with the shortest hold.
    list.push_back(Orientix("FastInterval=50, StillSpread=20, LeaveCredit=300, MinimumHold=50, "
                            "LeanLimit=62, GrvSensitivityTime=350, GrvSensitivityPitch=18, "
                            "GrvSensitivityRoll=12"));
    list.push_back(Orientix("FastInterval=25, StillSpread=20, LeaveCredit=300, MinimumHold=1, "
                            "LeanLimit=60, GrvSensitivityTime=50, GrvSensitivityPitch=8, "
                            "GrvSensitivityRoll=22"));
    list.push_back(Phone("phone listener, 66 ms", kPhonePollMs));
    list.push_back(Phone("phone listener, 500 ms", kOrientixPollMs));
    list.push_back(Proxy("sensor proxy, 700 ms", peers::kSensorProxyPollMs));
    list.push_back(Proxy("sensor proxy, 500 ms", kOrientixPollMs));
    return list;
}

} // namespace vt

namespace vt {

namespace {

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    return line;
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

std::optional<std::size_t> RowOf(const DimensionScores& s, const std::string& name) {
    for (std::size_t c = 0; c < s.rows[0].size(); ++c) {
        if (s.rows[0][c].name == name) {
            return c;
        }
    }
    return std::nullopt;
}

unsigned long long Median(const TurnScore& s) {
    return s.LatencyPercentile(50);
}
unsigned long long P95(const TurnScore& s) {
    return s.LatencyPercentile(95);
}

// The recommended set's goals against the seed defaults on one corpus.
std::string SetGoals(const DimensionScores& s, std::size_t seed, std::size_t best,
                     const char* where) {
    std::string text = std::string("\nGoals, the recommended set ") + where + ":\n";
    double share = 0;
    std::string shareAt;
    int missed = 0;
    std::string missedAt;
    long long extra = 0;
    std::string extraAt;
    for (std::size_t d = 0; d < s.rows.size(); ++d) {
        const TurnScore& b = s.rows[d][best].score;
        const TurnScore& o = s.rows[d][seed].score;
        double sh = o.wrongCost > 0 ? 100 * b.wrongCost / o.wrongCost : b.wrongCost > 0 ? 1e5 : 0;
        if (d == 0 || sh > share) {
            share = sh;
            shareAt = s.names[d] +
                      Printed(": %.1f against %.1f/h", b.WrongCostPerHour(), o.WrongCostPerHour());
        }
        if (d == 0 || b.missedTurns > missed) {
            missed = b.missedTurns;
            missedAt = s.names[d];
        }
        long long e = static_cast<long long>(Median(b)) - static_cast<long long>(Median(o));
        if (d == 0 || e > extra) {
            extra = e;
            extraAt = s.names[d] + Printed(": %llu against %llu ms", Median(b), Median(o));
        }
    }
    text += Printed("- wrong-turn cost at most 10 %% of the seed defaults' on every dimension: "
                    "at worst %.0f %% (%s): %s\n",
                    share, shareAt.c_str(), Verdict(share <= 10));
    text += Printed("- no turn missed on any dimension: at worst %d (%s): %s\n", missed,
                    missedAt.c_str(), Verdict(missed == 0));
    for (std::size_t d = 0; d < s.rows.size(); ++d) {
        if (s.names[d] != "turns 0.3 s") {
            continue;
        }
        const TurnScore& b = s.rows[d][best].score;
        const TurnScore& o = s.rows[d][seed].score;
        text += Printed("- quick deliberate turns (0.3 s) no slower than the seed defaults': "
                        "median %llu against %llu ms, p95 %llu against %llu ms: %s\n",
                        Median(b), Median(o), P95(b), P95(o),
                        Verdict(Median(b) <= Median(o) && P95(b) <= P95(o)));
    }
    const TurnScore& b0 = s.rows[0][best].score;
    const TurnScore& o0 = s.rows[0][seed].score;
    long long asIs = static_cast<long long>(Median(b0)) - static_cast<long long>(Median(o0));
    text += Printed("- median latency of all turns at most +250 ms over the seed defaults': "
                    "%+lld ms (%llu against %llu ms): %s; over the seed defaults' on the same "
                    "dimension at worst %+lld ms (%s)\n",
                    asIs, Median(b0), Median(o0), Verdict(asIs <= 250), extra, extraAt.c_str());
    return text;
}

// How far a row's median latency is from a reference's.
long long Distance(const TurnScore& row, const TurnScore& ref) {
    long long d = static_cast<long long>(Median(row)) - static_cast<long long>(Median(ref));
    return d < 0 ? -d : d;
}

// Where a row fails to beat a reference at its latency: fewer wrong turns and fewer missed
// turns, at a median no longer than the reference's, on one dimension.
std::string Loses(const TurnScore& row, const TurnScore& ref) {
    std::string why;
    auto add = [&](const std::string& part) { why += (why.empty() ? "" : ", ") + part; };
    if (Median(row) > Median(ref)) {
        add(Printed("median %llu against %llu ms", Median(row), Median(ref)));
    }
    if (row.wrongTurns >= ref.wrongTurns) {
        add(Printed("%d wrong turns against %d", row.wrongTurns, ref.wrongTurns));
    }
    if (row.missedTurns >= ref.missedTurns) {
        add(Printed("%d missed against %d", row.missedTurns, ref.missedTurns));
    }
    return why;
}

} // namespace

std::string GoalLines(const DimensionScores& corpus, const DimensionScores* heldOut) {
    if (corpus.rows.empty()) {
        return "";
    }
    auto seed = RowOf(corpus, kSeed);
    auto best = RowOf(corpus, kRecommended);
    if (!seed || !best) {
        return "";
    }
    std::string text = SetGoals(corpus, *seed, *best, "on the corpus");
    if (heldOut != nullptr) {
        text += SetGoals(*heldOut, *seed, *best, "held out");
    }
    std::vector<const DimensionScores*> all{&corpus};
    if (heldOut != nullptr) {
        all.push_back(heldOut);
    }
    // Against each reference: the Orientix rows that beat it on every dimension of every
    // corpus; failing that, the row that loses on the fewest, and where.
    text += std::string("\nGoals, against the references at their latency (fewer wrong turns "
                        "and fewer missed turns at no longer a median, on every dimension") +
            (heldOut != nullptr ? " and held out" : "") + "):\n";
    for (std::size_t r = 0; r < corpus.rows[0].size(); ++r) {
        if (corpus.rows[0][r].score.gainChanges >= 0) {
            continue; // an Orientix row
        }
        std::string beating;
        std::optional<std::size_t> nearest;
        std::size_t nearestLosses = 0;
        std::string nearestWhere;
        for (std::size_t c = 0; c < corpus.rows[0].size(); ++c) {
            if (corpus.rows[0][c].score.gainChanges < 0) {
                continue;
            }
            std::size_t losses = 0;
            std::string where;
            for (const DimensionScores* s : all) {
                for (std::size_t d = 0; d < s->rows.size(); ++d) {
                    std::string why = Loses(s->rows[d][c].score, s->rows[d][r].score);
                    if (!why.empty()) {
                        if (losses < 3) {
                            where += (where.empty() ? "" : "; ") +
                                     std::string(s == heldOut ? "held out " : "") + s->names[d] +
                                     ": " + why;
                        }
                        ++losses;
                    }
                }
            }
            if (losses == 0) {
                beating += (beating.empty() ? "" : "; ") + corpus.rows[0][c].name;
            } else if (!nearest || losses < nearestLosses ||
                       (losses == nearestLosses &&
                        Distance(corpus.rows[0][c].score, corpus.rows[0][r].score) <
                            Distance(corpus.rows[0][*nearest].score, corpus.rows[0][r].score))) {
                nearest = c;
                nearestLosses = losses;
                nearestWhere = where;
            }
        }
        const std::string& name = corpus.rows[0][r].name;
        if (!beating.empty()) {
            text += "- at the " + name + "'s latency: " + beating + ": met\n";
        } else if (nearest) {
            std::size_t dims = 0;
            for (const DimensionScores* s : all) {
                dims += s->rows.size();
            }
            text += "- at the " + name + "'s latency: no row; the nearest, " +
                    corpus.rows[0][*nearest].name +
                    Printed(", loses on %zu of %zu (", nearestLosses, dims) + nearestWhere +
                    (nearestLosses > 3 ? "; ..." : "") + "): NOT MET\n";
        }
    }
    // Chosen on the corpus alone: the held-out sessions are seen by no choice.
    auto pick = PickOnTheWorst({&corpus});
    const char* within = "with all turns as they are within +250 ms median and +500 ms p95 over "
                         "theirs and no turn missed more";
    std::string everywhere = "on every dimension of the corpus";
    auto named = [&](std::size_t c) {
        const std::string& name = corpus.rows[0][c].name;
        return name + (name == kRecommended ? "" : " (not the recommended set)");
    };
    if (pick) {
        text +=
            "\nChosen on the worst dimension (the least worst share of the seed defaults' cost " +
            std::string(within) + ", " + everywhere + "): " + named(*pick) + "\n";
    } else {
        text += "\nChosen on the worst dimension: no row costs less than the seed defaults " +
                everywhere + " " + within;
        auto missing = PickOnTheWorst({&corpus}, false);
        if (missing) {
            Worst w = WorstOf(corpus)[*missing];
            text += Printed("; without the latency goals, the least worst share with no turn "
                            "missed more: %s, %.0f %% (%s), its median at worst %+lld ms (%s)",
                            named(*missing).c_str(), w.costShare, w.costWhere.c_str(),
                            w.medianExtraMs, w.medianWhere.c_str());
        }
        text += "\n";
    }
    return text;
}

} // namespace vt
