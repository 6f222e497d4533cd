/*
 * Turns accelerometer samples into a proposed rotation, with memory between samples. Feed smooths
 * the sample, derives tilt and in-plane angle from it and stamps the latest moments of flatness,
 * swinging and acceleration. The acceptance tests then set or clear a predicted rotation, which
 * replaces the proposal once PredictedAcceptable finds it settled and those stamps old enough.
 * Samples have to come in time order, as a step back resets the state. The caller reports a turned
 * display through SetCurrentRotation, from which OrientationAcceptable measures its dead zone.
 */
#include "peers/phone_listener.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vt::peers {

namespace {

constexpr double kGravity = 9.80665;
constexpr double kFilterTimeConstantMs = 200;
constexpr std::uint64_t kMaxFilterGapMs = 1000;
constexpr double kNearZeroMagnitude = 1;
constexpr double kAccelerationTolerance = 4;
constexpr int kFlatAngle = 75;
constexpr std::int64_t kFlatTimeMs = 1000;
constexpr int kSwingAwayAngleDelta = 20;
constexpr std::int64_t kSwingTimeMs = 300;
constexpr int kAdjacentGap = 45;
constexpr std::int64_t kSettleTimeMs = 40;
constexpr std::int64_t kAfterFlatMs = 500;
constexpr std::int64_t kAfterSwingMs = 300;
constexpr std::int64_t kAfterAccelerationMs = 500;
constexpr std::int64_t kTiltHistoryMs = 2000;
// Per rotation 0, 90, 180, 270: the tilts a proposal accepts.
constexpr int kTiltTolerance[4][2] = {{-25, 70}, {-25, 65}, {-25, 60}, {-25, 65}};

constexpr double kDegrees = 180 / std::numbers::pi;

} // namespace

void PhoneListener::Reset() {
    filterStarted_ = false;
    proposed_ = -1;
    flatMs_ = kLongAgo;
    swingMs_ = kLongAgo;
    accelerationMs_ = kLongAgo;
    ClearPrediction();
    tilts_.clear();
    current_ = -1; // until the display is turned again
}

void PhoneListener::ClearPrediction() {
    predicted_ = -1;
    predictedSince_ = 0;
}

bool PhoneListener::TiltAcceptable(int rotation, int tilt) const {
    return tilt >= kTiltTolerance[rotation][0] && tilt <= kTiltTolerance[rotation][1];
}

// The limits also bind the current rotation itself. With current 0, rotation 1 needs an angle of
// at least 90 - 45 + 22 = 67, and rotation 0 is refused above 23, so 24 to 66 accepts neither.
// Rotation 0 needs its own branches because its range wraps at 360: its lower limit of -23 is
// compared as 337.
bool PhoneListener::OrientationAcceptable(int rotation, int angle) const {
    if (current_ < 0) {
        return true; // no current rotation, no dead zone
    }
    // The same rotation or its counter-clockwise neighbour: a lower bound.
    if (rotation == current_ || rotation == (current_ + 1) % 4) {
        int lower = rotation * 90 - 45 + kAdjacentGap / 2;
        if (rotation == 0) {
            if (angle >= 315 && angle < lower + 360) {
                return false;
            }
        } else if (angle < lower) {
            return false;
        }
    }
    // The same rotation or its clockwise neighbour: an upper bound.
    if (rotation == current_ || rotation == (current_ + 3) % 4) {
        int upper = rotation * 90 + 45 - kAdjacentGap / 2;
        if (rotation == 0) {
            if (angle <= 45 && angle > upper) {
                return false;
            }
        } else if (angle > upper) {
            return false;
        }
    }
    return true;
}

// The arithmetic is signed because the stamps start far below zero, which an unsigned comparison
// would turn into huge times.
bool PhoneListener::PredictedAcceptable(std::uint64_t ms) const {
    auto now = static_cast<std::int64_t>(ms);
    return now >= static_cast<std::int64_t>(predictedSince_) + kSettleTimeMs &&
           now >= flatMs_ + kAfterFlatMs && now >= swingMs_ + kAfterSwingMs &&
           now >= accelerationMs_ + kAfterAccelerationMs;
}

// Walks from the newest tilt back and succeeds on reaching an entry at least kFlatTimeMs old
// without meeting a lower tilt. A history shorter than that is never flat.
bool PhoneListener::IsFlat(std::uint64_t ms) const {
    for (auto it = tilts_.rbegin(); it != tilts_.rend(); ++it) {
        if (it->tilt < kFlatAngle) {
            return false;
        }
        if (static_cast<std::int64_t>(it->ms) + kFlatTimeMs <= static_cast<std::int64_t>(ms)) {
            return true;
        }
    }
    return false;
}

// A rise alone counts: 30 to 50 degrees within the window is a swing, 50 to 30 is not.
bool PhoneListener::IsSwinging(std::uint64_t ms, int tilt) const {
    for (auto it = tilts_.rbegin(); it != tilts_.rend(); ++it) {
        if (static_cast<std::int64_t>(it->ms) + kSwingTimeMs < static_cast<std::int64_t>(ms)) {
            break;
        }
        if (it->tilt + kSwingAwayAngleDelta <= tilt) {
            return true;
        }
    }
    return false;
}

int PhoneListener::Feed(std::uint64_t ms, const Sample& in) {
    double x = in.x;
    double y = in.y;
    double z = in.z;
    bool skip = false;
    // After a reset the raw sample is stored as the filter's starting point and not evaluated, so
    // this call returns -1.
    if (!filterStarted_ || ms < lastMs_ || ms > lastMs_ + kMaxFilterGapMs ||
        (x == 0 && y == 0 && z == 0)) {
        Reset();
        skip = true;
    } else {
        double dt = static_cast<double>(ms - lastMs_);
        // The weight grows with the gap, which keeps the smoothing independent of the sample rate:
        // 50 ms gives 50 / 250 = 0.2, and 200 ms gives 0.5.
        double alpha = dt / (kFilterTimeConstantMs + dt);
        x = fx_ + alpha * (x - fx_);
        y = fy_ + alpha * (y - fy_);
        z = fz_ + alpha * (z - fz_);
    }
    filterStarted_ = true;
    lastMs_ = ms;
    fx_ = x;
    fy_ = y;
    fz_ = z;

    if (!skip) {
        auto now = static_cast<std::int64_t>(ms);
        double magnitude = std::sqrt(x * x + y * y + z * z);
        // This also keeps the division by magnitude below away from zero.
        if (magnitude < kNearZeroMagnitude) {
            ClearPrediction();
        } else {
            if (magnitude < kGravity - kAccelerationTolerance ||
                magnitude > kGravity + kAccelerationTolerance) {
                accelerationMs_ = now;
            }
            int tilt = static_cast<int>(std::lround(std::asin(z / magnitude) * kDegrees));
            // Both tests run before the new tilt is stored, so IsFlat judges the earlier samples
            // and IsSwinging compares the new tilt with them.
            if (IsFlat(ms)) {
                flatMs_ = now;
            }
            if (IsSwinging(ms, tilt)) {
                swingMs_ = now;
            }
            tilts_.push_back({ms, tilt});
            while (tilts_.size() > 1 &&
                   static_cast<std::int64_t>(tilts_.front().ms) + kTiltHistoryMs < now) {
                tilts_.pop_front();
            }
            // Gravity along +y gives 0 and along +x gives 90; along -x the result is -90, which
            // becomes 270.
            int angle = static_cast<int>(std::lround(-std::atan2(-x, y) * kDegrees));
            if (angle < 0) {
                angle += 360;
            }
            int nearest = (angle + 45) / 90;
            if (nearest == 4) {
                nearest = 0;
            }
            // The settling time starts when the nearest rotation changes. A single refused sample
            // clears the prediction, so settling begins anew.
            if (TiltAcceptable(nearest, tilt) && OrientationAcceptable(nearest, angle)) {
                if (predicted_ != nearest) {
                    predicted_ = nearest;
                    predictedSince_ = ms;
                }
            } else {
                ClearPrediction();
            }
        }
    }
    // A lost prediction withdraws the proposal at once, while a new one still settling leaves the
    // old proposal standing.
    if (predicted_ < 0 || PredictedAcceptable(ms)) {
        proposed_ = predicted_;
    }
    return proposed_;
}

} // namespace vt::peers
