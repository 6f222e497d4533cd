// The language lookup against a program folder that the test fills: on sim a mounted folder,
// under Wine the folder of the test executable itself (cleaned up after each test).
#include "harness.h"
#include "test_files.h"

#include "platform/locale.h"
#include "platform/strings.h"
#include "support/CLocalPath.h"
#include "support/GetModuleFilePath.h"

#include <string>

namespace {

// Gives the name under which Language.ini lists the machine's language: "0x" and four lower-case
// hexadecimal digits, for example 0x0409 for US English.
std::string LanguageKey() {
    char16_t key[16];
    win::StringCchPrintfW(key, 16, u"0x%04x", static_cast<unsigned>(win::GetSystemDefaultLangID()));
    return harness::Narrow(key);
}

// files_ owns what a test puts into the program folder. It is created after the platform's set-up
// and released before its tear-down, so the clean-up still runs on a working platform.
class CLocalPathTest : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        files_ = std::make_unique<harness::TestFiles>(harness::TestFiles::InProgramFolder());
    }
    void TearDown() override {
        files_.reset();
        PlatformTest::TearDown();
    }

    // The entries go directly under the [Folder] header, so each must bring its own line end.
    void WriteLanguageIni(const std::string& entries) {
        files_->Write(u"Language.ini", "[Folder]\r\n" + entries);
    }

    struct Found {
        int result;
        std::u16string path;
    };
    static Found Locate(const char16_t* fileName = u"setting.ini") {
        char16_t output[kPathSize];
        // The buffer starts with a character that is not the terminator, so a test expecting the
        // empty path passes only if the lookup itself wrote one.
        output[0] = u'#';
        int result = CLocalPath().GetLocalFilePath(output, fileName);
        return {result, output};
    }

    std::unique_ptr<harness::TestFiles> files_;
};

TEST_F(CLocalPathTest, ProgramFolderPathsComeFromTheExecutable) {
    char16_t path[kPathSize];
    GetModuleFilePath(u"Language.ini", path);
    EXPECT_EQ(std::u16string(path), harness::ExecutableFolder() + u"Language.ini");
    GetModuleFilePath(u"DocLauncher.exe", path);
    EXPECT_EQ(std::u16string(path), harness::ExecutableFolder() + u"DocLauncher.exe");
}

TEST_F(CLocalPathTest, TheLanguageFolderWinsOverTheDefault) {
    // Both folders hold a setting.ini, so only the order of the lookup decides which path comes
    // back.
    WriteLanguageIni(LanguageKey() + "=Mine\r\nDefault=Fallback\r\n");
    files_->Write(u"Mine\\setting.ini", "[Daemon]\r\n");
    files_->Write(u"Fallback\\setting.ini", "[Daemon]\r\n");
    Found found = Locate();
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.path, files_->Path(u"Mine\\setting.ini"));
}

TEST_F(CLocalPathTest, DefaultServesWhenTheLanguageEntryIsUnusable) {
    struct Case {
        const char* name;
        std::string languageEntry; // the line for the machine's language, if any
        bool languageFolderHasFile;
        bool languageFileIsFolder;
    };
    const Case cases[] = {
        {"no entry for the language", "", false, false},
        {"empty entry", LanguageKey() + "=\r\n", false, false},
        {"folder without the file", LanguageKey() + "=Mine\r\n", false, false},
        {"folder whose setting.ini is a directory", LanguageKey() + "=Mine\r\n", false, true},
        {"folder that does not exist", LanguageKey() + "=Nowhere\r\n", false, false},
    };
    for (const Case& c : cases) {
        // Each case has its own set of files, so a folder made for one case cannot satisfy the
        // next.
        harness::TestFiles files = harness::TestFiles::InProgramFolder();
        files.Write(u"Language.ini", "[Folder]\r\n" + c.languageEntry + "Default=Fallback\r\n");
        files.MakeFolder(u"Mine");
        if (c.languageFileIsFolder) {
            // The name exists here but belongs to a directory. A plain check for existence would
            // accept it and never reach the default.
            files.MakeFolder(u"Mine\\setting.ini");
        }
        files.Write(u"Fallback\\setting.ini", "[Daemon]\r\n");
        Found found = Locate();
        EXPECT_EQ(found.result, 1) << c.name;
        EXPECT_EQ(found.path, files.Path(u"Fallback\\setting.ini")) << c.name;
    }
}

TEST_F(CLocalPathTest, NothingFoundGivesZeroAndTheEmptyPath) {
    struct Case {
        const char* name;
        const char* languageIni; // nullptr: no Language.ini at all
    };
    const Case cases[] = {
        {"no Language.ini", nullptr},
        {"no Folder section", "[Other]\r\nDefault=Fallback\r\n"},
        {"default folder without the file", "[Folder]\r\nDefault=Empty\r\n"},
        {"default names a directory", "[Folder]\r\nDefault=Fallback\\Dir\r\n"},
        {"garbage", "\x01\x02garbage=\r\n[[[\r\n=\r\n"},
    };
    for (const Case& c : cases) {
        harness::TestFiles files = harness::TestFiles::InProgramFolder();
        if (c.languageIni != nullptr) {
            files.Write(u"Language.ini", c.languageIni);
        }
        files.MakeFolder(u"Empty");
        // Creates a directory named setting.ini, along with its parents, so that the default in
        // the fourth case leads to something that exists but is not a file.
        files.MakeFolder(u"Fallback\\Dir\\setting.ini");
        Found found = Locate();
        EXPECT_EQ(found.result, 0) << c.name;
        EXPECT_EQ(found.path, u"") << c.name;
    }
}

TEST_F(CLocalPathTest, LanguageIniNamingADirectoryIsRefused) {
    files_->MakeFolder(u"Language.ini");
    Found found = Locate();
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.path, u"");
}

TEST_F(CLocalPathTest, FindsAnyDataFileAndNestedFolders) {
    // The entry may hold several folder levels. There is no line for the machine's language here,
    // so the default answers.
    WriteLanguageIni("Default=Data\\English\r\n");
    files_->Write(u"Data\\English\\help.txt", "help");
    Found found = Locate(u"help.txt");
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.path, files_->Path(u"Data\\English\\help.txt"));
}

// A path longer than 259 characters is not cut to a shorter one, which could name another
// file that happens to exist: the entry is refused.
TEST_F(CLocalPathTest, AFolderNameTooLongForThePathIsRefused) {
    const std::size_t folderLength = harness::ExecutableFolder().size();
    // Program folder + name + "\setting.ini" is 261 characters; cut to 259 it would end in
    // "\setting.i", which the test creates.
    const std::size_t nameLength = 261 - folderLength - 12;
    std::u16string name(nameLength, u'n');
    // This file's path is exactly 259 characters long, so a lookup that silently cut the path
    // would find it and return 1.
    files_->Write(name + u"\\setting.i", "[Daemon]\r\n");
    WriteLanguageIni("Default=" + std::string(nameLength, 'n') + "\r\n");
    Found found = Locate();
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.path, u"");
}

} // namespace
