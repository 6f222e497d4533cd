// The recommended setting.ini lines are written down in several places: as the first ini block
// of docs/detection.md (the block the installer's steadier choice writes), as the score's
// recommended row, as the [Detection] block of docs/settings.md and in the user guide of each
// language. A change to one without the others would ship or document lines never scored.
#include "score.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using Line = std::tuple<std::string, std::string, std::string>; // section, key, value

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end()); // the keys and values are ASCII
}

std::string ReadDoc(const char* name) {
    std::ifstream in(std::string(ORIENTIX_SOURCE_DIR "/docs/") + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first ```ini block of the document as lines; empty when it has none.
std::set<Line> FirstIniBlock(const std::string& doc) {
    std::set<Line> lines;
    std::size_t start = doc.find("\n```ini\n");
    if (start == std::string::npos) {
        return lines;
    }
    std::istringstream in(doc.substr(start + 8, doc.find("\n```", start + 8) - (start + 8)));
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (std::size_t eq = line.find('='); eq != std::string::npos) {
            lines.insert({section, line.substr(0, eq), line.substr(eq + 1)});
        }
    }
    return lines;
}

std::set<Line> Scored(const std::vector<vt::SettingOverride>& settings) {
    std::set<Line> lines;
    for (const vt::SettingOverride& s : settings) {
        lines.insert({Narrow(s.section), Narrow(s.key), s.value ? Narrow(*s.value) : "(removed)"});
    }
    return lines;
}

TEST(RecommendedLines, TheDocumentedBlocksAreTheScoredRow) {
    std::set<Line> scored = Scored(vt::RecommendedSettings());
    ASSERT_FALSE(scored.empty());
    EXPECT_EQ(FirstIniBlock(ReadDoc("detection.md")), scored);

    int rows = 0;
    for (const vt::Contender& c : vt::DetectionContenders()) {
        if (c.name.rfind("recommended:", 0) == 0) {
            ++rows;
            EXPECT_EQ(Scored(c.settings), scored) << c.name;
        }
    }
    EXPECT_EQ(rows, 1) << "one row of the score is the recommended set";

    std::set<Line> detection;
    for (const Line& line : scored) {
        if (std::get<0>(line) == "Detection") {
            detection.insert(line);
        }
    }
    std::string settingsDoc = ReadDoc("settings.md");
    std::size_t table = settingsDoc.find("### `[Detection]`");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(FirstIniBlock(settingsDoc.substr(table)), detection);

    // Each guide gives the lines once, as the block that has a [Detection] section.
    for (const char* name : {"user-guide.md", "user-guide.de.md"}) {
        std::string guide = ReadDoc(name);
        std::size_t section = guide.find("\n[Detection]\n");
        ASSERT_NE(section, std::string::npos) << name;
        std::size_t block = guide.rfind("\n```ini\n", section);
        ASSERT_NE(block, std::string::npos) << name;
        EXPECT_EQ(FirstIniBlock(guide.substr(block)), scored) << name;
    }
}

} // namespace
