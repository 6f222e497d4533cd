#include "harness.h"

#include "platform/sim/machine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using sim::Registry;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;

std::vector<win::BYTE> Bytes(std::initializer_list<int> values) {
    std::vector<win::BYTE> out;
    for (int v : values) {
        out.push_back(static_cast<win::BYTE>(v));
    }
    return out;
}

std::filesystem::path TempFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("orientix-") + std::to_string(::getpid()) + "-" + name);
}

TEST(RegFile, LoadsEveryValueFormRegeditWrites) {
    Registry reg;
    reg.LoadRegText(uR"(Windows Registry Editor Version 5.00

; the maker's data of a convertible
[HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\KVD71A9]
"InstPath"="C:\\Program Files\\Korvane\\KVD71A9\\"
"DllName"="KVD71A9.dll"
@="default"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Kvkeydrv\Parameters\Buttons]
"RotateBtnIndex"=dword:00000002
"DockBtnIndex"=dword:000000ff
"Blob"=hex:01,02,\
  03
"Expand"=hex(2):25,00,41,00,25,00,00,00
"Multi"=hex(7):61,00,00,00,62,00,00,00,00,00
"Quote"="say \"hi\""
; a comment that ends in a backslash, as a folder does: C:\Korvane\
"AfterComment"=dword:00000007
)");
    auto path = reg.GetValue(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\KVD71A9", u"instpath");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->type, win::REG_SZ);
    std::u16string expected = u"C:\\Program Files\\Korvane\\KVD71A9\\";
    EXPECT_EQ(path->data.size(), (expected.size() + 1) * 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(path->data.data())), expected);
    const char16_t* buttons = u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";
    EXPECT_EQ(reg.GetDword(HKEY_LOCAL_MACHINE, buttons, u"RotateBtnIndex"), 2u);
    EXPECT_EQ(reg.GetDword(HKEY_LOCAL_MACHINE, buttons, u"DockBtnIndex"), 255u);
    EXPECT_EQ(reg.GetValue(HKEY_LOCAL_MACHINE, buttons, u"Blob")->data, Bytes({1, 2, 3}));
    EXPECT_EQ(reg.GetValue(HKEY_LOCAL_MACHINE, buttons, u"Expand")->type, win::REG_EXPAND_SZ);
    EXPECT_EQ(reg.GetValue(HKEY_LOCAL_MACHINE, buttons, u"Multi")->type, win::REG_MULTI_SZ);
    auto quote = reg.GetValue(HKEY_LOCAL_MACHINE, buttons, u"Quote");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(quote->data.data())), u"say \"hi\"");
    EXPECT_TRUE(reg.GetValue(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\KVD71A9", u""));
    // Only a value's data continues on the next line, never a comment.
    EXPECT_EQ(reg.GetDword(HKEY_LOCAL_MACHINE, buttons, u"AfterComment"), 7u);
}

TEST(RegFile, DeletesKeysAndValues) {
    Registry reg;
    reg.SetDword(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Pause", 1);
    reg.SetDword(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"AutoPause", 1);
    reg.SetDword(HKEY_CURRENT_USER, u"Software\\Korvane\\Other", u"X", 1);
    reg.LoadRegText(u"Windows Registry Editor Version 5.00\r\n\r\n"
                    u"[HKEY_CURRENT_USER\\Software\\Korvane\\Orientix]\r\n"
                    u"\"Pause\"=-\r\n\r\n"
                    u"[-HKEY_CURRENT_USER\\Software\\Korvane\\Other]\r\n");
    EXPECT_FALSE(reg.GetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Pause"));
    EXPECT_TRUE(reg.GetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"AutoPause"));
    EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, u"Software\\Korvane\\Other"));
}

TEST(RegFile, ErrorsNameTheLine) {
    struct Case {
        const char16_t* text;
        const char* where;
    };
    const Case cases[] = {
        {u"REGEDIT5\n", "x.reg:1:"},
        {u"Windows Registry Editor Version 5.00\n\n\"A\"=dword:1\n", "x.reg:3:"},
        {u"Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\X]\n", "x.reg:2:"},
        {u"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"A\"=dword:123456789\n",
         "x.reg:3:"},
        {u"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"A\"=hex:zz\n",
         "x.reg:3:"},
        {u"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"A=1\n", "x.reg:3:"},
        {u"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\nA=1\n", "x.reg:3:"},
    };
    for (const Case& c : cases) {
        Registry reg;
        try {
            reg.LoadRegText(c.text, "x.reg");
            ADD_FAILURE() << "accepted: " << harness::Narrow(c.text);
        } catch (const sim::RegFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
}

TEST(RegFile, SavesAsRegeditDoesAndLoadsBackTheSameValues) {
    Registry reg;
    std::u16string longText(300, u'w');
    reg.SetDword(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Orientix", u"DebugLevel", 1);
    reg.SetString(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\GLUtility", u"InstPath", u"C:\\GL\\");
    reg.SetString(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Long", longText);
    reg.SetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Blob", win::REG_BINARY,
                 std::vector<win::BYTE>(100, 0xAB));
    reg.SetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Short", win::REG_DWORD,
                 Bytes({1, 0}));
    reg.SetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"NoZero", win::REG_SZ,
                 Bytes({'a', 0}));
    // Types of three hexadecimal digits and more are written with all of their digits.
    reg.SetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Type100",
                 static_cast<win::DWORD>(0x100), Bytes({1}));
    reg.SetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"TypeHigh",
                 static_cast<win::DWORD>(0x80001234), Bytes({2, 3}));
    reg.SetValue(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"TypeNone", win::REG_NONE,
                 Bytes({4}));
    EXPECT_NE(reg.ToRegText().find(u"\"Type100\"=hex(100):01\r\n"), std::u16string::npos);
    auto file = TempFile("saved.reg");
    reg.SaveRegFile(file);

    std::ifstream in(file, std::ios::binary);
    char bom[2] = {};
    in.read(bom, 2);
    EXPECT_EQ(static_cast<unsigned char>(bom[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bom[1]), 0xFE);
    in.close();

    Registry back;
    back.LoadRegFile(file);
    std::filesystem::remove(file);
    for (auto [root, path, name] : {
             std::tuple{HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Orientix", u"DebugLevel"},
             std::tuple{HKEY_LOCAL_MACHINE, u"Software\\Korvane\\GLUtility", u"InstPath"},
             std::tuple{HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Long"},
             std::tuple{HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Blob"},
             std::tuple{HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Short"},
             std::tuple{HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"NoZero"},
             std::tuple{HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Type100"},
             std::tuple{HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"TypeHigh"},
             std::tuple{HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"TypeNone"},
         }) {
        auto a = reg.GetValue(root, path, name);
        auto b = back.GetValue(root, path, name);
        ASSERT_TRUE(a && b) << harness::Narrow(name);
        EXPECT_EQ(a->type, b->type) << harness::Narrow(name);
        EXPECT_EQ(a->data, b->data) << harness::Narrow(name);
    }
}

TEST(RegFile, ReadsUtf8WrittenByHandWithOrWithoutBom) {
    auto file = TempFile("hand.reg");
    {
        std::ofstream out(file, std::ios::binary);
        out << "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Korvane\\PXM]\n"
               "\"InstallDir\"=\"C:\\\\Programme\\\\Gr\xC3\xBC\xC3\x9F\"\n";
    }
    Registry reg;
    reg.LoadRegFile(file);
    std::filesystem::remove(file);
    auto dir = reg.GetValue(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\PXM", u"InstallDir");
    ASSERT_TRUE(dir);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dir->data.data())),
              u"C:\\Programme\\Gr\u00FC\u00DF");
    EXPECT_THROW(reg.LoadRegFile(TempFile("missing.reg")), sim::RegFileError);
}

class SimRegistry : public harness::PlatformTest {};

TEST_F(SimRegistry, KeyThatRefusesRightsOpensOnlyWithTheOthers) {
    sim::Registry& reg = sim::Machine::Current().registry;
    reg.SetDword(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Orientix", u"DisableTTIconColorChange",
                 1);
    reg.DenyAccess(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Orientix",
                   win::KEY_SET_VALUE | win::KEY_CREATE_SUB_KEY);
    win::HKEY key = nullptr;
    EXPECT_EQ(win::RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Orientix", 0,
                                 win::KEY_ALL_ACCESS, &key),
              win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(win::RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Orientix", 0,
                                 win::KEY_READ, &key),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    EXPECT_EQ(win::RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Korvane\\Orientix\\Sub", 0,
                                   nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

TEST_F(SimRegistry, HandleOfADeletedKeyStopsWorking) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Gone", 0, nullptr, 0,
                                   win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    EXPECT_EQ(win::RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Gone"), win::ERROR_SUCCESS);
    win::DWORD v = 1;
    EXPECT_NE(win::RegSetValueExW(key, u"X", 0, win::REG_DWORD,
                                  reinterpret_cast<const win::BYTE*>(&v), 4),
              win::ERROR_SUCCESS);
    EXPECT_EQ(win::RegCloseKey(key), win::ERROR_SUCCESS);
    EXPECT_EQ(win::RegCloseKey(key), win::ERROR_INVALID_HANDLE);
}

} // namespace

namespace {

TEST_F(SimRegistry, AKeyThatRefusesWritesDoesSoAlsoThroughAHandleOpenedBefore) {
    sim::Registry& reg = sim::Machine::Current().registry;
    reg.SetDword(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", u"Pause", 0);
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", 0,
                                 win::KEY_ALL_ACCESS, &key),
              win::ERROR_SUCCESS);
    reg.RefuseWrites(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix");
    win::DWORD v = 1;
    EXPECT_EQ(win::RegSetValueExW(key, u"Pause", 0, win::REG_DWORD,
                                  reinterpret_cast<const win::BYTE*>(&v), 4),
              win::ERROR_ACCESS_DENIED);
    win::DWORD type = 0;
    win::DWORD size = sizeof(v);
    EXPECT_EQ(win::RegQueryValueExW(key, u"Pause", nullptr, &type, reinterpret_cast<win::BYTE*>(&v),
                                    &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(v, 0u) << "still readable, unchanged";
    reg.RefuseWrites(HKEY_CURRENT_USER, u"Software\\Korvane\\Orientix", false);
    v = 1;
    EXPECT_EQ(win::RegSetValueExW(key, u"Pause", 0, win::REG_DWORD,
                                  reinterpret_cast<const win::BYTE*>(&v), 4),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

} // namespace
