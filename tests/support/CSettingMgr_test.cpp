// The settings manager against real files in the program folder and the registry of the
// platform (the simulated one, or Wine's in the build's own prefix).
#include "harness.h"
#include "test_files.h"

#include "platform/registry.h"
#include "support/CPolicyWatch.h"
#include "support/CSettingMgr.h"

#include <climits>
#include <optional>
#include <string>

namespace {

using harness::kProductKey;
using win::DWORD;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;

// Language.ini sends every language without an entry of its own to the English folder, so a test
// only has to write English\setting.ini. The manager is reached through the same folder lookup as
// in the program.
class CSettingMgrTest : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        files_ = std::make_unique<harness::TestFiles>(harness::TestFiles::InProgramFolder());
        files_->Write(u"Language.ini", "[Folder]\r\nDefault=English\r\n");
    }
    void TearDown() override {
        files_.reset();
        PlatformTest::TearDown();
    }

    // Replaces the whole file on each call. Both arguments must end with a line end, because the
    // next section header is appended directly. The [Daemon] part gives the tests a key that lies
    // outside the two numeric sections.
    void WriteSettings(const std::string& defaultSetting, const std::string& system = "") {
        files_->Write(u"English\\setting.ini", "[DefaultSetting]\r\n" + defaultSetting +
                                                   "[System]\r\n" + system +
                                                   "[Daemon]\r\nIDS_APP_TITLE=Orientix\r\n");
    }

    // Reads the registry directly instead of through the manager, so that a mistake shared by its
    // setters and getters cannot hide. A missing key, a missing value and a value of the wrong
    // type or size all come back as nothing.
    static std::optional<DWORD> StoredDword(win::HKEY root, const char16_t* name) {
        win::HKEY key = nullptr;
        if (win::RegOpenKeyExW(root, kProductKey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) {
            return std::nullopt;
        }
        DWORD value = 0;
        DWORD type = 0;
        // The size goes in as the room available and comes back as the number of bytes stored,
        // which is why it can be compared with 4 afterwards.
        DWORD size = sizeof(value);
        win::LONG status = win::RegQueryValueExW(key, name, nullptr, &type,
                                                 reinterpret_cast<win::BYTE*>(&value), &size);
        // Closed before the result is judged, so that both ways out release the key.
        win::RegCloseKey(key);
        if (status != win::ERROR_SUCCESS || type != win::REG_DWORD || size != 4) {
            return std::nullopt;
        }
        return value;
    }

    // The fixture builds this member before SetUp writes any file, so the manager has to look at
    // the files when it is asked and not when it is constructed.
    CSettingMgr settings_;
    std::unique_ptr<harness::TestFiles> files_;
};

TEST_F(CSettingMgrTest, IntegersOfBothSections) {
    struct Case {
        const char16_t* key;
        const char* value; // nullptr: the key is not in the file
        int expected;
    };
    // Blanks and a sign may come first, then digits count up to the first other character: "0x10"
    // stops at the x and gives 0, "1.9" gives 1. A text without digits is 0, whereas an empty or
    // missing value is -1. Numbers beyond the range of int end at its limits instead of wrapping
    // round.
    const Case cases[] = {
        {u"Plain", "500", 500},
        {u"Zero", "0", 0},
        {u"Negative", "-3", -3},
        {u"Plus", "+8", 8},
        {u"Blanks", "   42   ", 42},
        {u"Trailing", "12abc", 12},
        {u"Word", "word", 0},
        {u"Hex", "0x10", 0},
        {u"Decimal", "1.9", 1},
        {u"Empty", "", -1},
        {u"Missing", nullptr, -1},
        {u"Largest", "2147483647", INT_MAX},
        {u"Huge", "99999999999999999999", INT_MAX},
        {u"HugeNegative", "-99999999999999999999", INT_MIN},
    };
    std::string lines;
    for (const Case& c : cases) {
        // A row without a value is left out of the file altogether, while the empty text still
        // writes "Empty=", so the two ways to -1 are tested separately.
        if (c.value != nullptr) {
            lines.append(harness::Narrow(c.key)).append("=").append(c.value).append("\r\n");
        }
    }
    // Both sections get the same lines, so the two getters have to follow the same rules for
    // reading a number.
    WriteSettings(lines, lines);
    for (const Case& c : cases) {
        EXPECT_EQ(settings_.GetDefaultSetting(c.key), c.expected) << harness::Narrow(c.key);
        EXPECT_EQ(settings_.GetSystemSetting(c.key), c.expected) << harness::Narrow(c.key);
    }
}

TEST_F(CSettingMgrTest, EachSectionAnswersOnlyForItsOwnKeys) {
    WriteSettings("ObserveInterval=250\r\n", "VarexMode=1\r\n");
    EXPECT_EQ(settings_.GetDefaultSetting(u"ObserveInterval"), 250);
    EXPECT_EQ(settings_.GetSystemSetting(u"ObserveInterval"), -1);
    EXPECT_EQ(settings_.GetSystemSetting(u"VarexMode"), 1);
    EXPECT_EQ(settings_.GetDefaultSetting(u"VarexMode"), -1);
    // The key exists under [Daemon] with a text as its value. Had it been found, the result would
    // be 0, as for any word, so -1 shows that the section was respected.
    EXPECT_EQ(settings_.GetDefaultSetting(u"IDS_APP_TITLE"), -1);
}

TEST_F(CSettingMgrTest, NoUsableSettingIniGivesMinusOneEverywhere) {
    struct Case {
        const char* name;
        std::optional<std::string> contents; // nothing: no setting.ini at all
    };
    // The literal is split after \x01 because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and the E would become part of it.
    const char garbage[] = "\x7f\x01"
                           "ELF\x02\x00\x00[DefaultSetting\r\nPause 1\r\n\xff";
    // The garbage holds zero bytes, so its length is passed explicitly; without it the string
    // would end at the first of them. The 1 taken off is the terminator.
    const Case cases[] = {
        {"no setting.ini", std::nullopt},
        {"empty file", std::string()},
        {"garbage", std::string(garbage, sizeof(garbage) - 1)},
        {"other sections only", std::string("[Daemon]\r\nPause=1\r\nObserveInterval=9\r\n")},
    };
    for (const Case& c : cases) {
        harness::TestFiles files = harness::TestFiles::InProgramFolder();
        files.Write(u"Language.ini", "[Folder]\r\nDefault=English\r\n");
        // The folder exists even in the first case, so what is missing there is the file and not
        // the place where it belongs.
        files.MakeFolder(u"English");
        if (c.contents) {
            files.Write(u"English\\setting.ini", *c.contents);
        }
        EXPECT_EQ(settings_.GetDefaultSetting(u"Pause"), -1) << c.name;
        EXPECT_EQ(settings_.GetDefaultSetting(u"ObserveInterval"), -1) << c.name;
        EXPECT_EQ(settings_.GetSystemSetting(u"HideTTIcon"), -1) << c.name;
        // Without configuration: not paused, auto-pause on, balloon on.
        EXPECT_EQ(settings_.GetPause(), 0) << c.name;
        EXPECT_EQ(settings_.GetAutoPause(), 1) << c.name;
        EXPECT_EQ(settings_.GetBalloonPause(), 1) << c.name;
    }
}

// The registry decides with a stored 0 or 1; anything else falls back to setting.ini.
TEST_F(CSettingMgrTest, UserChoicesFromTheRegistryOrElseFromSettingIni) {
    // Apart from None and KeyOnly, which leave the value out, and the valid Zero and One, these
    // are values the manager must pass over: numbers other than 0 and 1, and wrong types or sizes.
    enum class Stored { None, KeyOnly, Zero, One, Two, MinusOne, String, TwoBytes, Qword, Binary };
    struct Case {
        Stored stored;
        const char* ini; // the value of the three setting.ini keys; nullptr: absent
        int pause;
        int autoPause;
        int balloon;
    };
    // The three results show which source answered. A stored 2 with "0" in the file gives 0, 0, 0,
    // so the file was asked. With nothing stored and "2" in the file, neither source is usable and
    // the built-in 0, 1, 1 remain. The text "on" reads as the number 0, which is a valid choice
    // and switches all three off.
    const Case cases[] = {
        {Stored::None, nullptr, 0, 1, 1}, {Stored::None, "0", 0, 0, 0},
        {Stored::None, "1", 1, 1, 1},     {Stored::None, "2", 0, 1, 1},
        {Stored::None, "-1", 0, 1, 1},    {Stored::None, "on", 0, 0, 0},
        {Stored::KeyOnly, "1", 1, 1, 1},  {Stored::Zero, "1", 0, 0, 0},
        {Stored::One, "0", 1, 1, 1},      {Stored::Two, "0", 0, 0, 0},
        {Stored::MinusOne, "1", 1, 1, 1}, {Stored::String, "0", 0, 0, 0},
        {Stored::TwoBytes, "0", 0, 0, 0}, {Stored::Qword, "0", 0, 0, 0},
        {Stored::Binary, "0", 0, 0, 0},
    };
    // These are the registry names. The third choice is called ShowBalloonPause in setting.ini but
    // BalloonPause in the registry.
    const char16_t* names[] = {u"Pause", u"AutoPause", u"BalloonPause"};
    for (const Case& c : cases) {
        win::RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Korvane"); // a clean start per case
        harness::TestFiles files = harness::TestFiles::InProgramFolder();
        files.Write(u"Language.ini", "[Folder]\r\nDefault=English\r\n");
        std::string ini = "[DefaultSetting]\r\n";
        if (c.ini != nullptr) {
            ini += std::string("Pause=") + c.ini + "\r\nAutoPause=" + c.ini +
                   "\r\nShowBalloonPause=" + c.ini + "\r\n";
        }
        files.Write(u"English\\setting.ini", ini);
        // In little-endian order these bytes read as 1 at a length of 2, 4 or 8. A manager that
        // skipped the check of type or size would therefore report 1, while the file in those
        // cases says 0.
        const unsigned char one64[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        for (const char16_t* name : names) {
            switch (c.stored) {
            case Stored::None:
                break;
            case Stored::KeyOnly:
                SetDword(HKEY_CURRENT_USER, kProductKey, u"Other", 1);
                break;
            case Stored::Zero:
                SetDword(HKEY_CURRENT_USER, kProductKey, name, 0);
                break;
            case Stored::One:
                SetDword(HKEY_CURRENT_USER, kProductKey, name, 1);
                break;
            case Stored::Two:
                SetDword(HKEY_CURRENT_USER, kProductKey, name, 2);
                break;
            case Stored::MinusOne:
                SetDword(HKEY_CURRENT_USER, kProductKey, name, 0xFFFFFFFFu);
                break;
            case Stored::String:
                SetString(HKEY_CURRENT_USER, kProductKey, name, u"1");
                break;
            case Stored::TwoBytes:
                // The type is right but only two bytes are stored, so the size alone has to rule
                // the value out.
                SetRaw(HKEY_CURRENT_USER, kProductKey, name, win::REG_DWORD, one64, 2);
                break;
            case Stored::Qword:
                SetRaw(HKEY_CURRENT_USER, kProductKey, name, win::REG_QWORD, one64, 8);
                break;
            case Stored::Binary:
                // Here the size is that of a DWORD and only the type is wrong.
                SetRaw(HKEY_CURRENT_USER, kProductKey, name, win::REG_BINARY, one64, 4);
                break;
            }
        }
        const std::string what = "stored " + std::to_string(static_cast<int>(c.stored)) +
                                 ", setting.ini " + (c.ini ? c.ini : "(absent)");
        EXPECT_EQ(settings_.GetPause(), c.pause) << what;
        EXPECT_EQ(settings_.GetAutoPause(), c.autoPause) << what;
        EXPECT_EQ(settings_.GetBalloonPause(), c.balloon) << what;
    }
}

TEST_F(CSettingMgrTest, ReadingTheChoicesCreatesNoKey) {
    WriteSettings("Pause=1\r\n");
    EXPECT_EQ(settings_.GetPause(), 1);
    // The key must be opened without being created, since a mere read should leave no trace in the
    // user's registry.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kProductKey));
}

TEST_F(CSettingMgrTest, ChoicesAreStoredAsZeroOrOneAndTheStatusUnchanged) {
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kProductKey));
    // For the three choices any number other than zero is stored as 1, so 5 and -1 both become 1.
    // The status is a plain number and keeps its 3.
    settings_.SetPause(5);
    settings_.SetAutoPause(0);
    settings_.SetBalloonPause(-1);
    settings_.SetInitStatus(3);
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, u"Pause"), 1u);
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, u"AutoPause"), 0u);
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, u"BalloonPause"), 1u);
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, u"InitStatus"), 3u);

    // A stored choice decides over setting.ini from then on.
    WriteSettings("Pause=0\r\nAutoPause=1\r\nShowBalloonPause=0\r\n");
    // Every value in the file is the opposite of the stored one, so an answer taken from the file
    // would show at once.
    EXPECT_EQ(settings_.GetPause(), 1);
    EXPECT_EQ(settings_.GetAutoPause(), 0);
    EXPECT_EQ(settings_.GetBalloonPause(), 1);

    settings_.SetPause(0);
    // A negative status is stored as its 32-bit pattern: -7 becomes 0xFFFFFFF9.
    settings_.SetInitStatus(-7);
    EXPECT_EQ(settings_.GetPause(), 0);
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, u"InitStatus"), 0xFFFFFFF9u);
    // A value of another type is replaced by the number.
    SetString(HKEY_CURRENT_USER, kProductKey, u"AutoPause", u"1");
    settings_.SetAutoPause(1);
    EXPECT_EQ(StoredDword(HKEY_CURRENT_USER, u"AutoPause"), 1u);
}

// The value in the registry says "disable" while the getter reports whether the change takes
// place, so 1 gives 0 and 0 gives 1. The result 2 means that the machine has no usable setting.
TEST_F(CSettingMgrTest, IconColourChangeOfTheMachine) {
    EXPECT_EQ(settings_.GetIconColorChange(), 2); // no key
    // Any value will do here, because writing it creates the key while the one asked for stays
    // absent.
    SetDword(HKEY_LOCAL_MACHINE, kProductKey, u"DebugLevel", 0);
    EXPECT_EQ(settings_.GetIconColorChange(), 2); // key without the value
    struct Case {
        DWORD stored;
        int expected;
    };
    const Case cases[] = {{1, 0}, {0, 1}, {5, 2}, {0xFFFFFFFFu, 2}};
    for (const Case& c : cases) {
        SetDword(HKEY_LOCAL_MACHINE, kProductKey, u"DisableTTIconColorChange", c.stored);
        EXPECT_EQ(settings_.GetIconColorChange(), c.expected) << c.stored;
    }
    SetString(HKEY_LOCAL_MACHINE, kProductKey, u"DisableTTIconColorChange", u"1");
    EXPECT_EQ(settings_.GetIconColorChange(), 2);
    const unsigned char one[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    // Each write replaces the one before. First the type is wrong, then the type is right but only
    // one byte is stored; both contain a 1 that must not be taken as the setting.
    SetRaw(HKEY_LOCAL_MACHINE, kProductKey, u"DisableTTIconColorChange", win::REG_QWORD, one, 8);
    EXPECT_EQ(settings_.GetIconColorChange(), 2);
    SetRaw(HKEY_LOCAL_MACHINE, kProductKey, u"DisableTTIconColorChange", win::REG_DWORD, one, 1);
    EXPECT_EQ(settings_.GetIconColorChange(), 2);
    // The user's key plays no part.
    SetDword(HKEY_CURRENT_USER, kProductKey, u"DisableTTIconColorChange", 1);
    // The machine's value is still the unusable single byte. If the user's valid 1 were consulted,
    // the result would be 0.
    EXPECT_EQ(settings_.GetIconColorChange(), 2);
}

} // namespace

// Group Policy's values under SOFTWARE\Policies: the machine's over the user's over the file,
// each within its key's range; anything else passes over to the next.
class CSettingMgrPolicyTest : public CSettingMgrTest {
protected:
    static constexpr const char16_t* kPolicies = u"SOFTWARE\\Policies\\Korvane\\Orientix";
    // The policies lie outside the product key, under both roots, so they are removed here as
    // well; left behind, they would override the settings of later tests.
    void TearDown() override {
        for (win::HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            win::RegDeleteTreeW(root, kPolicies);
        }
        CSettingMgrTest::TearDown();
    }
    // Written as Group Policy writes them; the watch then looks again.
    void SetPolicy(win::HKEY root, const char16_t* name, DWORD type, const void* data, DWORD size) {
        win::HKEY key = nullptr;
        // A failed assertion leaves this function at once, so the watch is not refreshed and the
        // calling test goes on with the policies as they were.
        ASSERT_EQ(win::RegCreateKeyExW(root, kPolicies, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                       &key, nullptr),
                  win::ERROR_SUCCESS);
        ASSERT_EQ(
            win::RegSetValueExW(key, name, 0, type, static_cast<const win::BYTE*>(data), size),
            win::ERROR_SUCCESS);
        win::RegCloseKey(key);
        // Comes after the value is written and the key closed, so that the watch sees the finished
        // state.
        watch_.Refresh();
    }
    void SetPolicy(win::HKEY root, const char16_t* name, DWORD value) {
        SetPolicy(root, name, win::REG_DWORD, &value, 4);
    }
    void RemovePolicies(win::HKEY root) {
        win::RegDeleteTreeW(root, kPolicies);
        watch_.Refresh();
    }

    // Declared before the manager that receives its address: members are built in this order and
    // destroyed in reverse, so the watch exists as long as the manager does.
    CPolicyWatch watch_;
    CSettingMgr policy_{nullptr, &watch_};
};

TEST_F(CSettingMgrPolicyTest, TheMachineOverTheUserOverTheFileWithinTheRange) {
    struct Case {
        const char* name;
        std::optional<DWORD> machine, user;
        int expected;
    };
    // The range here is 0 to 1. A machine value of 7 is not limited to 1 but ignored, and the
    // user's 1 answers. With 2 and 0xFFFFFFFF both are ignored and the file's 0 is left.
    const Case cases[] = {
        {"no policy: the file", std::nullopt, std::nullopt, 0},
        {"the user's", std::nullopt, 1, 1},
        {"the machine's over the user's", 0, 1, 0},
        {"the machine's bad value: the user's", 7, 1, 1},
        {"both bad: the file", 2, 0xFFFFFFFFu, 0},
    };
    WriteSettings("", "DirectioLimit_90=0\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case only adds values, so both roots are emptied first; otherwise the machine's 0 of
        // one case would still decide in the next.
        RemovePolicies(HKEY_LOCAL_MACHINE);
        RemovePolicies(HKEY_CURRENT_USER);
        if (c.machine) {
            SetPolicy(HKEY_LOCAL_MACHINE, u"DirectionLimit_90", *c.machine);
        }
        if (c.user) {
            SetPolicy(HKEY_CURRENT_USER, u"DirectionLimit_90", *c.user);
        }
        // The manager is asked by the name used in setting.ini, which is spelled differently from
        // the policy's DirectionLimit_90. The match depends on each keeping its own spelling.
        EXPECT_EQ(policy_.GetSystemSetting(u"DirectioLimit_90"), c.expected);
    }
    // A number of the other sections, and a value that is not a number.
    SetPolicy(HKEY_LOCAL_MACHINE, u"LeanLimit", 45);
    EXPECT_EQ(policy_.GetDetectionSetting(u"LeanLimit"), 45);
    SetPolicy(HKEY_LOCAL_MACHINE, u"FlatInterval", 999);
    // The file has no such key, so -1 shows that the value 999 was passed over and not raised to
    // the lower end of the range.
    EXPECT_EQ(policy_.GetPowerSetting(u"FlatInterval"), -1) << "below its range: the file's";
    // The 8 is the size in bytes: three digits and the terminator at two bytes each.
    SetPolicy(HKEY_LOCAL_MACHINE, u"ObserveInterval", win::REG_SZ, u"250", 8);
    EXPECT_EQ(policy_.GetDefaultSetting(u"ObserveInterval"), -1) << "a text: the file's";
    EXPECT_EQ(policy_.GetDefaultSetting(u"NotInTheTable"), -1);
}

TEST_F(CSettingMgrPolicyTest, APolicyFixesTheUsersChoiceOverTheStoredOne) {
    WriteSettings("Pause=0\r\n");
    // The stored choice comes first, so that the policy has something to override and the last
    // check has something to return to.
    policy_.SetPause(0);
    EXPECT_FALSE(policy_.IsPauseFixed());
    SetPolicy(HKEY_CURRENT_USER, u"Pause", 1);
    EXPECT_TRUE(policy_.IsPauseFixed());
    EXPECT_EQ(policy_.GetPause(), 1);
    SetPolicy(HKEY_LOCAL_MACHINE, u"AutoPause", 0);
    EXPECT_TRUE(policy_.IsAutoPauseFixed());
    EXPECT_EQ(policy_.GetAutoPause(), 0);
    SetPolicy(HKEY_LOCAL_MACHINE, u"ShowBalloonPause", 5);
    EXPECT_FALSE(policy_.IsBalloonPauseFixed()) << "out of range: not fixed";
    // The refused policy leaves the choice open, and neither the registry nor the file holds one,
    // so this is the built-in 1.
    EXPECT_EQ(policy_.GetBalloonPause(), 1);
    RemovePolicies(HKEY_CURRENT_USER);
    // The policy took precedence only while it existed and never overwrote the stored 0.
    EXPECT_EQ(policy_.GetPause(), 0) << "the stored choice is back";
}
