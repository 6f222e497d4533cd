// The timeline drawn as an SVG picture, on one time axis: the user's events, the sensor's X, Y
// and Z, the gravity direction the program read, the display's rotation, pause, auto-pause and
// the antenna gain.
#pragma once

#include "timeline.h"

#include <string>

namespace vt {

std::string DrawSvg(const Series& series, const std::string& title);

} // namespace vt
