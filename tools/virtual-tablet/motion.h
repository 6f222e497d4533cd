// Motion: the tablet in a user's hands, on a table, under an arm, on a bus, as the shock sensor
// feels it, continuously in time, and the orientation the user wants to see all along.
//
// The model (docs/detection.md tells it in full): the tablet's attitude is its in-plane angle
// (0 landscape, 90 left edge down, ...) and how far it leans back (0 upright, 90 flat, face up),
// moved smoothly between the attitudes the motion events name, plus the hands' tremor and the
// wobble of walking or riding. The sensor reads gravity minus the motion's own acceleration
// (walking's bob and sway, a bus's vibration, bumps, curves and braking), projected on its axes,
// then its own scale (64 counts to 1 g with a small gain and offset error per axis), noise and
// rounding. Every reading is a pure function of the time and the seed, so that Orientix and the
// reference algorithms, sampling at their own moments, feel the same motion.
#pragma once

#include "attitude.h"
#include "labels.h"
#include "timeline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct Event;

struct MotionSpec {
    enum class Kind {
        Hands,     // hands ORIENT [lean DEG]: held at rest from now, wanted ORIENT
        Turn,      // turn ORIENT in DUR [lean DEG]: a deliberate turn, wanted ORIENT from its start
        Glance,    // glance ORIENT for DUR: tilted to ORIENT and back, the wish unchanged
        Walk,      // walk for DUR: walking with the tablet in the hands
        Ride,      // ride bus|train for DUR
        PutDown,   // put-down in DUR: laid on a table, face up
        PickUp,    // pick-up ORIENT in DUR [lean DEG]: taken up again, wanted ORIENT
        Carry,     // carry for DUR: under the arm while walking, the wish unchanged
        LieOnSide, // lie-on-side left|right for DUR: the user lies down to read and sits up
    };
    Kind kind = Kind::Hands;
    int orientation = 0;
    double lean = 40;
    std::uint64_t durationMs = 0;
    bool train = false; // ride: a train, else a bus
    bool left = true;   // lie-on-side
};

// Whether the word starts a motion event, and its parse: the words after the time. An error is
// the message for the scenario's line.
bool IsMotionWord(std::string_view lowerWord);
std::optional<std::string> ParseMotion(const std::vector<std::string_view>& words,
                                       MotionSpec& spec);
extern const char* const kMotionEvents;

// How long a glance takes to tilt over to its side, and back (at most a third of the glance).
inline constexpr std::uint64_t kGlanceRampMs = 350;
// How far a glance sways while it is over, in degrees either way (in the plane and in the lean):
// a posture on its way back is held by an unbraced, twisted wrist and does not settle as a
// deliberate turn's does. 0: a glance held as still as a turn.
inline constexpr double kGlanceSwayDeg = 3;

// What varies from one owner's hands and one sensor to the next, beyond the events themselves:
// a generated session draws it from its seed and writes it as the scenario's motion-style line.
struct MotionStyle {
    double tremor = 1;       // the hands' drift and tremor, a multiple of the model's own
    double gainError = 0.02; // each axis's gain error, at most (a fraction)
    double offsetCounts = 1; // each axis's offset, at most
};

struct TimedReading {
    std::uint64_t t = 0; // ms
    Reading reading;
};

class MotionModel {
public:
    // The motion events of a scenario, in time order; `seed` drives the tremor, the noise and
    // the random parts of walking and riding. `glanceRampMs`: how fast glances tilt over;
    // `noiseScale`: the sensor's noise as a multiple of the model's own; `turnMs`: how long
    // every deliberate turn takes (0: as written); `glanceSwayDeg`: how far glances sway while
    // over; `style`: the hands' and the sensor's own.
    MotionModel(const std::vector<Event>& events, std::uint64_t seed,
                std::uint64_t glanceRampMs = kGlanceRampMs, double noiseScale = 1,
                std::uint64_t turnMs = 0, double glanceSwayDeg = kGlanceSwayDeg,
                const MotionStyle& style = {});

    // A recording: the readings as a real sensor gave them, each standing until the next, and
    // the labels its owner wrote.
    MotionModel(std::vector<TimedReading> recorded, ScoreLabels labels);

    bool Empty() const { return keys_.empty() && recorded_.empty(); }
    Reading ReadingAt(std::uint64_t ms) const;
    // The orientation the user wants to see, as steps (-1 before the first motion event).
    const std::vector<Step>& Wanted() const { return wanted_; }
    int WantedAt(std::uint64_t ms) const;
    // The wish with the ambiguous spans (lying on the side) and the glances, for the score.
    const ScoreLabels& Labels() const { return labels_; }

    struct Key {
        double t = 0; // ms
        double theta = 0;
        double lean = 40;
    };
    enum class Holder { Hands, Table, Arm };
    struct Span {
        double from = 0;
        double to = 0;
        Holder holder = Holder::Hands;
    };
    struct Shake { // an acceleration pulse of a ride, in g along the world's axes
        double from = 0;
        double to = 0;
        double forward = 0;
        double right = 0;
        double down = 0;
        bool bump = false;
    };
    struct Overlay {
        double from = 0;
        double to = 0;
        enum class What { Walk, Carry, Bus, Train } what = What::Walk;
        double stepHz = 1.9;
        double phase = 0;
        std::vector<Shake> shakes;
    };
    struct Sway { // a glance's own unsteadiness, faded in and out with its tilt
        double from = 0;
        double to = 0;
        double rampMs = 1;
        double hz[2] = {1, 1}; // in the plane, in the lean
        double phase[2] = {0, 0};
    };

private:
    void Attitude(double t, double& theta, double& lean) const;
    Holder HolderAt(double t) const;
    void AddKeys(double t, double duration, double theta, double lean);

    std::uint64_t seed_;
    double noiseScale_ = 1;
    double tremor_ = 1;
    double swayDeg_ = kGlanceSwayDeg;
    std::vector<Key> keys_;
    std::vector<Span> holders_;
    std::vector<Overlay> overlays_;
    std::vector<Sway> sways_;
    std::vector<Step> wanted_;
    ScoreLabels labels_;
    std::vector<TimedReading> recorded_;
    double tremorPhase_[6] = {};
    double gain_[3] = {1, 1, 1};
    double offset_[3] = {0, 0, 0};
};

} // namespace vt
