// A reference for the score, not part of Orientix: the orientation listener of a phone
// platform, reimplemented from its published parameters.
//
// Each sample is low-pass filtered (time constant 200 ms; the filter starts afresh when samples
// are more than 1 s apart or all zero). A filtered magnitude below 1 m/s² proposes nothing; one
// outside g ± 4 m/s² marks acceleration. The tilt is the screen's angle out of the vertical
// (asin z / |a|); it is flat while the tilt has stayed above 75 degrees for 1 s, and swinging
// when the tilt rose by 20 degrees within 300 ms. The orientation angle (0 upright, 90 left edge
// down, ...) picks the nearest rotation, which is accepted within its tilt limits (upright
// -25..70, sideways -25..65, upside down -25..60) and outside a 45 degree dead zone towards the
// neighbouring rotations of the current one. A predicted rotation becomes the proposal once it
// has settled for 40 ms and 500 ms have passed since flat or acceleration and 300 ms since a
// swing.
#pragma once

#include <cstdint>
#include <deque>

namespace vt::peers {

class PhoneListener {
public:
    // Readings in m/s² along the platform's axes: x to the right edge, y to the top edge, z out
    // of the screen (at rest face up: z = +g).
    struct Sample {
        double x = 0;
        double y = 0;
        double z = 0;
    };

    explicit PhoneListener(int currentRotation = 0) : current_(currentRotation) {}

    // One sample at `ms`; the proposed rotation (0..3 quarter turns, -1 none) after it.
    int Feed(std::uint64_t ms, const Sample& s);
    // The display turned to the proposal: the dead zone is measured from it.
    void SetCurrentRotation(int rotation) { current_ = rotation; }

    int Proposed() const { return proposed_; }

private:
    bool TiltAcceptable(int rotation, int tilt) const;
    bool OrientationAcceptable(int rotation, int angle) const;
    bool PredictedAcceptable(std::uint64_t ms) const;
    bool IsFlat(std::uint64_t ms) const;
    bool IsSwinging(std::uint64_t ms, int tilt) const;
    void ClearPrediction();
    void Reset();

    struct TiltEntry {
        std::uint64_t ms;
        int tilt;
    };
    int current_;
    int proposed_ = -1;
    int predicted_ = -1;
    std::uint64_t predictedSince_ = 0;
    bool filterStarted_ = false;
    std::uint64_t lastMs_ = 0;
    double fx_ = 0, fy_ = 0, fz_ = 0;
    // Long ago: nothing holds a proposal back at the start.
    static constexpr std::int64_t kLongAgo = -1000000000;
    std::int64_t flatMs_ = kLongAgo;
    std::int64_t swingMs_ = kLongAgo;
    std::int64_t accelerationMs_ = kLongAgo;
    std::deque<TiltEntry> tilts_;
};

} // namespace vt::peers
