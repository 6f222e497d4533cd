// The machine a scenario describes, as the system's own classes find it: the product type from
// the maker's registry data, the switches the dock and tablet-mode events move, setting.ini with
// the scenario's changes, in its own encoding.
#include "setup.h"

#include "devices/CKeypanelLink.h"
#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "support/CSettingMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// The macro is a string literal, so the compiler joins it with "/data". Every machine here is
// built from this folder in the source tree, which the tests must leave unchanged.
const std::filesystem::path kData = ORIENTIX_SOURCE_DIR "/data";

// Binary mode keeps the \r\n pairs and the zero bytes of UTF-16, so comparisons are byte for byte.
// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Without the binary flag, Windows would write each \r\n as \r\r\n.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Little-endian with its byte order mark: "A" becomes FF FE 41 00. Only ASCII input comes out
// right, as each char simply gets a zero high byte.
std::string Utf16(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

vt::SettingOverride Set(std::u16string section, std::u16string key, std::u16string value) {
    return {std::move(section), std::move(key), std::move(value), 0};
}
// An override without a value asks for the key's line to be removed.
vt::SettingOverride Unset(std::u16string section, std::u16string key) {
    return {std::move(section), std::move(key), std::nullopt, 0};
}

TEST(ScenarioMachine, IniChangesKeepTheFileAsWindowsReadsIt) {
    vt::TempFolder temp;
    // The input holds the awkward cases: spaces before a key and around its equals sign, and two
    // sections whose names differ only in case.
    const std::string before = "; head\r\n[DefaultSetting]\r\nPause=0\r\n AutoPause = 0\r\n\r\n"
                               "[System]\r\nHideTTIcon=0\r\n\r\n[system]\r\nHideTTIcon=5\r\n";
    const std::vector<vt::SettingOverride> changes = {
        Set(u"defaultsetting", u"autopause", u"1"), // names match without regard to case
        Set(u"DefaultSetting", u"ObserveInterval", u"700"),
        Unset(u"DefaultSetting", u"Pause"),
        Set(u"System", u"HideTTIcon", u"1"), // only the first section of a name counts
        Set(u"Daemon", u"IDS_APP_TITLE", u"Tablet"),
        Unset(u"Nowhere", u"Key"),
    };
    // The changed line takes the spelling of the change and loses its spaces. The new
    // ObserveInterval goes after the section's last key, before the blank line, and the new
    // section goes to the end after a blank line of its own. Removing a key from a section that
    // does not exist adds nothing.
    const std::string after = "; head\r\n[DefaultSetting]\r\nautopause=1\r\nObserveInterval=700\r\n"
                              "\r\n[System]\r\nHideTTIcon=1\r\n\r\n[system]\r\nHideTTIcon=5\r\n"
                              "\r\n[Daemon]\r\nIDS_APP_TITLE=Tablet\r\n";
    WriteBytes(temp.Path() / "ansi.ini", before);
    vt::EditIniFile(temp.Path() / "ansi.ini", changes);
    EXPECT_EQ(ReadBytes(temp.Path() / "ansi.ini"), after);

    WriteBytes(temp.Path() / "wide.ini", Utf16(before));
    vt::EditIniFile(temp.Path() / "wide.ini", changes);
    EXPECT_EQ(ReadBytes(temp.Path() / "wide.ini"), Utf16(after)) << "UTF-16 stays UTF-16";
}

class ScenarioMachineTest : public ::testing::Test {
protected:
    // Parses before setting up, and keeps the scenario in the fixture because the tests later pass
    // its events to the switch functions. The name given here is the one error messages begin
    // with.
    void Build(const std::string& text) {
        scenario = vt::ParseScenario(text, "test.scenario");
        vt::SetUpMachine(machine, scenario, kData, temp);
    }
    ProductType Product() { return CKeypanelLink().GetProductType(); }
    // Events count from 0 in the order of the text; at() throws for an index past the last one.
    const vt::Event& EventAt(std::size_t i) { return scenario.events.at(i); }

    sim::Machine machine;
    vt::TempFolder temp;
    vt::Scenario scenario;
};

TEST_F(ScenarioMachineTest, EachProductIsDetectedAsWhatItClaims) {
    // The last case starts from no product and adds the registry values by hand: Type 2 alone
    // turns it into a convertible. The backslashes are escaped twice, once for C++ and once for
    // the registry text, so the folder is C:\PXM.
    const std::pair<const char*, ProductType> cases[] = {
        {"product slate", PRODUCT_SLATE},
        {"product convertible", PRODUCT_CONVERTIBLE},
        {"product note", PRODUCT_NOTE},
        {"product none", PRODUCT_UNKNOWN},
        {"product none\nregistry\n[HKEY_LOCAL_MACHINE\\Software\\Korvane\\PXM]\n"
         "\"InstallDir\"=\"C:\\\\PXM\"\n\"Type\"=dword:00000002\nend",
         PRODUCT_CONVERTIBLE},
    };
    for (const auto& [text, product] : cases) {
        // CKeypanelLink is handed no machine, so the check relies on it finding this one, built
        // last, while the fixture's own machine is still alive.
        sim::Machine fresh;
        vt::TempFolder folder;
        vt::Scenario s = vt::ParseScenario(text, "test.scenario");
        vt::SetUpMachine(fresh, s, kData, folder);
        EXPECT_EQ(CKeypanelLink().GetProductType(), product) << text;
    }
}

TEST_F(ScenarioMachineTest, DockAndTabletModeMoveTheButtonDriversSwitches) {
    Build("product convertible\n1s dock\n2s tablet-mode on\n3s undock\n4s tablet-mode off\n");
    // One link serves the whole test, so it has to read the switches anew at each call and not
    // keep its first answer.
    CKeypanelLink link;
    EXPECT_EQ(link.UpdateTabletState(0), TABLET_OFF);
    EXPECT_EQ(link.GetDockState(), DOCK_UNDOCKED);
    vt::SetDocked(machine, scenario, EventAt(0), true);
    vt::SetTabletMode(machine, scenario, EventAt(1), true);
    EXPECT_EQ(link.UpdateTabletState(0), TABLET_ON);
    EXPECT_EQ(link.GetDockState(), DOCK_DOCKED);
    // Masked, because the tablet-mode switch has been moved as well and may have its own bit in
    // the same word.
    EXPECT_EQ(machine.embeddedController.switchStatus & sim::EmbeddedController::kCradle,
              sim::EmbeddedController::kCradle)
        << "the dock is the cradle";
    vt::SetDocked(machine, scenario, EventAt(2), false);
    vt::SetTabletMode(machine, scenario, EventAt(3), false);
    EXPECT_EQ(link.UpdateTabletState(0), TABLET_OFF);
    EXPECT_EQ(link.GetDockState(), DOCK_UNDOCKED);
    // Here the whole word is compared: both switches must have cleared whatever they set.
    EXPECT_EQ(machine.embeddedController.switchStatus, 0u);
}

TEST_F(ScenarioMachineTest, AnInvertedSwitchReportsTheOtherStateUnderVarexMode) {
    Build("product convertible\nsetting [System] VarexMode=1\n1s tablet-mode on\n");
    vt::SetTabletMode(machine, scenario, EventAt(0), true);
    // The switch is moved once and read twice. Only the reader told of mode 1 sees tablet mode on;
    // read with mode 0, the same position means off.
    EXPECT_EQ(CKeypanelLink().UpdateTabletState(1), TABLET_ON);
    EXPECT_EQ(CKeypanelLink().UpdateTabletState(0), TABLET_OFF);
}

TEST_F(ScenarioMachineTest, ASwitchTheMachineLacksIsAnErrorOfTheEventsLine) {
    Build("product note\n\n1s tablet-mode on\n");
    try {
        vt::CheckSwitches(machine, scenario);
        ADD_FAILURE() << "a note has no tablet-mode switch";
    } catch (const vt::ScenarioError& e) {
        // rfind from position 0 can only match at the start, which makes this a prefix test; the
        // message may go on after it.
        EXPECT_EQ(std::string(e.what()).rfind("test.scenario:3: the machine has no tablet-mode "
                                              "switch",
                                              0),
                  0u)
            << e.what();
    }
    sim::Machine fresh;
    vt::TempFolder folder;
    vt::Scenario s = vt::ParseScenario("product none\n1s dock\n", "test.scenario");
    vt::SetUpMachine(fresh, s, kData, folder);
    EXPECT_THROW(vt::CheckSwitches(fresh, s), vt::ScenarioError);
}

TEST_F(ScenarioMachineTest, TheProgramFolderHoldsTheDataWithTheScenariosChanges) {
    Build("setting [DefaultSetting] ObserveInterval=700\nunset [System] HideTTIcon\n"
          "language 0x0407\ndebug-level 3\nwindows 6.0\ndisplay clone 180\n"
          "access-library no-gain\n");
    // Gets no path, so the machine with its program folder must have been built first.
    CSettingMgr settings;
    EXPECT_EQ(settings.GetDefaultSetting(u"ObserveInterval"), 700) << "German, UTF-16";
    // -1 is the answer for a key that is not in the file.
    EXPECT_EQ(settings.GetSystemSetting(u"HideTTIcon"), -1);
    EXPECT_EQ(settings.GetDefaultSetting(u"GrvSensitivityTime"), 1000) << "the rest as shipped";
    EXPECT_TRUE(std::filesystem::exists(kData / "German" / "setting.ini"));
    // substr(2) drops the byte order mark, which stands only at the start of a file and would keep
    // the text from being found in the middle.
    EXPECT_NE(
        ReadBytes(kData / "German" / "setting.ini").find(Utf16("ObserveInterval=500").substr(2)),
        std::string::npos)
        << "the shipped data stays as it is";
    EXPECT_EQ(machine.registry.GetDword(win::HKEY_LOCAL_MACHINE, vt::kProductKey, u"DebugLevel"),
              3u);
    EXPECT_EQ(machine.version.minor, 0u);
    // ASSERT, since the next line indexes the list.
    ASSERT_EQ(machine.display.monitors.size(), 2u);
    EXPECT_EQ(machine.display.monitors[0].rotation, win::DISPLAYCONFIG_ROTATION_ROTATE180);
    // The library without gain reports no gain information, yet the shock sensor's driver is still
    // installed.
    EXPECT_EQ(machine.embeddedController.gainInfo, 0u);
    EXPECT_TRUE(machine.shockSensorDriver.installed);
}

} // namespace
