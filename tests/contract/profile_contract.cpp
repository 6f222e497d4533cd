// What the settings and texts rely on of INI files and of path splitting, on the sim and under
// Wine alike. The INI files are written by the test itself, into a temporary folder.
#include "harness.h"
#include "test_files.h"

#include "platform/paths.h"
#include "platform/profile.h"

#include <string>

#if defined(ORIENTIX_BACKEND_WIN32)
#include <stdlib.h> // the C runtime's own _wsplitpath_s, to compare with
#endif

namespace {

using harness::Narrow;

// Lines end in CR LF, LF alone, or nothing at the very end; values carry blanks and tabs.
const char kAnsiIni[] = "; installation data\r\n"
                        "[Folder]\r\n"
                        "0x0409=English\r\n"
                        "Default = Fallback Folder   \r\n"
                        "  Spaced Key   =  \t value with  blanks inside \t \n"
                        "Empty=\r\n"
                        "NoEquals\r\n"
                        "Quoted=\"quoted value\"\r\n"
                        "Single='single'\r\n"
                        "Unbalanced=\"open\r\n"
                        "Inner=say \"hi\" now\r\n"
                        "[Second]\r\n"
                        "key=second section\r\n"
                        "Default=not the first";

// Gives each test a fresh temporary folder holding ansi.ini. Lookup wraps the call under test, so
// the tests only compare the text and the length it returned.
class ProfileContract : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Held by pointer so that the folder is made after the base class is set up and given up
        // before the base class is torn down.
        files_ = std::make_unique<harness::TestFiles>(harness::TestFiles::InTempFolder());
        files_->Write(u"ansi.ini", kAnsiIni);
    }
    void TearDown() override {
        files_.reset();
        PlatformTest::TearDown();
    }

    // The text a lookup gives, and its length as the result reports it.
    struct Read {
        std::u16string text;
        // Counts the characters copied, without the terminator.
        win::DWORD result = 0;
    };
    static Read Lookup(const std::u16string& file, const char16_t* section, const char16_t* key,
                       const char16_t* fallback = u"", win::DWORD size = 64) {
        // The '#' filling makes a missing terminator visible. The buffer has one character more
        // than the call is told: with size 5, "Fall" and its zero fit, while an unterminated
        // "Fallb" would be read back as "Fallb#".
        std::u16string buffer(size + 1, u'#');
        Read r;
        r.result = win::GetPrivateProfileStringW(section, key, fallback, buffer.data(), size,
                                                 file.c_str());
        // Assigning from c_str() stops at the first zero, so the text is found independently of
        // the reported length and the two can be checked against each other.
        r.text = buffer.c_str();
        return r;
    }
    std::u16string Ansi() const { return files_->Path(u"ansi.ini"); }

    std::unique_ptr<harness::TestFiles> files_;
};

TEST_F(ProfileContract, SectionAndKeyMatchWithoutRegardToCaseOrBlanks) {
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"0x0409").text, u"English");
    EXPECT_EQ(Lookup(Ansi(), u"FOLDER", u"0X0409").text, u"English");
    EXPECT_EQ(Lookup(Ansi(), u"folder", u"default").text, u"Fallback Folder");
    // Blanks are dropped around the names on both sides, in the file and in the arguments. In the
    // value, the outer blanks and tabs go but the double blank inside stays. This line of the file
    // also ends in LF alone.
    EXPECT_EQ(Lookup(Ansi(), u" Folder ", u"  spaced key ").text, u"value with  blanks inside");
    // A key of the same name in a later section does not count.
    EXPECT_EQ(Lookup(Ansi(), u"second", u"KEY").text, u"second section");
    // This is the file's last line, which has no line end and must still be read.
    EXPECT_EQ(Lookup(Ansi(), u"Second", u"Default").text, u"not the first");
}

TEST_F(ProfileContract, ValueComesWithoutTheBlanksAroundItAndWithoutEnclosingQuotes) {
    Read r = Lookup(Ansi(), u"Folder", u"Default");
    EXPECT_EQ(r.text, u"Fallback Folder");
    // 8 + 1 + 6 characters: the three blanks that follow the value in the file are not counted.
    EXPECT_EQ(r.result, 15u);
    // Double and single quotes are removed only as a pair around the whole value. A lone opening
    // quote and a pair in the middle of the text both stay, as the last two checks show.
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"Quoted").text, u"quoted value");
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"Single").text, u"single");
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"Unbalanced").text, u"\"open");
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"Inner").text, u"say \"hi\" now");
}

TEST_F(ProfileContract, ValueIsCutToSizeMinusOneAndAlwaysTerminated) {
    struct Case {
        win::DWORD size;
        const char16_t* text;
    };
    // Size 16 holds the 15 characters and the terminator, 15 already loses the last letter, and 1
    // leaves room for the terminator alone, so the result is 0.
    const Case cases[] = {
        {16, u"Fallback Folder"}, {15, u"Fallback Folde"}, {5, u"Fall"}, {2, u"F"}, {1, u""}};
    for (const Case& c : cases) {
        Read r = Lookup(Ansi(), u"Folder", u"Default", u"", c.size);
        EXPECT_EQ(r.text, c.text) << "size " << c.size;
        // The result is the length after cutting, not the length needed. A result of size - 1
        // therefore doesn't prove a cut: size 16 gives 15 with the value complete.
        EXPECT_EQ(r.result, std::u16string(c.text).size()) << "size " << c.size;
    }
}

TEST_F(ProfileContract, DefaultWhenFileSectionOrKeyIsMissing) {
    const std::u16string missingFile = files_->Path(u"absent.ini");
    EXPECT_EQ(Lookup(missingFile, u"Folder", u"Default", u"dflt").text, u"dflt");
    EXPECT_EQ(Lookup(u"", u"Folder", u"Default", u"dflt").text, u"dflt");
    // A folder's path in place of a file gives the default too.
    EXPECT_EQ(Lookup(files_->Folder(), u"Folder", u"Default", u"dflt").text, u"dflt");
    EXPECT_EQ(Lookup(Ansi(), u"Absent", u"Default", u"dflt").text, u"dflt");
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"Absent", u"dflt").text, u"dflt");
    // A line without "=" is no value.
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"NoEquals", u"dflt").text, u"dflt");
    // The default loses its trailing blanks and is cut like a value.
    EXPECT_EQ(Lookup(Ansi(), u"Folder", u"Absent", u"dflt   ").text, u"dflt");
    // Size 4 leaves room for three characters and the terminator.
    Read cut = Lookup(Ansi(), u"Folder", u"Absent", u"default", 4);
    EXPECT_EQ(cut.text, u"def");
    EXPECT_EQ(cut.result, 3u);
    // The empty default, as the system passes it.
    Read empty = Lookup(Ansi(), u"Folder", u"Absent");
    EXPECT_EQ(empty.text, u"");
    // An empty value gives the same text and result, so a caller who must tell a missing key from
    // an empty one needs a default that is not empty.
    EXPECT_EQ(empty.result, 0u);
}

TEST_F(ProfileContract, EmptyValueIsEmptyNotTheDefault) {
    // The key is there with nothing after its "=", and that counts as found, so "dflt" must not
    // appear.
    Read r = Lookup(Ansi(), u"Folder", u"Empty", u"dflt");
    EXPECT_EQ(r.text, u"");
    EXPECT_EQ(r.result, 0u);
}

TEST_F(ProfileContract, Utf16FileWithByteOrderMarkKeepsItsCharacters) {
    // The byte order mark at the start marks the file as UTF-16. The lookups below also show that
    // names match without regard to case and that outer blanks are dropped, just as in the ANSI
    // file.
    files_->Write(
        u"unicode.ini",
        harness::Utf16LeWithBom(u"[Daemon]\r\n"
                                u"IDS_MENU_PAUSE = Drehung anhalten \r\n"
                                u"IDS_MENU_EXIT=Beenden (\u00c4nderungen gr\u00fc\u00dfen)\r\n"
                                u"IDS_JA=\u56de\u8ee2\u3092\u4e00\u6642\u505c\u6b62\r\n"));
    const std::u16string file = files_->Path(u"unicode.ini");
    EXPECT_EQ(Lookup(file, u"daemon", u"ids_menu_pause").text, u"Drehung anhalten");
    EXPECT_EQ(Lookup(file, u"Daemon", u"IDS_MENU_EXIT").text,
              u"Beenden (\u00c4nderungen gr\u00fc\u00dfen)");
    // These characters would be lost in a conversion through a Western ANSI code page, so the
    // check shows that the text stays UTF-16 all the way.
    EXPECT_EQ(Lookup(file, u"Daemon", u"IDS_JA").text,
              u"\u56de\u8ee2\u3092\u4e00\u6642\u505c\u6b62");
}

TEST_F(ProfileContract, EveryLookupReadsTheFileAfresh) {
    files_->Write(u"changing.ini", "[DefaultSetting]\r\nPause=0\r\n");
    const std::u16string file = files_->Path(u"changing.ini");
    EXPECT_EQ(Lookup(file, u"DefaultSetting", u"Pause").text, u"0");
    // Same path, new content: a lookup that kept the file from the call before would still answer
    // "0".
    files_->Write(u"changing.ini", "[DefaultSetting]\r\nPause=1\r\n");
    EXPECT_EQ(Lookup(file, u"DefaultSetting", u"Pause").text, u"1");
}

TEST_F(ProfileContract, EmptyOrBinaryFileHasNoValues) {
    files_->Write(u"empty.ini", "");
    const char binary[] = "\x00\x01\x02[Folder\x00]\r\nDefault\x00=\xff\xfe";
    // The length is given because the data holds zero bytes: built from the pointer alone, the
    // string would end at the very first one. The - 1 leaves out the literal's own terminator.
    files_->Write(u"binary.ini", std::string(binary, sizeof(binary) - 1));
    EXPECT_EQ(Lookup(files_->Path(u"empty.ini"), u"Folder", u"Default", u"dflt").text, u"dflt");
    EXPECT_EQ(Lookup(files_->Path(u"binary.ini"), u"Folder", u"Default", u"dflt").text, u"dflt");
}

TEST(SplitPathContract, PartsOfAPath) {
    struct Case {
        const char16_t* path;
        const char16_t* drive;
        const char16_t* dir;
        const char16_t* name;
        const char16_t* ext;
    };
    // The drive keeps its colon and the folder its last slash, of either kind; a server and share
    // count as folder. The extension starts at the last dot after the last slash: "a.b.exe" splits
    // into "a.b" and ".exe", "dir.d\file" has none, and ".hidden" is all extension with an empty
    // name.
    const Case cases[] = {
        {u"C:\\Program Files\\Korvane\\Orientix\\orientix.exe", u"C:",
         u"\\Program Files\\Korvane\\Orientix\\", u"orientix", u".exe"},
        {u"C:\\orientix.exe", u"C:", u"\\", u"orientix", u".exe"},
        {u"\\\\server\\share\\Orientix\\a.b.exe", u"", u"\\\\server\\share\\Orientix\\", u"a.b",
         u".exe"},
        {u"D:/mixed/slashes\\name", u"D:", u"/mixed/slashes\\", u"name", u""},
        {u"C:relative.txt", u"C:", u"", u"relative", u".txt"},
        {u"dir.d\\file", u"", u"dir.d\\", u"file", u""},
        {u".hidden", u"", u"", u"", u".hidden"},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        // Room for the letter, the colon and the terminator.
        char16_t drive[3];
        char16_t dir[256];
        char16_t name[256];
        char16_t ext[256];
        EXPECT_EQ(win::_wsplitpath_s(c.path, drive, 3, dir, 256, name, 256, ext, 256), 0);
        EXPECT_EQ(std::u16string(drive), c.drive) << Narrow(c.path);
        EXPECT_EQ(std::u16string(dir), c.dir) << Narrow(c.path);
        EXPECT_EQ(std::u16string(name), c.name) << Narrow(c.path);
        EXPECT_EQ(std::u16string(ext), c.ext) << Narrow(c.path);
#if defined(ORIENTIX_BACKEND_WIN32)
        wchar_t crtDrive[3];
        wchar_t crtDir[256];
        wchar_t crtName[256];
        wchar_t crtExt[256];
        // The same path goes through the C runtime and is compared with what the platform function
        // gave. The casts hold because wchar_t has 16 bits on Windows, as char16_t does.
        ASSERT_EQ(::_wsplitpath_s(reinterpret_cast<const wchar_t*>(c.path), crtDrive, 3, crtDir,
                                  256, crtName, 256, crtExt, 256),
                  0);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(crtDrive)), drive);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(crtDir)), dir);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(crtName)), name);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(crtExt)), ext);
#endif
    }
}

// Only the parts asked for are filled. A part that does not fit empties every part (the C
// runtime would also call its invalid-parameter handler, so it is not compared here).
TEST(SplitPathContract, PartsNotAskedForAndPartsThatDoNotFit) {
    // Filled beforehand, so a drive that was left unwritten would show.
    char16_t drive[3] = u"xx";
    char16_t dir[8];
    // A null buffer with size 0 means the part is not wanted. "\Lib\" takes 6 of the 8 characters,
    // its terminator included.
    EXPECT_EQ(win::_wsplitpath_s(u"C:\\Lib\\x.dll", drive, 3, dir, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(std::u16string(drive), u"C:");
    EXPECT_EQ(std::u16string(dir), u"\\Lib\\");

    // "\Longer\" alone has 8 characters and needs 9 with its terminator. The drive would fit, yet
    // it comes back empty as well.
    EXPECT_EQ(win::_wsplitpath_s(u"C:\\Longer\\x.dll", drive, 3, dir, 8, nullptr, 0, nullptr, 0),
              win::kErrnoRange);
    EXPECT_EQ(std::u16string(drive), u"");
    EXPECT_EQ(std::u16string(dir), u"");

    // "C:" needs 3 characters with its terminator, so a size of 2 is out of range.
    EXPECT_EQ(win::_wsplitpath_s(u"C:\\x", drive, 2, dir, 8, nullptr, 0, nullptr, 0),
              win::kErrnoRange);
    EXPECT_EQ(win::_wsplitpath_s(nullptr, drive, 3, dir, 8, nullptr, 0, nullptr, 0),
              win::kErrnoInvalid);
    // A null buffer with a size other than 0 contradicts itself and is refused as invalid, unlike
    // the null and 0 pairs beside it.
    EXPECT_EQ(win::_wsplitpath_s(u"C:\\x", nullptr, 3, dir, 8, nullptr, 0, nullptr, 0),
              win::kErrnoInvalid);
}

} // namespace
