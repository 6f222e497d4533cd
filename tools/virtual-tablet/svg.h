// The timeline drawn as an SVG picture, on one time axis: the user's events, the sensor's X, Y
// and Z, the gravity direction the program read (in the screen's frame), the display's rotation,
// why the display did not follow (the observer's own decisions), the menus and balloons, and the
// machine: tablet mode, dock, monitors, sleep, console, pause, auto-pause and the antenna gain.
// Stretches too dense to draw apart are summed up, and the user's events are labelled in rows or,
// too many for rows, numbered and listed, so that a minute and a simulated day draw alike.
#pragma once

#include "timeline.h"

#include <string>

namespace vt {

std::string DrawSvg(const Series& series, const std::string& title);

// How wide the drawing takes a text to be, in pixels, at a font size: the drawing places its
// labels by this, so that none touches another. An average character of DejaVu Sans and Verdana
// is narrower than this.
inline constexpr double kCharWidth = 0.62;
double TextWidth(const std::string& text, double fontSize);

// A text as it may stand in an SVG document, in an element or an attribute.
std::string SvgEscape(const std::string& text);

} // namespace vt
