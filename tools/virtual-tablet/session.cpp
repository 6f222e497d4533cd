#include "session.h"

#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace vt {

namespace {

std::uint64_t Mix(std::uint64_t x) { // splitmix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(Mix(seed)) {}
    double Next() { return static_cast<double>(Mix(state_++) >> 11) * 0x1.0p-53; }
    double Between(double lo, double hi) { return lo + (hi - lo) * Next(); }
    std::uint64_t Ms(double loS, double hiS) {
        return static_cast<std::uint64_t>(std::llround(Between(loS, hiS) * 10)) * 100;
    }
    std::uint64_t Exponential(double meanS) {
        return static_cast<std::uint64_t>(-meanS * 1000 * std::log(1 - Next()) / 100) * 100;
    }

private:
    std::uint64_t state_;
};

enum class Context { Sit, Lap, Walk, Bus, Train, Table, Carry, Lie };

struct Weighted {
    Context context;
    double weight;
    double minMinutes, maxMinutes;
    double leanLo, leanHi;
};

// A day's shares, as people report using a tablet: mostly seated, a fair part on the way.
constexpr Weighted kContexts[] = {
    {Context::Sit, 30, 4, 15, 25, 55},   {Context::Lap, 15, 4, 12, 55, 80},
    {Context::Walk, 12, 1, 4, 30, 50},   {Context::Bus, 12, 5, 15, 50, 80},
    {Context::Train, 9, 8, 20, 40, 75},  {Context::Table, 12, 2, 10, 25, 55},
    {Context::Carry, 6, 0.5, 2, 30, 50}, {Context::Lie, 4, 2, 8, 20, 40},
};

class Writer {
public:
    void Line(std::uint64_t ms, const std::string& event) {
        text += FormatTime(ms) + "s  " + event + "\n";
    }
    std::string text;
};

std::string Fixed(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.0f", v);
    return buffer;
}

std::string Seconds(std::uint64_t ms) {
    return FormatTime(ms) + "s";
}

// What makes one owner's day unlike another's, drawn once per session from its seed, each
// within what people and sensors plausibly differ by: the motion model's own parameters
// (written as the scenario's motion-style line) and the shape of the events.
struct Style {
    MotionStyle motion;
    double glanceRampS = 0.35;             // how fast this owner's glances tilt over
    double noise = 1;                      // the sensor's noise, a multiple of the model's
    double turnLo = 0.5, turnHi = 1.5;     // deliberate turns take this long, s
    double glanceLo = 0.6, glanceHi = 2.2; // glances last this long, s
    double leanShift = 0;                  // degrees added to every posture's lean
    double turnShare = 0.45;               // of the events in the hands, the turns
    double gapS = 40;                      // the mean time between events in the hands
    double weights[std::size(kContexts)] = {};
};

Style DrawStyle(std::uint64_t seed) {
    Random r(seed ^ 0x7374796c65ull); // a stream of its own: "style"
    Style st;
    st.motion.tremor = std::round(r.Between(0.6, 1.8) * 100) / 100;
    st.motion.gainError = std::round(r.Between(0.01, 0.03) * 1000) / 1000;
    st.motion.offsetCounts = std::round(r.Between(0.5, 1.5) * 100) / 100;
    st.glanceRampS = std::round(r.Between(0.25, 0.6) * 100) / 100;
    st.noise = std::round(r.Between(0.7, 1.6) * 100) / 100;
    st.turnLo = std::round(r.Between(0.3, 0.6) * 10) / 10;
    st.turnHi = std::round(r.Between(1.0, 2.0) * 10) / 10;
    st.glanceLo = std::round(r.Between(0.5, 0.8) * 10) / 10;
    st.glanceHi = std::round(r.Between(1.8, 2.6) * 10) / 10;
    st.leanShift = std::round(r.Between(-8, 8));
    st.turnShare = r.Between(0.35, 0.55);
    st.gapS = r.Between(30, 50);
    for (std::size_t i = 0; i < std::size(kContexts); ++i) {
        st.weights[i] = kContexts[i].weight * r.Between(0.5, 1.5);
    }
    return st;
}

std::string Decimal(double v, int places) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.*f", places, v);
    return buffer;
}

int NewOrientation(Random& r, int current) {
    for (;;) {
        double p = r.Next();
        int o = p < 0.45 ? 0 : p < 0.7 ? 90 : p < 0.9 ? 270 : 180;
        if (o != current) {
            return o;
        }
    }
}

} // namespace

std::string GenerateSession(std::uint64_t seed, int minutes) {
    Random r(seed);
    const Style st = DrawStyle(seed);
    Writer w;
    w.text = "# A long mixed session, generated: orientix-sim --generate " + std::to_string(seed) +
             " " + std::to_string(minutes) +
             "\n# (docs/detection.md). Do not edit; generate it anew.\n"
             "# This owner: turns of " +
             Decimal(st.turnLo, 1) + " to " + Decimal(st.turnHi, 1) + " s, glances of " +
             Decimal(st.glanceLo, 1) + " to " + Decimal(st.glanceHi, 1) + " s, lean " +
             (st.leanShift > 0 ? "+" : "") + std::to_string(static_cast<int>(st.leanShift)) +
             " degrees, " + Decimal(100 * st.turnShare, 0) + " % turns, one every " +
             Decimal(st.gapS, 0) +
             " s or so in the hands.\n"
             "title       Mixed session, seed " +
             std::to_string(seed) + ", " + std::to_string(minutes) +
             " minutes\nproduct     slate\nmotion-seed " + std::to_string(seed) +
             "\nmotion-style tremor " + Decimal(st.motion.tremor, 2) + " glance-ramp " +
             std::to_string(std::llround(st.glanceRampS * 1000)) + "ms noise " +
             Decimal(st.noise, 2) + " gain-error " + Decimal(st.motion.gainError, 3) + " offset " +
             Decimal(st.motion.offsetCounts, 2) + "\n\n";
    const std::uint64_t end = static_cast<std::uint64_t>(minutes) * 60000;
    int o = 0;
    double lean = 40;
    w.Line(0, "hands 0 lean 40");
    std::uint64_t t = 2000;
    double total = 0;
    for (double weight : st.weights) {
        total += weight;
    }
    while (t + 60000 < end) {
        double pick = r.Between(0, total);
        const Weighted* c = &kContexts[0];
        for (std::size_t i = 0; i < std::size(kContexts); ++i) {
            c = &kContexts[i];
            if (pick < st.weights[i]) {
                break;
            }
            pick -= st.weights[i];
        }
        std::uint64_t length = std::min(r.Ms(c->minMinutes * 60, c->maxMinutes * 60), end - t);
        std::uint64_t stop = t + length;
        double newLean =
            std::clamp(std::round(r.Between(c->leanLo, c->leanHi)) + st.leanShift, 0.0, 85.0);
        // Settling into the new position.
        if (std::fabs(newLean - lean) >= 1 && c->context != Context::Table &&
            c->context != Context::Carry && c->context != Context::Lie) {
            lean = newLean;
            w.Line(t, "turn " + std::to_string(o) + " in " + Seconds(r.Ms(1, 2.5)) + " lean " +
                          Fixed(lean));
            t += 3000;
        }
        switch (c->context) {
        case Context::Walk:
            w.Line(t, "walk for " + Seconds(stop - t));
            break;
        case Context::Bus:
            w.Line(t, "ride bus for " + Seconds(stop - t));
            break;
        case Context::Train:
            w.Line(t, "ride train for " + Seconds(stop - t));
            break;
        case Context::Carry:
            w.Line(t, "carry for " + Seconds(stop - t));
            t = stop + 2000;
            continue;
        case Context::Lie:
            w.Line(t, std::string("lie-on-side ") + (r.Next() < 0.5 ? "left" : "right") + " for " +
                          Seconds(stop - t));
            t = stop + 2000;
            continue;
        case Context::Table: {
            w.Line(t, "put-down in " + Seconds(r.Ms(0.8, 1.6)));
            if (r.Next() < 0.3) {
                o = NewOrientation(r, o);
            }
            lean =
                std::clamp(std::round(r.Between(c->leanLo, c->leanHi)) + st.leanShift, 0.0, 85.0);
            w.Line(stop, "pick-up " + std::to_string(o) + " in " + Seconds(r.Ms(0.8, 1.6)) +
                             " lean " + Fixed(lean));
            t = stop + 3000;
            continue;
        }
        default:
            break;
        }
        // In the hands: now and then a deliberate turn, now and then a quick glance aside.
        std::uint64_t next = t + 2000 + r.Exponential(st.gapS);
        while (next + 4000 < stop) {
            if (r.Next() < st.turnShare) {
                o = NewOrientation(r, o);
                std::uint64_t d = r.Ms(st.turnLo, st.turnHi);
                w.Line(next, "turn " + std::to_string(o) + " in " + Seconds(d));
                next += d;
            } else {
                int side = (o + (r.Next() < 0.5 ? 90 : 270)) % 360;
                std::uint64_t d = r.Ms(st.glanceLo, st.glanceHi);
                w.Line(next, "glance " + std::to_string(side) + " for " + Seconds(d));
                next += d;
            }
            next += 3000 + r.Exponential(st.gapS);
        }
        t = stop + 1000;
    }
    return w.text;
}

} // namespace vt
