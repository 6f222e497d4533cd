// docs/settings.md against the code: the numbers its [DefaultSetting] table gives (what is
// accepted, what a missing or bad value falls back to, what is shipped) are the ones the program
// uses. The table is read from the document itself, so a change on either side without the
// other fails here.
#include "engine_rig.h"

#include "engine/GainControl.h"
#include "shell/MainWindow.h"

#include <climits>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace engine_test;

struct Row {
    std::string accepted;
    std::string fallback;
    std::string shipped;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') { // UTF-16LE: ASCII here
        std::string narrow;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            narrow.push_back(bytes[i + 1] == 0 ? bytes[i] : '?');
        }
        return narrow;
    }
    return bytes;
}

// The cells of each row of the table under the "### " heading that names `section`, by key.
std::map<std::string, std::vector<std::string>> SectionRows(const std::string& section) {
    std::istringstream doc(ReadFile(ORIENTIX_SOURCE_DIR "/docs/settings.md"));
    std::map<std::string, std::vector<std::string>> rows;
    bool inSection = false;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("### ", 0) == 0) {
            inSection = line.find(section) != std::string::npos;
            continue;
        }
        if (!inSection || line.rfind("| `", 0) != 0) {
            continue;
        }
        std::vector<std::string> cells;
        for (std::size_t at = 1; at < line.size();) {
            std::size_t bar = line.find(" |", at);
            if (bar == std::string::npos) {
                break;
            }
            cells.push_back(line.substr(at + 1, bar - at - 1));
            at = bar + 2;
        }
        if (cells.empty()) {
            continue;
        }
        std::string key = cells[0].substr(1, cells[0].find('`', 1) - 1);
        rows[key] = cells;
    }
    return rows;
}

// The rows of the table under "### `[DefaultSetting]`", by key.
std::map<std::string, Row> DefaultSettingTable() {
    std::map<std::string, Row> rows;
    for (const auto& [key, cells] : SectionRows("[DefaultSetting]")) {
        if (cells.size() == 5) {
            rows[key] = {cells[2], cells[3], cells[4]};
        }
    }
    return rows;
}

// The shipped setting.ini's value of a [DefaultSetting] key.
std::string Shipped(const std::string& language, const std::string& key) {
    std::smatch m;
    std::string ini = ReadFile(ORIENTIX_SOURCE_DIR "/data/" + language + "/setting.ini");
    std::regex pattern("\\n" + key + "=([^\\r\\n]*)");
    return std::regex_search(ini, m, pattern) ? m[1].str() : "(missing)";
}

// The first number after a pattern in a cell, or INT_MIN.
int NumberAfter(const std::string& cell, const std::string& pattern) {
    std::smatch m;
    if (std::regex_search(cell, m, std::regex(pattern + "(\\d+)"))) {
        return std::stoi(m[1]);
    }
    ADD_FAILURE() << "no number after '" << pattern << "' in: " << cell;
    return INT_MIN;
}

class SettingsDocTest : public EngineTest {
protected:
    // The longest hold the observer's counting reaches with this period: a direction held
    // until its count stops growing.
    int LongestHoldMs(int intervalMs) {
        Start();
        R().state.observeIntervalMs = intervalMs;
        HoldDirection(0); // as the panel: nothing turns
        std::uint32_t count = 0;
        for (int tick = 0; tick < 1000; ++tick) {
            Tick();
            if (tick > 0 && O().sameGravityCount == count) {
                break;
            }
            count = O().sameGravityCount;
        }
        return intervalMs * static_cast<int>(count);
    }

    AppState Loaded(int time, int pitch, int roll) {
        AppState state;
        LoadGravitySettings(state, R().trace, time, pitch, roll);
        return state;
    }
};

TEST_F(SettingsDocTest, TheDefaultSettingTableSaysWhatTheCodeDoes) {
    auto table = DefaultSettingTable();
    for (const char* key :
         {"ObserveInterval", "GrvSensitivityTime", "GrvSensitivityPitch", "GrvSensitivityRoll",
          "Pause", "AutoPause", "ShowBalloonPause", "GainControlRange"}) {
        ASSERT_TRUE(table.count(key)) << key << " is not in docs/settings.md";
        for (const char* language : {"English", "German"}) {
            EXPECT_EQ(Shipped(language, key), table[key].shipped) << key << ", " << language;
        }
    }
    Start();

    // ObserveInterval: every value of 0 or less falls back.
    const Row& interval = table["ObserveInterval"];
    int intervalFallback = NumberAfter(interval.fallback, "0 or less .* gives ");
    for (int setting : {0, -1, -2, -499, INT_MIN}) {
        EXPECT_EQ(ObserveIntervalFromSetting(setting), intervalFallback) << setting;
    }
    EXPECT_EQ(ObserveIntervalFromSetting(NumberAfter(interval.accepted, "^")),
              NumberAfter(interval.accepted, "^"))
        << "the least accepted value is taken";

    // GrvSensitivityTime: the fall-back, and the longest hold for each period the table names.
    const Row& time = table["GrvSensitivityTime"];
    int timeFallback = NumberAfter(time.fallback, "gives ");
    for (int setting : {0, -1, -30}) {
        EXPECT_EQ(Loaded(setting, -1, -1).gravityTimeThresholdMs, timeFallback) << setting;
    }
    std::regex holds("(\\d+) ms at (?:the shipped )?(\\d+) ms");
    int named = 0;
    for (auto it = std::sregex_iterator(time.accepted.begin(), time.accepted.end(), holds);
         it != std::sregex_iterator(); ++it, ++named) {
        int periodMs = std::stoi((*it)[2]);
        EXPECT_EQ(LongestHoldMs(periodMs), std::stoi((*it)[1])) << "period " << periodMs;
    }
    EXPECT_GE(named, 2) << time.accepted;

    // GrvSensitivityPitch: the accepted range gives tilts of 30 minus the value; outside it
    // the fall-back's tilt.
    const Row& pitch = table["GrvSensitivityPitch"];
    int low = NumberAfter(pitch.accepted, "^");
    int high = NumberAfter(pitch.accepted, "to ");
    int tilt = NumberAfter(pitch.fallback, "so the tilt is ");
    EXPECT_EQ(NumberAfter(pitch.fallback, "a text: "), 30 - tilt);
    EXPECT_EQ(Loaded(1000, low, -1).pitchThreshold, 30 - low);
    EXPECT_EQ(Loaded(1000, high, -1).pitchThreshold, 30 - high);
    for (int outside : {low - 1, high + 1, -1}) {
        EXPECT_EQ(Loaded(1000, outside, -1).pitchThreshold, tilt) << outside;
    }

    // GrvSensitivityRoll: the fall-back is the tilt minus one, as the table says for the
    // shipped pitch.
    const Row& roll = table["GrvSensitivityRoll"];
    int shippedPitch = std::stoi(table["GrvSensitivityPitch"].shipped);
    int rollFallback = NumberAfter(roll.fallback, "the tilt minus 1 \\(");
    for (int setting : {0, -1, 30 - shippedPitch + 1}) {
        EXPECT_EQ(Loaded(1000, shippedPitch, setting).rollThreshold, rollFallback) << setting;
    }
    EXPECT_EQ(Loaded(1000, shippedPitch, 30 - shippedPitch).rollThreshold, 30 - shippedPitch)
        << "a value equal to the tilt is taken as it is";

    // GainControlRange: the last range whose square a 32-bit number holds, and the fall-back.
    const Row& gain = table["GainControlRange"];
    int range = NumberAfter(gain.accepted, "to ");
    EXPECT_EQ(GainRangeSquared(range), range * range);
    EXPECT_EQ(GainRangeSquared(range + 1), INT_MAX) << "beyond it the square saturates";
    EXPECT_EQ(NumberAfter(gain.fallback, ": "), kFallbackGainRange);
}

// The [Offer] table: each range and default it names is the one the start-up applies, and a
// value just outside a range gives the default.
TEST_F(SettingsDocTest, TheOfferTableSaysWhatTheCodeDoes) {
    auto rows = SectionRows("[Offer]");
    struct Key {
        const char* name;
        std::int32_t AppState::*value;
    };
    for (const Key key :
         {Key{"OfferSeconds", &AppState::offerSeconds}, Key{"OfferHold", &AppState::offerHoldMs}}) {
        ASSERT_EQ(rows[key.name].size(), 4u) << key.name << " is not in docs/settings.md";
        const std::string& accepted = rows[key.name][2];
        int low = NumberAfter(accepted, "^");
        int high = NumberAfter(accepted, "to ");
        int fallback = NumberAfter(rows[key.name][3], "^");
        struct Case {
            std::string value;
            int expected;
        };
        for (const Case& c : {Case{std::to_string(low), low}, Case{std::to_string(high), high},
                              Case{std::to_string(low - 1), fallback},
                              Case{std::to_string(high + 1), fallback}, Case{"", fallback}}) {
            std::string lines = "[Offer]\r\nAskBeforeTurn=1\r\n";
            if (!c.value.empty()) {
                lines += std::string(key.name) + "=" + c.value + "\r\n";
            }
            WriteSettingIni("", "VarexMode=0\r\n" + lines);
            Start();
            LoadOfferSettings(R().state, R().trace, R().settings);
            EXPECT_EQ(R().state.*key.value, c.expected) << key.name << "=" << c.value;
        }
    }
    EXPECT_EQ(NumberAfter(rows["AskBeforeTurn"][2], "^"), 1);
}

} // namespace
