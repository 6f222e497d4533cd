// The drawings of real runs stay readable: no text of the picture lies on another, and none runs
// off it. Each text's box is estimated as the drawing sizes its labels (vt::TextWidth, from the
// font size of its class and its characters), so that a label placed by that estimate and drawn
// apart passes, and two labels drawn over each other fail.
#include "player.h"
#include "program.h"
#include "svg.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

const std::filesystem::path kSource = ORIENTIX_SOURCE_DIR;

struct Box {
    double left, top, right, bottom;
    std::string text;
};

std::string Unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, c] : entities) {
        for (std::size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + 1)) {
            text.replace(at, std::string(entity).size(), c);
        }
    }
    return text;
}

// The font sizes of the drawing's style sheet.
double FontSize(const std::string& attributes) {
    std::smatch m;
    if (!std::regex_search(attributes, m, std::regex("class=\"([a-z]+)\""))) {
        return 12;
    }
    const std::pair<const char*, double> sizes[] = {
        {"lane", 13}, {"small", 10}, {"value", 11}, {"mark", 11}, {"title", 16}};
    for (const auto& [name, size] : sizes) {
        if (m[1] == name) {
            return size;
        }
    }
    ADD_FAILURE() << "a text of an unknown class: " << attributes;
    return 12;
}

std::vector<Box> TextBoxes(const std::string& svg) {
    std::vector<Box> boxes;
    std::regex text("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"([^>]*)>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
         ++it) {
        const std::string attributes = (*it)[3];
        EXPECT_EQ(attributes.find("transform"), std::string::npos) << "turned text: " << (*it)[4];
        double x = std::stod((*it)[1]);
        double y = std::stod((*it)[2]);
        double size = FontSize(attributes);
        std::string content = Unescaped((*it)[4]);
        double w = vt::TextWidth(content, size);
        double left = attributes.find("text-anchor=\"end\"") != std::string::npos      ? x - w
                      : attributes.find("text-anchor=\"middle\"") != std::string::npos ? x - w / 2
                                                                                       : x;
        // From the ascender to the descender, about three quarters of the size above the
        // baseline and a quarter below.
        boxes.push_back({left, y - 0.75 * size, left + w, y + 0.25 * size, content});
    }
    return boxes;
}

// Every pair of texts that overlap, and every text that leaves the picture.
std::vector<std::string> Collisions(const std::string& svg) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(
        svg, m, std::regex("<svg [^>]*width=\"([0-9.]+)\" height=\"([0-9.]+)\"")));
    double width = std::stod(m[1]);
    double height = std::stod(m[2]);
    std::vector<Box> boxes = TextBoxes(svg);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        if (a.left < 0 || a.top < 0 || a.right > width || a.bottom > height) {
            found.push_back("'" + a.text + "' leaves the picture");
        }
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
                found.push_back("'" + a.text + "' and '" + b.text + "'");
            }
        }
    }
    return found;
}

std::string Drawn(const std::filesystem::path& scenario) {
    vt::Scenario s = vt::LoadScenario(scenario);
    vt::PlayOptions options;
    options.dataFolder = kSource / "data";
    vt::PlayResult r = vt::Play(s, options, vt::OrientixProgram());
    return vt::DrawSvg(r.series, s.machine.title);
}

TEST(SvgLabels, TheCheckSeesTextsOnEachOther) {
    const std::string head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"100\">";
    EXPECT_EQ(Collisions(head + "<text x=\"10\" y=\"20\" class=\"mark\">menu pause</text>"
                                "<text x=\"40\" y=\"22\" class=\"mark\">hold roll -60</text></svg>")
                  .size(),
              1u);
    EXPECT_EQ(Collisions(head + "<text x=\"100\" y=\"20\" text-anchor=\"end\" class=\"lane\">"
                                "docked</text><text x=\"95\" y=\"26\" class=\"small\">x</text>"
                                "</svg>")
                  .size(),
              1u)
        << "an anchored end, two sizes";
    EXPECT_EQ(Collisions(head +
                         "<text x=\"10\" y=\"20\" class=\"mark\">menu pause</text>"
                         "<text x=\"10\" y=\"35\" class=\"mark\">hold roll -60</text>"
                         "<text x=\"390\" y=\"50\" class=\"mark\">off the edge</text></svg>"),
              std::vector<std::string>{"'off the edge' leaves the picture"})
        << "one row below the other is apart";
}

// Many events at one moment make a label longer than the picture is wide: numbered instead.
TEST(SvgLabels, ALabelTooLongForThePictureIsNumbered) {
    vt::Series s;
    s.endMs = 10000;
    for (int i = 0; i < 30; ++i) {
        s.events.push_back({5000, "rotate-by-hand " + std::to_string(i)});
    }
    std::string svg = vt::DrawSvg(s, "crowded");
    EXPECT_EQ(Collisions(svg), std::vector<std::string>{});
    EXPECT_NE(svg.find("class=\"mark\">1</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("rotate-by-hand 29"), std::string::npos) << "named in full in the list";
}

// The walkthrough (events a few seconds apart), a simulated day (too many for rows: numbered)
// and a bus ride (motion, a dense sensor lane).
TEST(SvgLabels, NoneLieOnEachOtherInRealRuns) {
    std::vector<std::filesystem::path> scenarios = {kSource / "scenarios/walkthrough.scenario",
                                                    kSource / "scenarios/motion/bus.scenario"};
#if ORIENTIX_LONG_PLAYS
    scenarios.push_back(kSource / "scenarios/long/a-day.scenario");
#endif
    for (const std::filesystem::path& scenario : scenarios) {
        std::string svg = Drawn(scenario);
        EXPECT_EQ(Collisions(svg), std::vector<std::string>{}) << scenario;
        EXPECT_GT(TextBoxes(svg).size(), 40u) << "the drawing has its texts: " << scenario;
    }
}

} // namespace
