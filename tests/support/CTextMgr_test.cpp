/*
 * These tests write small ini files into a temporary folder and check the texts that CTextMgr
 * returns for a key in its current section. Each lookup goes back to the file, cuts the value to
 * 511 characters and then turns the typed sequence \r\n into a real line break, in that order. A
 * missing file, section or key gives an empty text and not a null pointer.
 */
#include "harness.h"
#include "test_files.h"

#include "support/CTextMgr.h"

#include <string>

namespace {

class CTextMgrTest : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        files_ = std::make_unique<harness::TestFiles>(harness::TestFiles::InTempFolder());
    }
    void TearDown() override {
        files_.reset();
        PlatformTest::TearDown();
    }

    // setting.ini with the given [Daemon] lines, ANSI.
    std::u16string WriteDaemon(const std::string& lines) {
        // The [Daemon] section lies between two others, so a lookup that ignored the section
        // limits would find foreign keys. The lines must end with a line end, because [System]
        // follows directly.
        files_->Write(u"setting.ini",
                      "[DefaultSetting]\r\nPause=0\r\n[Daemon]\r\n" + lines + "[System]\r\n");
        return files_->Path(u"setting.ini");
    }

    std::unique_ptr<harness::TestFiles> files_;
};

TEST_F(CTextMgrTest, LooksUpKeysOfItsSection) {
    std::u16string ini =
        WriteDaemon("IDS_APP_TITLE=Orientix Utility\r\nIDS_MENU_EXIT=Exit\r\nIDS_EMPTY=\r\n");
    CTextMgr texts(ini.c_str(), u"Daemon");
    EXPECT_EQ(std::u16string(texts.GetText(u"IDS_APP_TITLE")), u"Orientix Utility");
    // Key names are matched without regard to case.
    EXPECT_EQ(std::u16string(texts.GetText(u"ids_menu_exit")), u"Exit");
    EXPECT_EQ(std::u16string(texts.GetText(u"IDS_EMPTY")), u"");
    EXPECT_EQ(std::u16string(texts.GetText(u"IDS_MISSING")), u"");
    EXPECT_EQ(std::u16string(texts.GetText(u"Pause")), u""); // another section's key

    // The section can be changed on an existing object, after which the keys of the earlier one
    // are no longer found.
    texts.SetSection(u"DefaultSetting");
    EXPECT_EQ(std::u16string(texts.GetText(u"Pause")), u"0");
    EXPECT_EQ(std::u16string(texts.GetText(u"IDS_APP_TITLE")), u"");
}

TEST_F(CTextMgrTest, MissingFileOrEmptyPathGivesEmptyTexts) {
    CTextMgr missing(files_->Path(u"absent.ini").c_str(), u"Daemon");
    EXPECT_EQ(std::u16string(missing.GetText(u"IDS_APP_TITLE")), u"");
    CTextMgr empty(u"", u"Daemon");
    const win::WCHAR* text = empty.GetText(u"IDS_APP_TITLE");
    // Has to stop the test on null, because building a string from a null pointer is undefined.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"");
}

TEST_F(CTextMgrTest, EveryLookupReadsTheFileAgain) {
    std::u16string ini = WriteDaemon("IDS_BALLOON_PAUSE=Paused\r\n");
    CTextMgr texts(ini.c_str(), u"Daemon");
    EXPECT_EQ(std::u16string(texts.GetText(u"IDS_BALLOON_PAUSE")), u"Paused");
    // The file is rewritten while the object is in use, so a text remembered from the first lookup
    // would show up here.
    WriteDaemon("IDS_BALLOON_PAUSE=Rotation paused\r\n");
    EXPECT_EQ(std::u16string(texts.GetText(u"IDS_BALLOON_PAUSE")), u"Rotation paused");
}

TEST_F(CTextMgrTest, LongTextsAreCutTo511Characters) {
    std::string exact(511, 'e');
    std::string longer(600, 'x');
    // Index 510 is the last character that fits and 511 the first one lost, so a cut that is off
    // by one would end in 'M' or 'x'.
    longer[510] = 'L';
    longer[511] = 'M';
    std::u16string ini = WriteDaemon("EXACT=" + exact + "\r\nLONG=" + longer + "\r\n");
    CTextMgr texts(ini.c_str(), u"Daemon");
    std::u16string cut = texts.GetText(u"LONG");
    ASSERT_EQ(cut.size(), 511u);
    EXPECT_EQ(cut.back(), u'L');
    EXPECT_EQ(std::u16string(texts.GetText(u"EXACT")), std::u16string(511, u'e'));
}

TEST_F(CTextMgrTest, OnlyBackslashRBackslashNBecomesALineBreak) {
    struct Case {
        const char* typed;
        const char16_t* shown;
    };
    // Only the four typed characters \r\n in a row are replaced, by two real ones. In \r\r\n\n the
    // first \r and the last \n stay as typed and just the middle becomes a line break. The
    // comparison is case-sensitive, so \r\N is left alone.
    const Case cases[] = {
        {"A\\r\\nB", u"A\r\nB"},       {"A\\nB", u"A\\nB"},
        {"A\\tB\\rC", u"A\\tB\\rC"},   {"\\r\\n\\r\\nEnd", u"\r\n\r\nEnd"},
        {"Start\\r\\n", u"Start\r\n"}, {"\\r\\r\\n\\n", u"\\r\r\n\\n"},
        {"\\\\r\\n", u"\\\r\n"},       {"\\r\\", u"\\r\\"},
        {"\\r\\N", u"\\r\\N"},
    };
    // Keys T0, T1, ... in the order of the table.
    std::string lines;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The number is a single character, which works for up to ten rows; the nine here use T0
        // to T8.
        lines.append("T").append(1, static_cast<char>('0' + i)).append("=");
        lines.append(cases[i].typed).append("\r\n");
    }
    std::u16string ini = WriteDaemon(lines);
    CTextMgr texts(ini.c_str(), u"Daemon");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const char16_t key[] = {u'T', static_cast<char16_t>(u'0' + i), 0};
        EXPECT_EQ(std::u16string(texts.GetText(key)), cases[i].shown) << cases[i].typed;
    }
}

// The escape is applied to the text as cut: a line break whose last characters lie beyond
// character 511 stays as typed, and the cut shortens the result before the escape does.
TEST_F(CTextMgrTest, EscapeAppliesToTheCutText) {
    std::string lead(508, 'a');
    std::u16string ini =
        WriteDaemon("SPLIT=" + lead + "\\r\\n\r\nWHOLE=" + std::string(507, 'b') + "\\r\\n\r\n");
    CTextMgr texts(ini.c_str(), u"Daemon");
    EXPECT_EQ(std::u16string(texts.GetText(u"SPLIT")), std::u16string(508, u'a') + u"\\r\\");
    EXPECT_EQ(std::u16string(texts.GetText(u"WHOLE")), std::u16string(507, u'b') + u"\r\n");
}

TEST_F(CTextMgrTest, PathAndSectionAreCutTo259Characters) {
    std::u16string longSection(300, u'S');
    // The header holds exactly the 259 characters that remain of the 300, so the key is found only
    // if the constructor and SetSection both cut the name there.
    std::string file = "[" + std::string(259, 'S') + "]\r\nKEY=cut section\r\n";
    files_->Write(u"long.ini", file);
    CTextMgr texts(files_->Path(u"long.ini").c_str(), longSection.c_str());
    EXPECT_EQ(std::u16string(texts.GetText(u"KEY")), u"cut section");
    texts.SetSection(longSection.c_str());
    EXPECT_EQ(std::u16string(texts.GetText(u"KEY")), u"cut section");
}

} // namespace
