/*
 * Turns a script of motions into the accelerometer counts a tablet would give at a chosen
 * millisecond. ParseMotion checks the words of one motion and fills a spec; the MotionModel
 * constructor walks the events once and lays down key poses, holders, overlays, sways and the
 * labels; ReadingAt adds these up for one moment and projects the result onto the sensor's axes.
 * Random choices are drawn at construction or hashed from seed and time, so moments can be asked
 * for in any order and repeat exactly. A model built from a recording looks its readings up
 * instead.
 */
#include "motion.h"

#include "scenario.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace vt {

// The same words are tested in IsMotionWord and ParseMotion; a new motion has to be added in all
// three places.
const char* const kMotionEvents =
    "hands, turn, glance, walk, ride, put-down, pick-up, carry, lie-on-side";

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kNoiseCounts = 0.6; // the sensor's own noise, one standard deviation

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// and char may be signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Unsigned arithmetic wraps by definition, so the result is the same on every platform, and
// neighbouring inputs come out unrelated.
std::uint64_t Mix(std::uint64_t x) { // splitmix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in [0, 1), the same on every platform (no library distribution).
double Unit(std::uint64_t bits) {
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result stays just
    // below 1.
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

// The state is a plain counter hashed on each draw. Nearby raw seeds would therefore give the same
// stream shifted by a few places, which is why the model passes seeds through Mix first.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    double Next() { return Unit(Mix(state_++)); }
    double Between(double lo, double hi) { return lo + (hi - lo) * Next(); }
    // Next() can be 0 but not 1, so the logarithm always gets a positive number. With a mean of
    // 12000, a draw of 0.5 gives about 8318.
    double Exponential(double mean) { return -mean * std::log(1 - Next()); }

private:
    std::uint64_t state_;
};

// A standard normal number that depends only on its inputs.
double Gaussian(std::uint64_t seed, std::uint64_t ms, int axis) {
    // The factor 4 leaves room for axes 0 to 2, so no two pairs of time and axis share an input: 5
    // ms on axis 2 gives 22, 6 ms on axis 0 gives 24.
    std::uint64_t h = Mix(seed ^ Mix(ms * 4 + static_cast<std::uint64_t>(axis)));
    // The Box-Muller transform takes the logarithm of u1; the floor keeps it finite at 0 and
    // limits the result to about 7.4 deviations.
    double u1 = std::max(Unit(h), 1e-12);
    double u2 = Unit(Mix(h));
    return std::sqrt(-2 * std::log(u1)) * std::cos(kTwoPi * u2);
}

double Smooth(double u) {
    return (1 - std::cos(kPi * std::clamp(u, 0.0, 1.0))) / 2;
}

// fmod keeps the sign and leaves less than a full turn, so one correction is enough: 270 becomes
// -90, -180 becomes 180, 450 becomes 90.
double Wrap(double degrees) { // into (-180, 180]
    double d = std::fmod(degrees, 360);
    if (d > 180) {
        d -= 360;
    } else if (d <= -180) {
        d += 360;
    }
    return d;
}

// Only these four spellings pass, so std::stoi cannot fail; "090" is refused.
std::optional<int> Orientation(std::string_view w) {
    std::string s(w);
    if (s == "0" || s == "90" || s == "180" || s == "270") {
        return std::stoi(s);
    }
    return std::nullopt;
}

} // namespace

// Compares the word exactly as given, whereas ParseMotion lowers the case itself.
bool IsMotionWord(std::string_view w) {
    return w == "hands" || w == "turn" || w == "glance" || w == "walk" || w == "ride" ||
           w == "put-down" || w == "pick-up" || w == "carry" || w == "lie-on-side";
}

// An empty result means success; otherwise the string is the message for the user. On failure the
// spec may already be partly filled, so use it only after success. Needs at least one word, since
// at(0) throws on an empty list.
std::optional<std::string> ParseMotion(const std::vector<std::string_view>& w, MotionSpec& spec) {
    using K = MotionSpec::Kind;
    std::string name = Lower(w.at(0));
    // "in DUR" / "for DUR" at position i
    auto duration = [&](std::size_t i, const char* word) -> bool {
        if (i + 1 >= w.size() || Lower(w[i]) != word) {
            return false;
        }
        auto t = ParseTime(w[i + 1]);
        // A length of zero is refused just like one that cannot be read.
        if (!t || *t == 0) {
            return false;
        }
        spec.durationMs = *t;
        return true;
    };
    // The optional tail: either the words end at i or exactly "lean" and a number follow, so stray
    // words fail. With no tail spec.lean keeps its value.
    auto lean = [&](std::size_t i) -> bool {
        if (i == w.size()) {
            return true;
        }
        if (i + 2 != w.size() || Lower(w[i]) != "lean") {
            return false;
        }
        try {
            std::size_t used = 0;
            double v = std::stod(std::string(w[i + 1]), &used);
            // stod stops at the first character it cannot use, so "40x" would pass as 40 without
            // the length check. Text with no number makes it throw, which ends as a refusal below.
            if (used != w[i + 1].size() || v < 0 || v > 90) {
                return false;
            }
            spec.lean = v;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    auto orientation = [&](std::size_t i) -> bool {
        if (i >= w.size()) {
            return false;
        }
        auto o = Orientation(w[i]);
        if (o) {
            spec.orientation = *o;
        }
        return o.has_value();
    };
    if (name == "hands") {
        spec.kind = K::Hands;
        if (!orientation(1) || !lean(2)) {
            return "expected 'hands 0|90|180|270 [lean DEGREES]' (lean 0 upright to 90 flat)";
        }
    } else if (name == "turn") {
        spec.kind = K::Turn;
        spec.lean = -1; // as held before
        if (w.size() < 4 || !orientation(1) || !duration(2, "in") || !lean(4)) {
            return "expected 'turn 0|90|180|270 in DURATION [lean DEGREES]', such as 'turn 90 "
                   "in 0.8s'";
        }
    } else if (name == "glance") {
        spec.kind = K::Glance;
        if (w.size() != 4 || !orientation(1) || !duration(2, "for")) {
            return "expected 'glance 0|90|180|270 for DURATION', such as 'glance 90 for 1.2s'";
        }
    } else if (name == "walk") {
        spec.kind = K::Walk;
        if (w.size() != 3 || !duration(1, "for")) {
            return "expected 'walk for DURATION'";
        }
    } else if (name == "ride") {
        spec.kind = K::Ride;
        std::string what = w.size() > 1 ? Lower(w[1]) : "";
        if (w.size() != 4 || (what != "bus" && what != "train") || !duration(2, "for")) {
            return "expected 'ride bus|train for DURATION'";
        }
        spec.train = what == "train";
    } else if (name == "put-down") {
        spec.kind = K::PutDown;
        if (w.size() != 3 || !duration(1, "in")) {
            return "expected 'put-down in DURATION'";
        }
    } else if (name == "pick-up") {
        spec.kind = K::PickUp;
        // Without a lean the value already in the spec stands, unlike 'turn', which marks it as
        // held before.
        if (w.size() < 4 || !orientation(1) || !duration(2, "in") || !lean(4)) {
            return "expected 'pick-up 0|90|180|270 in DURATION [lean DEGREES]'";
        }
    } else if (name == "carry") {
        spec.kind = K::Carry;
        if (w.size() != 3 || !duration(1, "for")) {
            return "expected 'carry for DURATION'";
        }
    } else if (name == "lie-on-side") {
        spec.kind = K::LieOnSide;
        std::string side = w.size() > 1 ? Lower(w[1]) : "";
        if (w.size() != 4 || (side != "left" && side != "right") || !duration(2, "for")) {
            return "expected 'lie-on-side left|right for DURATION'";
        }
        spec.left = side == "left";
    } else {
        return "not a motion";
    }
    return std::nullopt;
}

// Events must come in time order, because wishes and sways are appended as met and later searched
// as sorted. A turnMs of 0 plays each turn at its written speed; another value replaces the length
// of all turns.
MotionModel::MotionModel(const std::vector<Event>& events, std::uint64_t seed,
                         std::uint64_t glanceRampMs, double noiseScale, std::uint64_t turnMs,
                         double glanceSwayDeg, const MotionStyle& style)
    : seed_(seed), noiseScale_(noiseScale), tremor_(style.tremor), swayDeg_(glanceSwayDeg) {
    // This stream serves only what belongs to the whole run. The motions draw from streams of
    // their own, so editing the script leaves tremor phases, gains and offsets unchanged.
    Random random(Mix(seed));
    for (double& phase : tremorPhase_) {
        phase = random.Between(0, kTwoPi);
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis keeps one scale error and one offset for the whole run; a gainError of 0.02
        // gives a factor between 0.98 and 1.02.
        gain_[axis] = 1 + random.Between(-style.gainError, style.gainError);
        offset_[axis] = random.Between(-style.offsetCounts, style.offsetCounts);
    }
    using K = MotionSpec::Kind;
    int want = -1;
    double homeTheta = 0; // where the user holds it when not glancing, carrying, lying
    double homeLean = 40;
    // Adds a step only when the orientation changes, so turning to 90 while 90 is already wanted
    // leaves no second step. Callers pass the start of the motion: the wish changes before the
    // tablet has arrived.
    auto wish = [&](double t, int orientation) {
        if (orientation != want) {
            want = orientation;
            wanted_.push_back({static_cast<std::uint64_t>(t), want});
        }
    };
    auto holder = [&](double t, Holder h) { holders_.push_back({t, 0, h}); };
    std::uint64_t ordinal = 0;
    for (const Event& e : events) {
        if (e.kind != Event::Kind::Motion) {
            continue;
        }
        const MotionSpec& m = e.motion;
        double t = static_cast<double>(e.atMs);
        double d = static_cast<double>(m.durationMs);
        // By the motion's place among the motions: a comment or another event added leaves
        // every ride and carry as it was.
        Random r(Mix(seed ^ Mix(++ordinal)));
        switch (m.kind) {
        case K::Hands:
            homeTheta = m.orientation;
            homeLean = m.lean;
            // With no duration both keys share one time, so the pose jumps, and from t on the
            // later key counts.
            AddKeys(t, 0, homeTheta, homeLean);
            holder(t, Holder::Hands);
            wish(t, m.orientation);
            break;
        case K::Turn:
            homeTheta = m.orientation;
            homeLean = m.lean >= 0 ? m.lean : homeLean;
            AddKeys(t, turnMs != 0 ? static_cast<double>(turnMs) : d, homeTheta, homeLean);
            wish(t, m.orientation);
            break;
        case K::Glance: {
            // The glance as written tilts over in kGlanceRampMs (short ones faster, in a third
            // of their time), holds, and comes back as fast. Another ramp changes only how fast
            // it tilts, over and back: the time it stays fully over is the written one's.
            const double written = static_cast<double>(kGlanceRampMs);
            // If kGlanceRampMs and glanceRampMs were both 300, a glance of 600 would take 200 to
            // tilt, hold for 200 and take 200 back. The hold is at least a third of the written
            // length.
            double held = d - 2 * std::min(written, d / 3);
            double ramp = static_cast<double>(glanceRampMs) * std::min(1.0, d / (3 * written));
            AddKeys(t, ramp, m.orientation, homeLean);
            // A glance changes neither the home pose nor the wish, so the way back leads to where
            // the tablet was held before.
            AddKeys(t + ramp + held, ramp, homeTheta, homeLean);
            labels_.glances.push_back(
                {e.atMs, e.atMs + static_cast<std::uint64_t>(std::lround(2 * ramp + held)),
                 static_cast<std::uint64_t>(std::lround(held))});
            // Its sway from the glance's own draw, whatever its amplitude, so that a sway of
            // 0 leaves every other reading as it is.
            Sway w{t, t + 2 * ramp + held, std::max(ramp, 1.0), {}, {}};
            for (int i = 0; i < 2; ++i) {
                w.hz[i] = r.Between(0.5, 2.0);
                w.phase[i] = r.Between(0, kTwoPi);
            }
            sways_.push_back(w);
            break;
        }
        case K::Walk:
        case K::Carry:
        case K::Ride: {
            Overlay o;
            o.from = t;
            o.to = t + d;
            o.what = m.kind == K::Walk    ? Overlay::What::Walk
                     : m.kind == K::Carry ? Overlay::What::Carry
                     : m.train            ? Overlay::What::Train
                                          : Overlay::What::Bus;
            // Drawn for rides as well, although their sums use only the phase: skipping the draw
            // would shift every later number of that ride's stream.
            o.stepHz = r.Between(1.7, 2.1);
            o.phase = r.Between(0, kTwoPi);
            if (m.kind == K::Ride) {
                bool train = m.train;
                // bumps, curves, braking and pulling away: each a stream of its own
                struct Stream {
                    // Mean gap in ms, peak in g, length in ms. The first bus row is thus a bump of
                    // 0.2 to 0.5 g, on average 12 s after the previous one ended.
                    double mean, lo, hi, durLo, durHi;
                    int axis; // 0 forward, 1 right, 2 down
                    bool bump;
                };
                const Stream bus[] = {{12000, 0.2, 0.5, 500, 500, 2, true},
                                      {45000, 0.08, 0.22, 4000, 10000, 1, false},
                                      {40000, 0.08, 0.15, 2000, 5000, 0, false}};
                const Stream rail[] = {{30000, 0.08, 0.2, 500, 500, 2, true},
                                       {90000, 0.03, 0.08, 15000, 40000, 1, false},
                                       {120000, 0.04, 0.08, 10000, 20000, 0, false}};
                for (const Stream& s : train ? rail : bus) {
                    for (double at = t + r.Exponential(s.mean); at < o.to;
                         at += r.Exponential(s.mean)) {
                        Shake k;
                        k.from = at;
                        k.to = std::min(o.to, at + r.Between(s.durLo, s.durHi));
                        // A bump keeps its sign because its wave swings both ways by itself; a
                        // curve or a braking goes either way with equal chance.
                        double a = r.Between(s.lo, s.hi) * (s.bump || r.Next() < 0.5 ? 1 : -1);
                        (s.axis == 0 ? k.forward : s.axis == 1 ? k.right : k.down) = a;
                        k.bump = s.bump;
                        o.shakes.push_back(k);
                        // The loop adds the next gap to this end, so shakes of one stream do not
                        // overlap. Those of different streams may, and then add up.
                        at = k.to;
                    }
                }
            }
            overlays_.push_back(std::move(o));
            if (m.kind == K::Carry) {
                // On its long edge against the body, either way up.
                double side = r.Next() < 0.5 ? 0 : 180;
                AddKeys(t, 800, side, 3);
                // The way back ends at t + d, the moment the hands take over again.
                AddKeys(t + d - 800, 800, homeTheta, homeLean);
                // While the arm holds it, ReadingAt adds no tremor; the swing comes from the
                // overlay.
                holder(t, Holder::Arm);
                holder(t + d, Holder::Hands);
            }
            break;
        }
        case K::PutDown:
            AddKeys(t, d, homeTheta, r.Between(88, 90));
            // The hands keep hold until the tablet is down, so the tremor lasts through the
            // movement and stops at t + d.
            holder(t + d, Holder::Table);
            break;
        case K::PickUp:
            homeTheta = m.orientation;
            homeLean = m.lean;
            AddKeys(t, d, homeTheta, homeLean);
            holder(t, Holder::Hands);
            wish(t, m.orientation);
            break;
        case K::LieOnSide: {
            // Lying on the left side, the picture's left edge follows the reader's left ear
            // down: gravity turns by a quarter, the wish stays.
            double lying = homeTheta + (m.left ? 90 : -90);
            // At least a third of the time is spent lying: 6000 ms splits into 2000 over, 2000
            // lying and 2000 back, while longer spells use 2500 for each way.
            double ramp = std::min(2500.0, d / 3);
            AddKeys(t, ramp, lying, 20);
            AddKeys(t + d - ramp, ramp, homeTheta, homeLean);
            // The span starts with the tilt, not when it is complete. Lying for 10 s from 5000
            // gives 5000 to 18000, with 3000 ms of grace at the end.
            labels_.ambiguous.push_back({e.atMs, e.atMs + m.durationMs + kAmbiguousAfterMs});
            break;
        }
        }
    }
    // Carrying and putting down enter a later holder in advance, so a motion starting before then
    // is appended out of order. The stable sort keeps entries of equal time in script order, and
    // HolderAt lets the last one win.
    std::stable_sort(holders_.begin(), holders_.end(),
                     [](const Span& a, const Span& b) { return a.from < b.from; });
    labels_.wanted = wanted_;
}

// Recorded readings must be sorted by time, as ReadingAt searches them by halving. Members are
// initialised in the order of their declaration, so wanted_ has to be declared before labels_,
// whose initialiser moves the labels away.
MotionModel::MotionModel(std::vector<TimedReading> recorded, ScoreLabels labels)
    : seed_(0), wanted_(labels.wanted), labels_(std::move(labels)), recorded_(std::move(recorded)) {
}

void MotionModel::AddKeys(double t, double duration, double theta, double lean) {
    double curTheta = 0;
    double curLean = 90;
    // The current pose must be read before the loop drops the later keys, since it may lie on the
    // way to one of them.
    Attitude(t, curTheta, curLean);
    while (!keys_.empty() && keys_.back().t >= t) {
        keys_.pop_back(); // a new motion takes over from where the tablet is now
    }
    keys_.push_back({t, curTheta, curLean});
    // Goes the short way round: from 270 to 0 the difference wraps to 90 and the key is stored as
    // 360. Stored angles may therefore leave 0 to 359, which the sines do not mind. A half turn
    // always goes in the positive direction.
    keys_.push_back({t + duration, curTheta + Wrap(theta - curTheta), lean});
}

void MotionModel::Attitude(double t, double& theta, double& lean) const {
    if (keys_.empty()) {
        theta = 0;
        lean = 90; // on the table until first picked up
        return;
    }
    auto after = std::upper_bound(keys_.begin(), keys_.end(), t,
                                  [](double v, const Key& k) { return v < k.t; });
    // Before the first key its pose holds. AddKeys stores the pose at its start first, so for the
    // first motion that is the table pose.
    if (after == keys_.begin()) {
        theta = after->theta;
        lean = after->lean;
        return;
    }
    const Key& a = *(after - 1);
    // After the last key the pose stays put; the second test keeps a zero span out of the division
    // below.
    if (after == keys_.end() || after->t <= a.t) {
        theta = a.theta;
        lean = a.lean;
        return;
    }
    // A turn from 0 to 90 in 800 ms stands at about 13 degrees after 200 ms, not at 22.5, because
    // of the gentle start.
    double s = Smooth((t - a.t) / (after->t - a.t));
    theta = a.theta + (after->theta - a.theta) * s;
    lean = a.lean + (after->lean - a.lean) * s;
}

// Each entry counts from its own time until the next one begins; before the first the tablet is on
// the table.
MotionModel::Holder MotionModel::HolderAt(double t) const {
    Holder h = Holder::Table;
    for (const Span& s : holders_) { // few entries; in time order
        if (s.from > t) {
            break;
        }
        h = s.holder;
    }
    return h;
}

// Glances and lying down add no steps, so during them this still gives the earlier wish.
int MotionModel::WantedAt(std::uint64_t ms) const {
    int w = -1;
    for (const Step& s : wanted_) {
        if (s.t > ms) {
            break;
        }
        w = s.value;
    }
    return w;
}

Reading MotionModel::ReadingAt(std::uint64_t ms) const {
    if (!recorded_.empty()) {
        auto after =
            std::upper_bound(recorded_.begin(), recorded_.end(), ms,
                             [](std::uint64_t t, const TimedReading& r) { return t < r.t; });
        // Holds the latest reading until the next: with readings at 100 and 200, 150 gives the one
        // from 100. A time before the first gets the first.
        return (after == recorded_.begin() ? after : after - 1)->reading;
    }
    double t = static_cast<double>(ms);
    double s = t / 1000; // seconds, for the oscillations
    double theta = 0;
    double lean = 90;
    Attitude(t, theta, lean);
    const double* p = tremorPhase_;
    Holder holder = HolderAt(t);
    // Slow drift, a faster wobble and a fine shake, in degrees. With tremor_ at 1 they reach at
    // most 2.05 in theta and 3.1 in lean; the unequal frequencies keep the pattern from repeating
    // soon.
    if (holder == Holder::Hands) {
        theta += tremor_ *
                 (1.2 * std::sin(kTwoPi * 0.23 * s + p[0]) +
                  0.6 * std::sin(kTwoPi * 0.9 * s + p[1]) + 0.25 * std::sin(kTwoPi * 7 * s + p[2]));
        lean += tremor_ *
                (2.0 * std::sin(kTwoPi * 0.17 * s + p[3]) +
                 0.8 * std::sin(kTwoPi * 1.3 * s + p[4]) + 0.3 * std::sin(kTwoPi * 6 * s + p[5]));
        // Glances come in time order and do not overlap: only the last begun can sway.
        auto next = std::upper_bound(sways_.begin(), sways_.end(), t,
                                     [](double v, const Sway& w) { return v < w.from; });
        if (swayDeg_ != 0 && next != sways_.begin() && t < (next - 1)->to) {
            const Sway& w = *(next - 1);
            // Rises over the tilt and falls over the return, so the sway begins and ends at 0
            // without a jump. With a ramp of 200 in a glance of 600, the fade is 0.5 after 100 ms.
            // The constructor keeps rampMs at 1 or more, which makes the division valid.
            double fade = Smooth(std::min(1.0, (t - w.from) / w.rampMs)) *
                          Smooth(std::min(1.0, (w.to - t) / w.rampMs));
            double u = (t - w.from) / 1000;
            theta += swayDeg_ * fade * std::sin(kTwoPi * w.hz[0] * u + w.phase[0]);
            lean += swayDeg_ * fade * std::sin(kTwoPi * w.hz[1] * u + w.phase[1]);
        }
    }
    // The motion's own acceleration, in g: forward, to the user's right, downwards.
    double fwd = 0;
    double right = 0;
    double down = 0;
    for (const Overlay& o : overlays_) {
        // The end is excluded, so of two overlays back to back only one counts at the seam.
        // Overlapping ones add up.
        if (t < o.from || t >= o.to) {
            continue;
        }
        double f = o.stepHz;
        double ph = o.phase;
        switch (o.what) {
        case Overlay::What::Walk:
            down -= 0.14 * std::sin(kTwoPi * f * s + ph) + 0.04 * std::sin(2 * kTwoPi * f * s + ph);
            // Half the step frequency, since a swing to the right and back takes two steps: at 2
            // steps a second the body bobs at 2 Hz and sways at 1 Hz.
            right += 0.05 * std::sin(kPi * f * s + ph);
            fwd += 0.04 * std::sin(kTwoPi * f * s + ph + 1.3);
            theta += 2.5 * std::sin(kPi * f * s + ph);
            lean += 3 * std::sin(kTwoPi * f * s + ph + 0.5);
            break;
        case Overlay::What::Carry:
            down -= 0.2 * std::sin(kTwoPi * f * s + ph);
            fwd += 0.3 * std::sin(kPi * f * s + ph);
            right += 0.05 * std::sin(kTwoPi * f * s);
            theta += 5 * std::sin(kPi * f * s + ph);
            lean += 6 * std::sin(kPi * f * s + ph + 0.7);
            break;
        case Overlay::What::Bus:
        case Overlay::What::Train: {
            // Scales only the steady vibration; the shakes below already have sizes of their own
            // for bus and train.
            double v = o.what == Overlay::What::Bus ? 1 : 0.5;
            down += v * (0.035 * std::sin(kTwoPi * 11.3 * s + ph) +
                         0.025 * std::sin(kTwoPi * 14.7 * s + 1));
            right += v * 0.02 * std::sin(kTwoPi * 9.1 * s + 2);
            fwd += v * 0.015 * std::sin(kTwoPi * 12.9 * s + 0.4);
            for (const Shake& k : o.shakes) {
                if (t < k.from || t >= k.to) {
                    continue;
                }
                double u = (t - k.from) / 1000;
                // A bump is a 5 Hz wave dying away within its 500 ms, about 0.61 of its size at 50
                // ms and back at 0 at the end. Other shakes swell to full size halfway and fade to
                // 0.
                double w = k.bump ? std::exp(-u / 0.1) * std::sin(kTwoPi * 5 * u)
                                  : std::sin(kPi * (t - k.from) / (k.to - k.from));
                fwd += k.forward * w;
                right += k.right * w;
                down += k.down * w;
                if (k.bump) {
                    // A jolt also tips the tablet in the hand: 0.5 g at a wave of 0.6 adds 6
                    // degrees of lean and 3 of theta.
                    lean += 20 * k.down * w;
                    theta += 10 * k.down * w;
                }
            }
            break;
        }
        }
    }
    // Tremor and overlays can push the lean past flat, where the cosine would change sign and turn
    // the screen's "down" around.
    lean = std::clamp(lean, -90.0, 90.0);
    double th = theta * kPi / 180;
    double b = lean * kPi / 180;
    // The sensor's axes in the world (forward, right, down): see docs/detection.md.
    double dF = -std::sin(b);
    double dD = std::cos(b); // the screen's own "down" leaning back
    // The rows are unit vectors at right angles, so a tablet at rest feels 1 g in every pose.
    // Upright at theta 0, X points down, Y right and Z forward; at theta 90, X points right and Y
    // up.
    double axes[3][3] = {
        {std::cos(th) * dF, std::sin(th), std::cos(th) * dD},   // X, to the bottom edge
        {-std::sin(th) * dF, std::cos(th), -std::sin(th) * dD}, // Y, to the right edge
        {std::cos(b), 0, std::sin(b)},                          // Z, out of the back
    };
    // What an accelerometer feels: gravity less the acceleration.
    double felt[3] = {-fwd, -right, 1 - down};
    int counts[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        // The share of the felt force along this axis. At rest and flat, X and Y get 0 and Z the
        // whole 1 g.
        double g = axes[axis][0] * felt[0] + axes[axis][1] * felt[1] + axes[axis][2] * felt[2];
        // The offset is in counts and is added after the gain, so it does not scale with the
        // force. The noise is hashed from seed, time and axis, so asking again gives the same
        // reading.
        double c = g * kCountsPerG * gain_[axis] + offset_[axis] +
                   noiseScale_ * kNoiseCounts * Gaussian(seed_, ms, axis);
        counts[axis] = static_cast<int>(std::lround(c));
    }
    // Counts beyond the range stick at its end instead of wrapping: 140 on X reads 127. Each axis
    // spans 256 values, with Z's range shifted up by 94.
    return {std::clamp(counts[0], -128, 127), std::clamp(counts[1], -128, 127),
            std::clamp(counts[2], -34, 221)};
}

} // namespace vt
