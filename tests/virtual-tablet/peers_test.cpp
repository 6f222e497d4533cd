// The two reference algorithms of the detection score, each against its published behaviour:
// the phone listener's filter, tilt limits, dead zone and hold-backs, and the sensor proxy's
// 35 degree rule.
#include "peers/phone_listener.h"
#include "peers/sensor_proxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using vt::peers::PhoneListener;
using vt::peers::ProxyOrientation;
using vt::peers::SensorProxyOrientation;

constexpr double kG = 9.80665;
constexpr double kRad = std::numbers::pi / 180;

// At rest: orientation angle `angle` (0 upright, 90 turned a quarter, left edge down), the
// screen `tilt` degrees out of the vertical, face up; `g` the magnitude.
PhoneListener::Sample At(double angle, double tilt, double g = kG) {
    double plane = g * std::cos(tilt * kRad);
    return {plane * std::sin(angle * kRad), plane * std::cos(angle * kRad),
            g * std::sin(tilt * kRad)};
}

// Feeds the same sample every 20 ms for `ms`, telling the listener after each the display's
// rotation, as the window manager does; the last proposal.
int Hold(PhoneListener& l, std::uint64_t& t, const PhoneListener::Sample& s, std::uint64_t ms,
         int display = 0) {
    int proposed = -1;
    for (std::uint64_t end = t + ms; t < end; t += 20) {
        proposed = l.Feed(t, s);
        l.SetCurrentRotation(display);
    }
    return proposed;
}

TEST(PhoneListenerReference, ProposesOnlyWithinTiltLimitsAndOutsideTheDeadZone) {
    struct Case {
        const char* name;
        double angle, tilt;
        int proposed; // with the display at 0
    };
    const Case cases[] = {
        {"upright", 0, 30, 0},
        {"upright at its tilt limit", 0, 70, 0},
        {"upright beyond it", 0, 72, -1},
        {"sideways at its limit", 90, 65, 1},
        {"sideways beyond it", 90, 67, -1},
        {"upside down at its limit", 180, 60, 2},
        {"upside down beyond it", 180, 62, -1},
        {"leaning forward past -25", 0, -27, -1},
        {"in the dead zone towards 90", 62, 20, -1},
        {"past the dead zone", 70, 20, 1},
        {"in the dead zone towards 270", 298, 20, -1},
        {"past it towards 270", 290, 20, 3},
        {"upright, tipped 20 degrees", 20, 20, 0},
        {"upright, tipped 25 degrees: no longer sure", 25, 20, -1},
    };
    for (const Case& c : cases) {
        PhoneListener l(0);
        std::uint64_t t = 0;
        EXPECT_EQ(Hold(l, t, At(c.angle, c.tilt), 2000), c.proposed) << c.name;
    }
}

TEST(PhoneListenerReference, ATurnSettlesThroughTheFilter) {
    PhoneListener l(0);
    std::uint64_t t = 0;
    ASSERT_EQ(Hold(l, t, At(0, 30), 1000), 0);
    // Turned at once to a quarter: the 200 ms filter needs some samples to swing the angle
    // past the dead zone, then the prediction settles for 40 ms.
    std::uint64_t turned = t;
    int proposed = 0;
    while (proposed != 1 && t < turned + 2000) {
        proposed = l.Feed(t, At(90, 30));
        t += 20;
    }
    EXPECT_EQ(proposed, 1);
    EXPECT_GE(t - turned, 100u);
    EXPECT_LE(t - turned, 400u);
}

TEST(PhoneListenerReference, FlatAccelerationAndSwingHoldAProposalBack) {
    auto delay = [](const PhoneListener::Sample& before, std::uint64_t beforeMs) {
        PhoneListener l(0);
        std::uint64_t t = 0;
        Hold(l, t, before, beforeMs);
        l.SetCurrentRotation(-1); // no dead zone: only the hold-backs count
        std::uint64_t start = t;
        while (l.Feed(t, At(90, 30)) != 1 && t < start + 3000) {
            t += 20;
        }
        return t - start;
    };
    std::uint64_t plain = delay(At(0, 30), 1500);
    std::uint64_t flat = delay(At(0, 85), 1500);           // tilt above 75 for a second
    std::uint64_t shaken = delay(At(0, 30, kG + 6), 1500); // magnitude beyond g + 4
    std::uint64_t swung = delay(At(0, -15), 1500);         // the tilt rises 45 degrees at the turn
    EXPECT_LE(plain, 300u);
    EXPECT_GE(flat, 500u);
    EXPECT_GE(shaken, 500u);
    EXPECT_GE(swung, 300u);
}

TEST(PhoneListenerReference, AGapOrAZeroSampleStartsTheFilterAfresh) {
    PhoneListener l(0);
    std::uint64_t t = 0;
    ASSERT_EQ(Hold(l, t, At(0, 30), 1000), 0);
    EXPECT_EQ(l.Feed(t + 1100, At(90, 30)), -1); // more than 1 s later: reset, no proposal
    // The reset took the filtered value from that sample: the quarter turn is proposed once
    // it has settled for 40 ms.
    EXPECT_EQ(l.Feed(t + 1120, At(90, 30)), -1);
    EXPECT_EQ(l.Feed(t + 1160, At(90, 30)), 1);
    PhoneListener z(0);
    t = 0;
    Hold(z, t, At(0, 30), 1000);
    EXPECT_EQ(z.Feed(t, {0, 0, 0}), -1);
}

TEST(SensorProxyReference, ThirtyFiveDegreesDecideAndTheLastOrientationStays) {
    auto tilted = [](double degrees, bool portraitAxis, ProxyOrientation before) {
        double along = -std::sin(degrees * kRad); // gravity along the axis, pointing down
        double rest = std::cos(degrees * kRad);
        return portraitAxis ? SensorProxyOrientation(before, -along, 0, -rest)
                            : SensorProxyOrientation(before, 0, along, -rest);
    };
    using O = ProxyOrientation;
    struct Case {
        const char* name;
        O got, want;
    };
    const Case cases[] = {
        {"upright", SensorProxyOrientation(O::Undefined, 0, -kG, 0), O::Normal},
        {"upside down", SensorProxyOrientation(O::Normal, 0, kG, 0), O::BottomUp},
        {"right edge down", SensorProxyOrientation(O::Normal, kG, 0, 0), O::LeftUp},
        {"left edge down", SensorProxyOrientation(O::Normal, -kG, 0, 0), O::RightUp},
        {"36 degrees up: normal", tilted(36, false, O::LeftUp), O::Normal},
        {"34 degrees: kept", tilted(34, false, O::LeftUp), O::LeftUp},
        {"36 degrees on the side axis", tilted(36, true, O::Normal), O::LeftUp},
        {"flat: kept", SensorProxyOrientation(O::RightUp, 0, 0, -kG), O::RightUp},
        {"a corner down: kept", SensorProxyOrientation(O::Normal, 0.7 * kG, 0.7 * kG, 0),
         O::Normal},
        {"nothing yet, flat", SensorProxyOrientation(O::Undefined, 0, 0, -kG), O::Undefined},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

} // namespace
