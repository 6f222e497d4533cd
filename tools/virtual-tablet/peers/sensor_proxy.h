// A reference for the score, not part of Orientix: the orientation rule of a desktop sensor
// proxy, reimplemented from its published behaviour. Polled every 700 ms. Each axis's angle out
// of the plane of the other two is atan2(axis, |other two|); beyond 35 degrees the axis decides
// (the left-right axis before the up-down one); when both are beyond 35, or neither, the last
// orientation is kept: a tablet held flat or at a corner never turns.
#pragma once

namespace vt::peers {

// The orientation as the proxy names it.
enum class ProxyOrientation { Undefined, Normal, BottomUp, LeftUp, RightUp };

// Readings along the proxy's axes (any unit): x to the right edge, y to the top edge, z out of
// the screen. `previous` is what it reported last.
ProxyOrientation SensorProxyOrientation(ProxyOrientation previous, double x, double y, double z);

inline constexpr int kSensorProxyPollMs = 700;

} // namespace vt::peers
