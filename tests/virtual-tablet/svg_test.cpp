// The SVG drawing: a well-formed picture with every lane, its steps where the series says, and
// the user's labels escaped.
#include "svg.h"

#include <gtest/gtest.h>

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(SvgDrawing, LanesStepsAndLabels) {
    vt::Series s;
    s.endMs = 10000;
    s.sensor = {{0, {55, 0, 32}, true}, {500, {}, false}, {1000, {0, -55, 32}, true}};
    s.gravity = {{0, 0}, {500, -1}, {1000, 90}};
    s.display = {{0, 0}, {2000, 90}};
    s.paused = {{0, 0}, {4000, 1}, {6000, 0}};
    s.autoPaused = {{0, 0}};
    s.gain = {{0, -1}, {700, 1}};
    s.events = {{1000, "hold roll -60 <portrait>"}, {4000, "menu pause & more"}};
    std::string svg = vt::DrawSvg(s, "A \"title\"");

    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(Count(svg, "<text"), Count(svg, "</text>"));
    for (const char* lane : {"sensor X, Y, Z", "gravity direction", "display rotation", "paused",
                             "auto-pause holds", "antenna gain"}) {
        EXPECT_NE(svg.find(lane), std::string::npos) << lane;
    }
    EXPECT_NE(svg.find("hold roll -60 &lt;portrait&gt;"), std::string::npos);
    EXPECT_NE(svg.find("menu pause &amp; more"), std::string::npos);
    EXPECT_NE(svg.find("A &quot;title&quot;"), std::string::npos);
    EXPECT_EQ(svg.find("<portrait>"), std::string::npos);
    // The pause from 4 s to 6 s: one grey bar a fifth of the axis wide (920 px for 10 s).
    EXPECT_NE(svg.find("width=\"184.0\" height=\"16.0\" fill=\"#7f7f7f\""), std::string::npos)
        << svg;
    EXPECT_EQ(Count(svg, "<polyline"), 6) << "X, Y and Z, each broken by the failed read";
}

} // namespace
