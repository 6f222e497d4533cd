// The installation data in data/, read as the system reads it: copied into the program folder
// and found through Language.ini.
#include "harness.h"
#include "test_files.h"

#include "platform/strings.h"
#include "support/CLocalPath.h"
#include "support/CSettingMgr.h"
#include "support/CTextMgr.h"
#include "support/GetModuleFilePath.h"

#include <map>
#include <string>

namespace {

// Reads the shipped Language.ini and the two setting.ini files through the program's own classes,
// from copies the fixture puts into the program folder. Two tests open each language's file
// directly with CTextMgr and hold its texts and numbers against kTexts and kSettings; another
// looks at the German characters. The last goes through the language lookup and CSettingMgr,
// whatever language the machine has. A text or setting added to the data is checked once it stands
// in these tables.
const std::string kData = ORIENTIX_SOURCE_DIR "/data/";
// Folder names below data/. SetUp copies their files one by one, so a new language needs a line
// there as well.
const char16_t* const kLanguages[] = {u"English", u"German"};

// Where each text is shown limits its length (the tray tip, the balloon title and text, the
// message box, the menu).
struct Text {
    const char16_t* key;
    // In UTF-16 units without the terminating zero; a text of exactly this length passes.
    std::size_t limit;
};
// 127, 63 and 255 are what the tip, the balloon title and the balloon text of NOTIFYICONDATAW hold
// beside the terminating zero (128, 64 and 256 units).
const Text kTexts[] = {
    {u"IDS_APP_TITLE", 63},        {u"IDS_MENU_PAUSE", 511},         {u"IDS_MENU_RESUME", 511},
    {u"IDS_MENU_AUTOPAUSE", 511},  {u"IDS_MENU_BALLOON_PAUSE", 511}, {u"IDS_MENU_CALIBRATION", 511},
    {u"IDS_MENU_HELP", 511},       {u"IDS_MENU_EXIT", 511},          {u"IDS_BALLOON_PAUSE", 255},
    {u"IDS_BALLOON_UNPAUSE", 255}, {u"MSG_CALIBRATESTART", 259},     {u"MSG_CALIBRATEERROR", 259},
    {u"MSG_CALIBRATEEND", 259},    {u"IDS_TIP_PAUSED", 127},
};

// Every integer key, with the range in which it works as intended (docs/settings.md).
struct Setting {
    const char16_t* section;
    const char16_t* key;
    // Both ends belong to the range.
    int low;
    int high;
};
const Setting kSettings[] = {
    {u"DefaultSetting", u"ObserveInterval", 1, 60000},
    {u"DefaultSetting", u"GrvSensitivityTime", 1, 60000},
    {u"DefaultSetting", u"GrvSensitivityPitch", 1, 29},
    {u"DefaultSetting", u"GrvSensitivityRoll", 1, 29},
    {u"DefaultSetting", u"Pause", 0, 1},
    {u"DefaultSetting", u"AutoPause", 0, 1},
    {u"DefaultSetting", u"ShowBalloonPause", 0, 1},
    {u"DefaultSetting", u"GainControlRange", 1, 46340},
    {u"System", u"VarexMode", 0, 1},
    {u"System", u"DirectioLimit_0", 0, 1},
    {u"System", u"DirectioLimit_90", 0, 1},
    {u"System", u"DirectioLimit_180", 0, 1},
    {u"System", u"DirectioLimit_270", 0, 1},
    {u"System", u"EnableBalloonPause", 0, 1},
    {u"System", u"EnableGainControl", 0, 1},
    {u"System", u"HideTTIcon", 0, 1},
    {u"System", u"DisableTTIconColorChange", 0, 1},
    {u"System", u"LandscapeWithKeyboard", 0, 1},
    {u"System", u"ShowPauseMark", 0, 1},
};

class ShippedDataTest : public harness::PlatformTest {
protected:
    // The base class comes first, since the files are placed in the program folder of the platform
    // it prepares.
    void SetUp() override {
        PlatformTest::SetUp();
        files_ = std::make_unique<harness::TestFiles>(harness::TestFiles::InProgramFolder());
        files_->CopyFromSource(kData + "Language.ini", u"Language.ini");
        files_->CopyFromSource(kData + "English/setting.ini", u"English\\setting.ini");
        files_->CopyFromSource(kData + "German/setting.ini", u"German\\setting.ini");
    }
    // The reverse order of SetUp: the files go while the platform is still in place.
    void TearDown() override {
        files_.reset();
        PlatformTest::TearDown();
    }

    std::unique_ptr<harness::TestFiles> files_;
};

// Measures the texts as CTextMgr returns them, with escapes already turned into characters: a line
// break written as \r\n takes four characters in the file and counts as two here.
TEST_F(ShippedDataTest, EveryLanguageHasEveryTextWithinItsLimit) {
    for (const char16_t* language : kLanguages) {
        std::u16string file = files_->Path(std::u16string(language) + u"\\setting.ini");
        CTextMgr texts(file.c_str(), u"Daemon");
        for (const Text& t : kTexts) {
            std::u16string text = texts.GetText(t.key);
            std::string where = harness::Narrow(language) + " " + harness::Narrow(t.key);
            EXPECT_FALSE(text.empty()) << where;
            EXPECT_LE(text.size(), t.limit) << where;
            // A backslash left over is an escape the texts do not know.
            EXPECT_EQ(text.find(u'\\'), std::u16string::npos) << where;
        }
    }
}

TEST_F(ShippedDataTest, EveryLanguageHasTheSameSettingsInTheirRanges) {
    std::map<std::u16string, std::u16string> first;
    for (const char16_t* language : kLanguages) {
        std::u16string file = files_->Path(std::u16string(language) + u"\\setting.ini");
        for (const Setting& s : kSettings) {
            // The section is fixed when a CTextMgr is made, so each row gets its own.
            CTextMgr texts(file.c_str(), s.section);
            std::u16string text = texts.GetText(s.key);
            std::string where = harness::Narrow(language) + " " + harness::Narrow(s.key);
            ASSERT_FALSE(text.empty()) << where;
            int value = win::_wtoi(text.c_str());
            // Writing the number back shows what _wtoi lets through: "5 ms" and "05" both read as
            // 5, but neither equals the "5" written here. 16 units hold any int, the longest being
            // "-2147483648" with 11 characters and the zero.
            char16_t canonical[16];
            win::StringCchPrintfW(canonical, 16, u"%d", value);
            EXPECT_EQ(text, canonical) << where << ": a plain decimal number";
            EXPECT_GE(value, s.low) << where;
            EXPECT_LE(value, s.high) << where;
            // emplace leaves an existing entry alone: English is compared with itself, German with
            // the English text. The map knows the key without its section, so a key name must not
            // appear in both sections with different values.
            auto [it, inserted] = first.emplace(s.key, text);
            EXPECT_EQ(it->second, text) << where << " differs between the languages";
        }
    }
    // The roll band lies within the pitch tilt (30 - pitch), where it is used unchanged.
    CTextMgr english(files_->Path(u"English\\setting.ini").c_str(), u"DefaultSetting");
    // English stands for both, since the loop has already compared the languages.
    int pitch = win::_wtoi(english.GetText(u"GrvSensitivityPitch"));
    int roll = win::_wtoi(english.GetText(u"GrvSensitivityRoll"));
    // A pitch of 20 allows a roll of up to 10; the highest pitch in the table, 29, still leaves 1,
    // the lowest roll there.
    EXPECT_LE(roll, 30 - pitch);
}

TEST_F(ShippedDataTest, GermanTextsKeepTheirUmlauts) {
    CTextMgr texts(files_->Path(u"German\\setting.ini").c_str(), u"Daemon");
    // Made a std::u16string so that the contents are compared, as EXPECT_EQ on two pointers
    // compares addresses.
    EXPECT_EQ(std::u16string(texts.GetText(u"IDS_BALLOON_UNPAUSE")),
              u"Die Bildschirmdrehung l\u00e4uft wieder.");
    std::u16string start = texts.GetText(u"MSG_CALIBRATESTART");
    EXPECT_NE(start.find(u"Ersch\u00fctterungssensor"), std::u16string::npos);
    // The question is followed by an empty line, so both escaped line breaks must arrive as real
    // ones.
    EXPECT_NE(start.find(u"?\r\n\r\n"), std::u16string::npos);
}

// Whatever the machine's language, the lookup finds a shipped setting.ini, and the settings
// manager reads the installation's choices through it.
TEST_F(ShippedDataTest, TheMachinesLanguageFindsItsSettings) {
    char16_t found[kPathSize];
    ASSERT_EQ(CLocalPath().GetLocalFilePath(found, u"setting.ini"), 1);
    std::u16string path = found;
    // Which folder comes back depends on the machine's language, so either is accepted. The
    // settings checked below are the same in both.
    EXPECT_TRUE(path == files_->Path(u"English\\setting.ini") ||
                path == files_->Path(u"German\\setting.ini"))
        << harness::Narrow(path);

    CSettingMgr settings;
    for (const Setting& s : kSettings) {
        // CSettingMgr has one getter for each section, so the row's section picks the call.
        int value = std::u16string(s.section) == u"System" ? settings.GetSystemSetting(s.key)
                                                           : settings.GetDefaultSetting(s.key);
        EXPECT_GE(value, s.low) << harness::Narrow(s.key);
        EXPECT_LE(value, s.high) << harness::Narrow(s.key);
    }
    // Without stored choices: rotation on, auto-pause off, the balloon on pause shown.
    EXPECT_EQ(settings.GetPause(), 0);
    EXPECT_EQ(settings.GetAutoPause(), 0);
    EXPECT_EQ(settings.GetBalloonPause(), 1);
}

} // namespace
