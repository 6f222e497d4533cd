// The program folder and the language lookup on machines the test shapes: where the executable
// lies, and which language the system has.
#include "harness.h"
#include "test_files.h"

#include "platform/sim/machine.h"
#include "support/CLocalPath.h"
#include "support/CSettingMgr.h"
#include "support/CTextMgr.h"
#include "support/GetModuleFilePath.h"

#include <string>

namespace {

// Gives the simulated machine an executable path or a system language and checks what
// GetModuleFilePath and CLocalPath make of it. The first tests build paths beside the executable,
// up to the 259 characters that fit and beyond. The others put a Language.ini into the program
// folder and look at which language folder's setting.ini is chosen, with the shipped data as far
// as the menu text and a setting read from it. The machine is shared by the cases of a test, so
// each case sets its state before the call.
const std::string kData = ORIENTIX_SOURCE_DIR "/data/";

class LanguageLookupTest : public harness::PlatformTest {
protected:
    static sim::Machine& Machine() { return sim::Machine::Current(); }

    static std::u16string ModuleFilePath(const char16_t* name) {
        char16_t out[kPathSize];
        // A mark that shows whether the buffer was written: if the call left it alone, the result
        // would begin with '#' and not pass for the empty text.
        out[0] = u'#';
        GetModuleFilePath(name, out);
        return out;
    }
    // Checks on each call that the return value agrees with the buffer, 1 with a path and 0 with
    // an empty text, so the tests need to compare the path alone.
    static std::u16string Locate() {
        char16_t out[kPathSize];
        int result = CLocalPath().GetLocalFilePath(out, u"setting.ini");
        EXPECT_EQ(result, out[0] != 0 ? 1 : 0);
        return out;
    }
};

TEST_F(LanguageLookupTest, ProgramFolderOfTheExecutablesPath) {
    struct Case {
        std::u16string executable;
        std::u16string languageIni;
    };
    // 3 + 240 + 1 = 244 characters. The last case adds 259 - 244 - 4 = 11 letters and the 4 of
    // ".ini", which makes 259.
    const std::u16string deep = u"C:\\" + std::u16string(240, u'd') + u"\\";
    const Case cases[] = {
        {u"C:\\Program Files\\Korvane\\Orientix\\orientix.exe",
         u"C:\\Program Files\\Korvane\\Orientix\\Language.ini"},
        {u"D:\\orientix.exe", u"D:\\Language.ini"},
        {u"\\\\server\\tools\\Orientix\\orientix.exe",
         u"\\\\server\\tools\\Orientix\\Language.ini"},
        // Exactly 259 characters still fit.
        {deep + u"o.exe", deep + std::u16string(259 - deep.size() - 4, u'L') + u".ini"},
    };
    for (const Case& c : cases) {
        Machine().files.executablePath = c.executable;
        // The name to ask for is what follows the last backslash of the expected path.
        std::u16string name = c.languageIni.substr(c.languageIni.rfind(u'\\') + 1);
        EXPECT_EQ(ModuleFilePath(name.c_str()), c.languageIni) << harness::Narrow(c.executable);
    }
}

// A cut path names some other file: the result is the empty text instead.
TEST_F(LanguageLookupTest, ProgramFolderPathsThatDoNotFitAreEmpty) {
    const std::u16string deep = u"C:\\" + std::u16string(240, u'd') + u"\\";
    struct Case {
        const char* name;
        std::u16string executable;
        std::u16string file;
    };
    // The first result has 244 + 16 = 260 characters, one too many. In the second the executable's
    // own path has 316. In the third that path has 259 and fits, but its folder with the backslash
    // (258) and Language.ini (12) make 270.
    const Case cases[] = {
        {"result of 260 characters", deep + u"o.exe", std::u16string(260 - deep.size(), u'L')},
        {"executable's path cut by GetModuleFileNameW",
         u"C:\\" + std::u16string(300, u'x') + u"\\orientix.exe", u"Language.ini"},
        {"directory of 256 characters", u"C:\\" + std::u16string(254, u'd') + u"\\o",
         u"Language.ini"},
    };
    for (const Case& c : cases) {
        Machine().files.executablePath = c.executable;
        EXPECT_EQ(ModuleFilePath(c.file.c_str()), u"") << c.name;
    }
}

// The key is compared as text and not as a number: language 0x0007 is looked up as "0x0007", so
// "0x7" is not found, and neither is "0x00c07" for 0x0c07. Upper and lower case are alike, and
// spaces around the name and the value are dropped.
TEST_F(LanguageLookupTest, LanguageKeyHasFourLowercaseHexDigitsAndMatchesAnyCase) {
    struct Case {
        win::LANGID language;
        const char* entry; // the Language.ini line naming folder "Mine"
        bool found;
    };
    const Case cases[] = {
        {0x0411, "0x0411=Mine", true},   {0x040C, "0x040c=Mine", true},
        {0x040C, "0x040C=Mine", true},   {0x040C, "0X040C=Mine", true},
        {0x0007, "0x0007=Mine", true},   {0x0007, "0x7=Mine", false},
        {0x0407, "0x407=Mine", false},   {0x0c07, "0x0C07 = Mine ", true},
        {0x0c07, "0x00c07=Mine", false}, {0xFFFF, "0xffff=Mine", true},
    };
    for (const Case& c : cases) {
        Machine().locale.systemDefaultLangID = c.language;
        harness::TestFiles files = harness::TestFiles::InProgramFolder();
        files.Write(u"Language.ini",
                    std::string("[Folder]\r\n") + c.entry + "\r\nDefault=Fallback\r\n");
        // The files may be empty, as the lookup asks whether they are there. With both present, a
        // key that is not found leads to a definite other path.
        files.Write(u"Mine\\setting.ini", "");
        files.Write(u"Fallback\\setting.ini", "");
        EXPECT_EQ(Locate(), files.Path(c.found ? u"Mine\\setting.ini" : u"Fallback\\setting.ini"))
            << c.entry;
    }
}

// Follows the shipped files from the language ID to the menu text. The German IDs of Germany,
// Switzerland and Austria (0x0407, 0x0807, 0x0c07) share one folder, while a Japanese system
// (0x0411) gets the English default.
TEST_F(LanguageLookupTest, ShippedDataChoosesTheLanguageFolder) {
    struct Case {
        win::LANGID language;
        const char16_t* folder;
        const char16_t* pauseMenu;
    };
    const Case cases[] = {
        {0x0409, u"English", u"&Pause Rotation"},  {0x0407, u"German", u"Drehung &anhalten"},
        {0x0807, u"German", u"Drehung &anhalten"}, {0x0c07, u"German", u"Drehung &anhalten"},
        {0x0809, u"English", u"&Pause Rotation"}, // not listed: the default
        {0x0411, u"English", u"&Pause Rotation"},
    };
    // Placed once for all cases, since just the language ID changes between them.
    harness::TestFiles files = harness::TestFiles::InProgramFolder();
    files.CopyFromSource(kData + "Language.ini", u"Language.ini");
    files.CopyFromSource(kData + "English/setting.ini", u"English\\setting.ini");
    files.CopyFromSource(kData + "German/setting.ini", u"German\\setting.ini");
    for (const Case& c : cases) {
        Machine().locale.systemDefaultLangID = c.language;
        std::u16string found = Locate();
        EXPECT_EQ(found, files.Path(std::u16string(c.folder) + u"\\setting.ini")) << c.language;
        CTextMgr texts(found.c_str(), u"Daemon");
        EXPECT_EQ(std::u16string(texts.GetText(u"IDS_MENU_PAUSE")), c.pauseMenu) << c.language;
        // Both languages have 500 here, so this shows that the settings manager finds a
        // setting.ini for the ID, not which one.
        EXPECT_EQ(CSettingMgr().GetDefaultSetting(u"ObserveInterval"), 500) << c.language;
    }
}

// The shipped Language.ini still names the German folder for 0x0407, but a folder without a
// setting.ini is passed over and the default is used.
TEST_F(LanguageLookupTest, WithoutTheGermanFolderGermanMachinesUseTheDefault) {
    Machine().locale.systemDefaultLangID = 0x0407;
    harness::TestFiles files = harness::TestFiles::InProgramFolder();
    files.CopyFromSource(kData + "Language.ini", u"Language.ini");
    files.CopyFromSource(kData + "English/setting.ini", u"English\\setting.ini");
    EXPECT_EQ(Locate(), files.Path(u"English\\setting.ini"));
}

} // namespace
