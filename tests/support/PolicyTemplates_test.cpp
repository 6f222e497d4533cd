// The administrative templates in data/PolicyDefinitions against the program's table of
// settings: each policy writes the value the program reads, under the key it reads, within the
// range it accepts; and every text and presentation a template names is there in each language.
#include "harness.h"

#include "support/SettingKeys.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Checks the policy templates as plain text with regular expressions, without an XML parser, so
// the layout of the files matters to the patterns. The first test cuts Orientix.admx into policies
// by value name and holds them against the rows of kSettingKeys. The second collects the names the
// template refers to and looks for them in the .adml of each language, and the third compares the
// table in docs/settings.md with the same rows. kSettingKeys is the common yardstick, so a new
// setting needs its row, its policy and its line in the reference together.
const std::string kTemplates = ORIENTIX_SOURCE_DIR "/data/PolicyDefinitions/";

// Binary mode keeps the carriage returns, which the searches for "\r\n" in the first test need. A
// file that cannot be opened gives an empty string and no error, hence the checks for empty()
// after a template is read.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII names: U+0142 would come out as
// 0x42, the letter B. The text must end in a zero.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

// The whitespace before the name keeps a longer attribute from matching by its ending. The first
// match wins, so callers pass just the tag they mean. A missing attribute and an empty one both
// give an empty string.
std::string Attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    if (std::regex_search(element, m, std::regex("\\s" + name + "=\"([^\"]*)\""))) {
        return m[1];
    }
    return {};
}

struct Policy {
    std::string key;
    std::string element; // the whole <policy> element
};

// Each policy by the value name it writes.
std::map<std::string, Policy> PoliciesByValue(const std::string& admx) {
    std::map<std::string, Policy> out;
    // The whitespace after "policy" keeps policyDefinitions out. The lazy *? stops at the nearest
    // closing tag; a greedy one would run to the last and swallow the policies between.
    std::regex policy("<policy\\s[^>]*>[\\s\\S]*?</policy>");
    for (auto it = std::sregex_iterator(admx.begin(), admx.end(), policy);
         it != std::sregex_iterator(); ++it) {
        std::string element = it->str();
        // Cut at the first '>' so that a valueName on a nested element is not taken for the
        // policy's own.
        std::string opening = element.substr(0, element.find('>'));
        std::string value = Attribute(opening, "valueName");
        std::smatch decimal;
        // A policy without a valueName in its opening tag is filed under the one on its decimal
        // element.
        if (value.empty() &&
            std::regex_search(element, decimal, std::regex("<decimal\\s[^>]*valueName=[^>]*>"))) {
            value = Attribute(decimal.str(), "valueName");
        }
        EXPECT_FALSE(value.empty()) << opening;
        // Checked before the assignment, which would silently replace the earlier policy.
        EXPECT_EQ(out.count(value), 0u) << "two policies write " << value;
        out[value] = Policy{Attribute(opening, "key"), element};
    }
    return out;
}

// Collects the first capture group of each match, so the pattern must have one. The set drops
// repeats and order, which lets two results be compared as a whole.
std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> out;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        out.insert((*it)[1]);
    }
    return out;
}

TEST(PolicyTemplates, EachPolicyWritesWhatTheProgramReadsWithinItsRange) {
    std::string admx = ReadAll(kTemplates + "Orientix.admx");
    ASSERT_FALSE(admx.empty());
    std::map<std::string, Policy> policies = PoliciesByValue(admx);
    // With the lookups below this makes the match one to one: equal counts and a policy found for
    // each row leave no place for an extra one, as long as the value names in the table differ.
    EXPECT_EQ(policies.size(), kSettingKeyCount) << "one policy per setting, no other";
    for (std::size_t i = 0; i < kSettingKeyCount; ++i) {
        const SettingKey& row = kSettingKeys[i];
        std::string value = Narrow(row.policyValue);
        SCOPED_TRACE(value);
        auto found = policies.find(value);
        // Ends the test here, since found is dereferenced next.
        ASSERT_NE(found, policies.end());
        const Policy& policy = found->second;
        EXPECT_EQ(policy.key, Narrow(kPolicyKeyPath));
        if (row.flag) {
            // The line end and the eight spaces are part of the text searched for, so a template
            // indented otherwise fails even if its XML means the same.
            EXPECT_NE(policy.element.find("<enabledValue>\r\n        <decimal value=\"1\" />"),
                      std::string::npos);
            EXPECT_NE(policy.element.find("<disabledValue>\r\n        <decimal value=\"0\" />"),
                      std::string::npos);
            EXPECT_EQ(policy.element.find("<elements>"), std::string::npos);
        } else {
            std::smatch decimal;
            ASSERT_TRUE(
                std::regex_search(policy.element, decimal, std::regex("<decimal\\s[^>]*>")));
            // Compared as text: a bound of 60 written as 060 would fail.
            EXPECT_EQ(Attribute(decimal.str(), "minValue"), std::to_string(row.least));
            EXPECT_EQ(Attribute(decimal.str(), "maxValue"), std::to_string(row.most));
        }
    }
    EXPECT_EQ(admx.find("Policies\\Microsoft"), std::string::npos);
}

TEST(PolicyTemplates, EveryTextAndPresentationIsThereInEachLanguage) {
    std::string admx = ReadAll(kTemplates + "Orientix.admx");
    std::set<std::string> strings = Matches(admx, "\\$\\(string\\.([A-Za-z0-9_]+)\\)");
    std::set<std::string> presentations = Matches(admx, "\\$\\(presentation\\.([A-Za-z0-9_]+)\\)");
    std::set<std::string> decimals = Matches(admx, "<decimal id=\"([A-Za-z0-9_]+)\"");
    ASSERT_FALSE(strings.empty());
    for (const char* language : {"en-US", "de-DE"}) {
        SCOPED_TRACE(language);
        std::string adml = ReadAll(kTemplates + language + "/Orientix.adml");
        ASSERT_FALSE(adml.empty());
        // [^<]+ needs at least one character, so a string that is defined but empty counts as
        // missing.
        std::set<std::string> defined = Matches(adml, "<string id=\"([A-Za-z0-9_]+)\">[^<]+<");
        for (const std::string& id : strings) {
            EXPECT_EQ(defined.count(id), 1u) << "string " << id;
        }
        // The whole sets are compared, so a presentation or box that the template does not use
        // fails too. A string without a reference passes the loop above.
        EXPECT_EQ(Matches(adml, "<presentation id=\"([A-Za-z0-9_]+)\">"), presentations);
        EXPECT_EQ(Matches(adml, "refId=\"([A-Za-z0-9_]+)\""), decimals)
            << "each box fills the number of its policy";
        // What a box is prefilled with lies within its policy's range.
        std::regex box("refId=\"([A-Za-z0-9_]+)\" defaultValue=\"(-?[0-9]+)\"");
        for (auto it = std::sregex_iterator(adml.begin(), adml.end(), box);
             it != std::sregex_iterator(); ++it) {
            int prefilled = std::stoi((*it)[2]);
            bool found = false;
            for (std::size_t i = 0; i < kSettingKeyCount; ++i) {
                const SettingKey& row = kSettingKeys[i];
                // The box is matched to its row by refId, so the id of a decimal has to equal the
                // policy value name.
                if (Narrow(row.policyValue) == (*it)[1]) {
                    found = true;
                    EXPECT_TRUE(prefilled >= row.least && prefilled <= row.most) << (*it)[1];
                }
            }
            EXPECT_TRUE(found) << (*it)[1];
        }
    }
}

// The settings reference names each setting's policy value and range as the table does.
TEST(PolicyTemplates, TheSettingsReferenceGivesEachPolicyBesideItsKey) {
    std::string doc = ReadAll(ORIENTIX_SOURCE_DIR "/docs/settings.md");
    std::regex row("\\| `(\\w+)` \\| `(\\w+)` \\| `(\\w+)` \\| ([^|]+) \\|");
    std::map<std::string, std::string> documented;
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), row); it != std::sregex_iterator();
         ++it) {
        // A row "| `A` | `B` | `C` | 1 to 9 |" is stored as "A B" with the text "C 1 to 9", the
        // form the loop below builds from the table.
        documented[(*it)[1].str() + " " + (*it)[2].str()] = (*it)[3].str() + " " + (*it)[4].str();
    }
    EXPECT_EQ(documented.size(), kSettingKeyCount);
    for (std::size_t i = 0; i < kSettingKeyCount; ++i) {
        const SettingKey& r = kSettingKeys[i];
        std::string range = r.flag ? std::string("0 or 1")
                                   : std::to_string(r.least) + " to " + std::to_string(r.most);
        // For a row not documented, operator[] adds an empty entry, which then fails the
        // comparison. That is why the size is checked before the loop.
        EXPECT_EQ(documented[Narrow(r.section) + " " + Narrow(r.key)],
                  Narrow(r.policyValue) + " " + range);
    }
}

} // namespace
