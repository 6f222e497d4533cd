// The SVG drawing: a well-formed picture with every lane, its steps where the series says, the
// user's labels escaped, the program's reasons where the display did not follow gravity, and a
// picture that stays legible and small for a simulated day.
#include "svg.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

bool Has(const std::string& svg, const std::string& what) {
    return svg.find(what) != std::string::npos;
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
    s.docked = {{0, 0}};
    s.asleep = {{0, 0}};
    s.console = {{0, 1}};
    s.monitors = {{0, 0}, {8000, 1}};
    s.balloon = {{0, 0}, {6000, 1}, {9500, 0}};
    s.menus = {{4000, "Pause Rotation"}};
    s.events = {{1000, "hold roll -60 <portrait>"}, {4000, "menu pause & more"}};
    std::string svg = vt::DrawSvg(s, "A \"title\"");

    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(Count(svg, "<text"), Count(svg, "</text>"));
    for (const char* lane : {"sensor X, Y, Z", "gravity direction", "in the screen&#39;s frame",
                             "display rotation", "why not turned", "docked", "monitors", "asleep",
                             "console", "paused", "auto-pause holds", "antenna gain"}) {
        EXPECT_TRUE(Has(svg, lane) || Has(svg, std::regex_replace(lane, std::regex("&#39;"), "'")))
            << lane;
    }
    EXPECT_FALSE(Has(svg, ">tablet mode<")) << "a slate has no tablet-mode lane";
    EXPECT_TRUE(Has(svg, "hold roll -60 &lt;portrait&gt;"));
    EXPECT_TRUE(Has(svg, "menu pause &amp; more"));
    EXPECT_TRUE(Has(svg, "A &quot;title&quot;"));
    EXPECT_FALSE(Has(svg, "<portrait>"));
    // The pause from 4 s to 6 s: one grey bar a fifth of the axis wide (880 px for 10 s).
    EXPECT_TRUE(Has(svg, "width=\"176.0\" height=\"16.0\" fill=\"#7f7f7f\"")) << svg;
    EXPECT_EQ(Count(svg, "<polyline"), 6) << "X, Y and Z, each broken by the failed read";
    EXPECT_EQ(Count(svg, "class=\"failed\""), 2)
        << "the failed read in the sensor and gravity lanes";
    EXPECT_TRUE(Has(svg, ">extended</text>"));
    // Menus and balloons have their lane: the balloon while it is up, each menu as a mark with
    // the item chosen.
    EXPECT_TRUE(Has(svg, ">menus, balloons</text>"));
    EXPECT_TRUE(Has(svg, "width=\"308.0\" height=\"16.0\" fill=\"#ffbe7d\"")) << "3.5 s of balloon";
    EXPECT_TRUE(Has(svg, ">menu: Pause Rotation</text>"));
    EXPECT_TRUE(Has(svg, ">balloon</text>"));
    EXPECT_TRUE(Has(svg, "The program's trace was off")) << "no ticks were traced";
}

TEST(SvgDrawing, NoDirectionReadsDarkOnItsLightBand) {
    vt::Series s;
    s.endMs = 10000;
    for (std::uint64_t t = 0; t < 10000; t += 500) {
        s.sensor.push_back({t, {0, 0, 64}, true});
    }
    s.gravity = {{0, -1}};
    s.display = {{0, 0}};
    std::string svg = vt::DrawSvg(s, "flat");
    EXPECT_TRUE(Has(svg, "style=\"fill:#222222\">no direction</text>")) << svg;
}

// Reasons come from the observer's ticks, only where gravity pointed elsewhere than the display
// (no direction and failed reads always); a hold that ends in a turn only waited.
TEST(SvgDrawing, TheProgramsReasonWhereTheDisplayDidNotFollow) {
    vt::Series s;
    s.endMs = 20000;
    s.traced = true;
    s.display = {{0, 0}, {6000, 90}};
    s.gravity = {{0, 0}, {4000, 90}, {10000, 270}, {11000, 0}, {13000, 90}};
    using D = vt::Decision;
    auto tick = [&](std::uint64_t t, D d, std::string detail = {}) {
        s.ticks.push_back({t, d, std::move(detail), true});
        s.sensor.push_back({t, {0, 0, 0}, true});
    };
    for (std::uint64_t t = 500; t < 4000; t += 500) {
        tick(t, D::Paused); // gravity 0, display 0: nothing to explain
    }
    tick(4000, D::Holding);
    tick(4500, D::Holding);
    tick(5000, D::Turned);
    for (std::uint64_t t = 5500; t < 10000; t += 500) {
        tick(t, D::Agrees);
    }
    tick(10000, D::Holding); // 270 held too briefly
    tick(10500, D::Holding);
    for (std::uint64_t t = 11000; t < 13000; t += 500) {
        tick(t, D::Profile, "PROFILE_CONVERTIBLE_UNDOCKED_NOTE");
    }
    for (std::uint64_t t = 13000; t < 16000; t += 500) {
        tick(t, D::Agrees);
    }
    for (std::uint64_t t = 16000; t < 20000; t += 500) {
        s.ticks.push_back({t, D::OtherSession, {}}); // nothing reads the sensor meanwhile
    }
    std::string svg = vt::DrawSvg(s, "reasons");
    EXPECT_EQ(Count(svg, ">paused</text>"), 1) << "only the lane's name: paused, but gravity "
                                                  "and display agreed";
    EXPECT_TRUE(Has(svg, ">holding</text>")) << "the hold before the turn";
    EXPECT_TRUE(Has(svg, ">held too briefly</text>"));
    EXPECT_TRUE(Has(svg, ">notebook mode</text>"));
    EXPECT_TRUE(Has(svg, ">another user</text>")) << "the program did not look: its reason shows";
    EXPECT_TRUE(Has(svg, "from its trace"));
}

// A simulated day with an event every few minutes and a turn every minute: labels keep their
// distance and say in full what they stand for, lanes are summed up by columns, and the file
// stays small.
TEST(SvgDrawing, ASimulatedDayStaysLegible) {
    vt::Series s;
    s.endMs = 24ull * 3600 * 1000;
    for (std::uint64_t t = 0; t < s.endMs; t += 500) {
        int turn = static_cast<int>(t / 60000 % 4) * 90;
        s.sensor.push_back({t, {turn == 0 ? 55 : 0, turn == 90 ? -55 : 0, 32}, t % 7919 != 0});
        if (s.gravity.empty() || s.gravity.back().value != turn) {
            s.gravity.push_back({t, turn});
            s.display.push_back({t + 1000, turn});
        }
        s.ticks.push_back({t, vt::Decision::Agrees, {}});
    }
    for (std::uint64_t t = 0; t < s.endMs; t += 170000) {
        s.events.push_back({t, "hold roll -60 and a long comment that goes on"});
    }
    std::string svg = vt::DrawSvg(s, "a day");
    EXPECT_LT(svg.size(), 2u << 20) << "bytes";
    EXPECT_TRUE(Has(svg, ">12:00:00</text>")) << "hours on the axis";
    // Too many groups for rows of labels: each is numbered above the lanes, in its order, and
    // named in full in the list below.
    std::regex label("<text x=\"([0-9.]+)\" y=\"[0-9.]+\" class=\"mark\">([^<]*)<");
    double last = -100;
    int labels = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label);
         it != std::sregex_iterator(); ++it) {
        double x = std::stod((*it)[1]);
        EXPECT_GE(x - last, 16.0) << (*it)[2];
        EXPECT_EQ((*it)[2].str(), std::to_string(labels + 1));
        last = x;
        ++labels;
    }
    EXPECT_GT(labels, 20);
    EXPECT_LT(labels, 60);
    EXPECT_EQ(Count(svg, "hold roll -60 and a long comment that goes on \u00d7"), labels)
        << "each group says what it holds, uncut";
    EXPECT_TRUE(Has(svg, ">1 \u00b7 0:00:00 \u00b7 hold roll -60 and a long comment")) << svg;
}

} // namespace
