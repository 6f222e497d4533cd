// The scenario format: what a hand-written scenario means, and the errors that stop one before
// anything runs, each naming the file and the line.
#include "scenario.h"

#include "attitude.h"
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using vt::Event;
using vt::ParseScenario;
using vt::ParseTime;
using K = vt::Event::Kind;

// No file of this name is opened by the tests that hand ParseScenario their text. The path serves
// as the prefix of each expected error message and as the base for relative names: "registry
// missing.reg" is looked for as scenarios/missing.reg, in the folder of this path.
const std::filesystem::path kPath = "scenarios/test.scenario";

// One text goes through the whole format: the machine settings first, then timed events of many
// kinds. The checks follow the same order, so a new keyword needs its line in the text and its
// check below.
TEST(ScenarioFormat, MachineAndTimeline) {
    const std::string text = R"(# A convertible, by hand.
title      Portrait and back
product    convertible
display    extended 90
access-library no-gain
debug-level 1
language   0x0407
windows    6.2
command-line /PP
setting [DefaultSetting] GrvSensitivityTime=0    # hold briefly
setting [System] HideTTIcon=
unset   [System] EnableBalloonPause
registry
    [HKEY_LOCAL_MACHINE\Software\Korvane\PXM]
    "InstallDir"="C:\\PXM"
end

0s        hold pitch 60 roll 0
1.5s      hold roll -60
+500ms    flat
1m2s      sample -3 7 70
1:02.5    sample 0x00090062
70s       sensor fails 3
70s       tablet-mode on
71s       monitor only
72s       rotate-by-hand 270
73s       menu resume
74s       start /PT   # the balloon
75s       answer ok cancel
76s       sleep
+10s      resume
90s       console disconnect
91s       end-session cancelled
95s       end
)";
    vt::Scenario s = ParseScenario(text, kPath);
    const vt::MachineSpec& m = s.machine;
    EXPECT_EQ(m.title, "Portrait and back");
    EXPECT_EQ(m.product, vt::Product::Convertible);
    // One "display" line sets two fields: "extended" gives the topology and the 90 after it the
    // panel's rotation.
    EXPECT_EQ(m.topology, vt::Topology::Extended);
    EXPECT_EQ(m.panelRotation, 90);
    EXPECT_EQ(m.library, vt::AccessLibrary::NoGain);
    EXPECT_EQ(m.debugLevel, 1u);
    EXPECT_EQ(m.language, 0x0407);
    // The version is read as two whole numbers, not as a decimal fraction, so 6.2 becomes the pair
    // 6 and 2.
    EXPECT_EQ(m.windowsVersion, (std::pair<std::uint32_t, std::uint32_t>{6, 2}));
    EXPECT_EQ(m.commandLine, u"/PP");
    // "unset" goes into the same list as "setting", in the order written. Its missing value is
    // what tells it from the empty string of "HideTTIcon=", so the two must not be merged into one
    // case.
    ASSERT_EQ(m.settings.size(), 3u);
    EXPECT_EQ(m.settings[0].section, u"DefaultSetting");
    EXPECT_EQ(m.settings[0].key, u"GrvSensitivityTime");
    EXPECT_EQ(m.settings[0].value, u"0") << "the comment is no part of the value";
    EXPECT_EQ(m.settings[1].value, u"") << "an empty value is a value";
    EXPECT_FALSE(m.settings[2].value.has_value()) << "unset removes the key";
    ASSERT_EQ(m.registry.size(), 1u);
    // The block between "registry" and "end" is kept as .reg text: the doubled backslash of the
    // scenario is still doubled here, its escape not yet undone.
    EXPECT_NE(m.registry[0].text.find(u"\"InstallDir\"=\"C:\\\\PXM\""), std::u16string::npos);

    struct Expected {
        K kind;
        std::uint64_t at;
        int line;
    };
    // A time with a plus counts from the event before it: +500ms after 1.5s is 2000, and +10s
    // after the sleep at 76s is 86000. The other forms count from the start, so 1m2s is 62000 and
    // 1:02.5 is 62500. Two events may share a moment, as at 70s, and then keep the order in which
    // they are written.
    const Expected expected[] = {
        {K::Hold, 0, 18},           {K::Hold, 1500, 19},     {K::Flat, 2000, 20},
        {K::Sample, 62000, 21},     {K::Sample, 62500, 22},  {K::SensorFails, 70000, 23},
        {K::TabletMode, 70000, 24}, {K::Monitor, 71000, 25}, {K::RotateByHand, 72000, 26},
        {K::Menu, 73000, 27},       {K::Start, 74000, 28},   {K::Answer, 75000, 29},
        {K::Sleep, 76000, 30},      {K::Resume, 86000, 31},  {K::Console, 90000, 32},
        {K::EndSession, 91000, 33}, {K::End, 95000, 34},
    };
    // This has to be an ASSERT: the loop indexes both lists by the same i, and the checks after it
    // reach up to e[15], so a wrong count must end the test here.
    ASSERT_EQ(s.events.size(), std::size(expected));
    for (std::size_t i = 0; i < s.events.size(); ++i) {
        EXPECT_EQ(s.events[i].kind, expected[i].kind) << "event " << i;
        EXPECT_EQ(s.events[i].atMs, expected[i].at) << "event " << i;
        EXPECT_EQ(s.events[i].line, expected[i].line) << "event " << i;
    }
    const auto& e = s.events;
    EXPECT_EQ(e[0].pitch, 60);
    EXPECT_EQ(e[1].pitch, 0) << "a left-out angle is 0";
    EXPECT_EQ(e[1].roll, -60);
    // A sample written as three numbers is packed into one raw value, which Decode must turn back
    // into the same three. The next event gives the raw value itself in hexadecimal, and it is
    // stored unchanged.
    EXPECT_EQ(vt::Decode(e[3].raw), (vt::Reading{-3, 7, 70}));
    EXPECT_EQ(e[4].raw, 0x00090062u);
    EXPECT_EQ(e[5].count, 3);
    EXPECT_TRUE(e[6].on);
    EXPECT_EQ(e[7].topology, vt::Topology::ExternalOnly);
    EXPECT_EQ(e[8].degrees, 270);
    EXPECT_EQ(e[9].item, vt::MenuItem::Pause) << "resume is the same menu item as pause";
    EXPECT_EQ(e[10].commandLine, u"/PT");
    EXPECT_EQ(e[10].text, "start /PT") << "as written, without the comment";
    EXPECT_EQ(e[11].answers, (std::vector<int>{win::IDOK, win::IDCANCEL}));
    // Several kinds of event share the field "on". Here it is false for "console disconnect", and
    // on the next line for "end-session cancelled"; e[6] above is "tablet-mode on".
    EXPECT_FALSE(e[14].on);
    EXPECT_FALSE(e[15].on);
}

TEST(ScenarioFormat, TheDisplaysPowerIsSwitchedOffAndOn) {
    vt::Scenario s = ParseScenario("1s display-power off\n2s display-power ON\n", kPath);
    // Two events are written, and the third is the end that the parser adds when the text has
    // none. The ON in capitals shows that the argument's case doesn't matter.
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].kind, K::DisplayPower);
    EXPECT_FALSE(s.events[0].on);
    EXPECT_EQ(s.events[1].kind, K::DisplayPower);
    EXPECT_TRUE(s.events[1].on);
}

TEST(ScenarioFormat, WithoutAnEndTheScenarioRunsOnFiveSecondsAfterTheLastEvent) {
    vt::Scenario s = ParseScenario("3s flat\n", kPath);
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events.back().kind, K::End);
    EXPECT_EQ(s.events.back().atMs, 3000 + vt::kDefaultTail);
    // A machine alone: the defaults, and five seconds of running.
    vt::Scenario empty = ParseScenario("# nothing but a comment\n", kPath);
    EXPECT_EQ(empty.machine.product, vt::Product::Slate);
    EXPECT_EQ(empty.machine.library, vt::AccessLibrary::Gain);
    EXPECT_TRUE(empty.machine.sensorDriver);
    // With no event to count from, the added end lies one default tail after 0, so even an empty
    // timeline holds one event.
    ASSERT_EQ(empty.events.size(), 1u);
    EXPECT_EQ(empty.events[0].atMs, vt::kDefaultTail);
}

TEST(ScenarioFormat, Times) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> ms;
    };
    // An empty optional means the text is refused, which differs from a valid 0. With colons, the
    // first field may have any size (1390:00 is 1390 * 60000 = 83400000 ms), while each later one
    // needs two digits below 60. With units, seconds after minutes also stay below 60. Fractions
    // belong to seconds and end at a whole millisecond: 0.001s is 1, but 1.0001s is refused rather
    // than rounded.
    const Case cases[] = {
        {"0s", 0},
        {"2s", 2000},
        {"1.5s", 1500},
        {"0.25s", 250},
        {"0.001s", 1},
        {"500ms", 500},
        {"1m", 60000},
        {"1m30s", 90000},
        {"2m0.5s", 120500},
        {"1:02.5", 62500},
        {"0:00", 0},
        {"10:00", 600000},
        {"1390:00", 83400000}, // minutes may run past an hour
        {"1:00:00", 3600000},
        {"23:10:00.5", 83400500},
        {"1:60:00", std::nullopt},
        {"1:5:00", std::nullopt},
        {"1:00:60", std::nullopt},
        {"1:00:0", std::nullopt},
        {"1::00", std::nullopt},
        {"1:00:00:00", std::nullopt},
        {"2", std::nullopt},
        {"1.0001s", std::nullopt},
        {"s", std::nullopt},
        {"1.s", std::nullopt},
        {"1m60s", std::nullopt},
        {"1:60", std::nullopt},
        {"1:2", std::nullopt},
        {"-1s", std::nullopt},
        {"1.5ms", std::nullopt},
        {"3x", std::nullopt},
        // Units are as case-blind as the keywords.
        {"1S", 1000},
        {"500MS", 500},
        {"1M30S", 90000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTime(c.text), c.ms) << c.text;
    }
    EXPECT_EQ(vt::FormatTime(0), "0.000");
    // FormatTime stays in seconds beyond a minute, where ClockTime, tested below, changes to m:ss.
    EXPECT_EQ(vt::FormatTime(62500), "62.500");
}

// The timeline writes its times as a scenario would: seconds below a minute, then m:ss and from
// an hour on h:mm:ss, each read back by the parser as the same moment.
TEST(ScenarioFormat, ClockTimesReadBackAsTheSameMoment) {
    struct Case {
        std::uint64_t ms;
        const char* text;
    };
    // The pairs sit on both sides of each change of notation: 59999 and 60000 ms, then 3599999 and
    // 3600000 ms. The last one shows that hours don't roll over into days: 7 days are 168 hours.
    const Case cases[] = {
        {0, "0.000"},
        {59999, "59.999"},
        {60000, "1:00.000"},
        {83500, "1:23.500"},
        {3599999, "59:59.999"},
        {3600000, "1:00:00.000"},
        {83400000, "23:10:00.000"},
        {7 * 86400000ull + 1, "168:00:00.001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vt::ClockTime(c.ms), c.text) << c.ms;
        std::string written = vt::ClockTime(c.ms);
        if (c.ms < 60000) {
            written += "s"; // below a minute the notation needs its unit
        }
        EXPECT_EQ(ParseTime(written), c.ms) << written;
    }
}

// A malformed scenario never runs: the error names the file, the line and what was expected.
TEST(ScenarioFormat, ErrorsNameTheLineAndWhatWasExpected) {
    struct Case {
        std::string text;
        std::string message; // the start of the error message
    };
    const std::string p = kPath.string();
    // Many cases put a valid line before the bad one, so that a line number stuck at 1 would show.
    // Some errors need more than one value or line to be seen: pitch 80 and roll 80 are each
    // within -90 to 90 and refused only as a pair, and a second "sleep" names the line of the
    // first. A registry block without its "end" is reported where it was opened, not where the
    // text stops.
    const Case cases[] = {
        {"1s flat\n2s jump\n", p + ":2: unknown event 'jump' (expected one of: hold, flat,"},
        {"\n\nhello world\n", p + ":3: unknown machine setting 'hello'"},
        {"1s flat\n2 flat\n", p + ":2: bad time '2' (expected a time such as 2s"},
        {"1x flat\n", p + ":1: bad time '1x'"},
        {"5s flat\n3s flat\n", p + ":2: time goes backwards: 3s comes after 5.000s"},
        {"registry missing.reg\n",
         p + ":1: registry file 'missing.reg' not found (looked for scenarios/missing.reg)"},
        {"1s flat\nproduct note\n",
         p + ":2: 'product' describes the machine: it belongs before the first timed event"},
        {"1s\n", p + ":1: expected an event after the time"},
        {"1s flat\nhold roll 60\n", p + ":2: 'hold' has no time: after the first timed event"},
        {"1s flat\nwobble\n", p + ":2: expected a time and an event, not 'wobble'"},
        {"1s hold pitch 80 roll 80\n", p + ":1: pitch 80 and roll 80 together are no possible"},
        {"1s hold pitch 100\n", p + ":1: expected an angle from -90 to 90 degrees after 'pitch'"},
        {"1s hold yaw 10\n", p + ":1: expected 'hold pitch DEGREES roll DEGREES', not 'yaw'"},
        {"1s sample 1 2\n", p + ":1: expected 'sample X Y Z'"},
        {"1s sample 1 2 300\n", p + ":1: expected Z from -34 to 221"},
        {"1s menu jump\n", p + ":1: unknown menu item 'jump'"},
        {"1s resume\n", p + ":1: 'resume' needs a 'sleep' before it"},
        {"1s sleep\n2s sleep\n", p + ":2: the machine is asleep already (since line 1)"},
        {"1s end\n2s flat\n", p + ":2: nothing can follow 'end'"},
        {"1s rotate-by-hand 45\n", p + ":1: expected a rotation of 0, 90, 180 or 270 degrees"},
        {"display sideways\n", p + ":1: expected 'display panel', 'extended', 'clone' or"},
        {"setting DefaultSetting Pause=1\n", p + ":1: expected 'setting [Section] Key=Value'"},
        {"registry\n[HKEY_LOCAL_MACHINE\\X]\n", p + ":1: the registry data opened here has no"},
        // An error inside the registry data names the scenario's own line.
        {"# machine\nregistry\n  [HKEY_LOCAL_MACHINE\\X]\n  \"A\"=dword:zz\nend\n",
         "registry data: " + p + ":4: "},
        {"1s answer maybe\n", p + ":1: expected the answers ok, cancel, yes or no, not 'maybe'"},
    };
    for (const Case& c : cases) {
        try {
            ParseScenario(c.text, kPath);
            // Reached only when nothing was thrown. ADD_FAILURE doesn't leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const vt::ScenarioError& e) {
            std::string what = e.what();
            // An error inside registry data carries two positions: the line of the "registry"
            // keyword, then the line of the bad data. For the one such case the whole message
            // begins with the path and :2:, then "registry data: ", then the path and :4:. The
            // table holds only the part from "registry data: " on, so the outer prefix is added
            // here. Searching with rfind from position 0 tests for a prefix.
            if (c.message.rfind("registry data: ", 0) == 0) {
                EXPECT_EQ(what.rfind(p + ":2: " + c.message, 0), 0u) << what;
            } else {
                EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
            }
        }
    }
}

TEST(ScenarioFormat, RegistryFilesAreReadBesideTheScenario) {
    // This test needs real files, since LoadScenario and the "registry" keyword with a file name
    // both read from disk.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vt-scenario-test";
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the three streams at its end, which writes their contents out
        // before anything below reads them.
        std::ofstream good(dir / "good.reg");
        good << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"B\"=dword:1\n";
        std::ofstream bad(dir / "bad.reg");
        bad << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A\n";
        std::ofstream scenario(dir / "s.scenario");
        scenario << "registry good.reg\n";
    }
    vt::Scenario s = vt::LoadScenario(dir / "s.scenario");
    ASSERT_EQ(s.machine.registry.size(), 1u);
    // The scenario says only "good.reg"; the stored path has the scenario's folder in front, so
    // the folder the tests run from plays no part.
    EXPECT_EQ(s.machine.registry[0].file, dir / "good.reg");
    try {
        ParseScenario("\nregistry bad.reg\n", dir / "t.scenario");
        ADD_FAILURE() << "a malformed .reg file is an error";
    } catch (const vt::ScenarioError& e) {
        EXPECT_EQ(std::string(e.what()), (dir / "t.scenario").string() +
                                             ":2: registry data: " + (dir / "bad.reg").string() +
                                             ":3: a key line must end with ]");
    }
    // A scenario that can't be opened raises the same exception type as a malformed one, so a
    // caller needs a single handler for both.
    EXPECT_THROW(vt::LoadScenario(dir / "none.scenario"), vt::ScenarioError);
    std::filesystem::remove_all(dir);
}

} // namespace
