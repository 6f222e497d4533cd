/*
 * Checks how a registry key holder reads, writes, opens and closes. Values are seeded through the
 * fixture's own setters, so that reading is tested apart from the holder's writing. The holder
 * answers a failed read with a plain value and not an error: the caller's fallback for a DWORD, a
 * string of length 0 for a text. Its writes are judged by a second holder, opened for reading
 * after the first has gone.
 */
#include "harness.h"

#include "cclib/CcRegistry.h"

#include <cstdint>

namespace {

using harness::kScratchKey;
using win::HKEY_CURRENT_USER;

class CcRegistryTest : public harness::PlatformTest {};

TEST_F(CcRegistryTest, QueryDwordTakesOnlyFourByteDwords) {
    // Both variables hold 9, so a rejected value that slipped through would show up as something
    // other than the fallback.
    std::uint32_t four = 9;
    std::uint64_t eight = 9;
    SetDword(HKEY_CURRENT_USER, kScratchKey, u"Dword", 7);
    // Right size, wrong type. ShortDword below is the reverse, a REG_DWORD of two bytes, so type
    // and size must both be checked.
    SetRaw(HKEY_CURRENT_USER, kScratchKey, u"Binary", win::REG_BINARY, &four, 4);
    SetRaw(HKEY_CURRENT_USER, kScratchKey, u"Qword", win::REG_QWORD, &eight, 8);
    SetRaw(HKEY_CURRENT_USER, kScratchKey, u"ShortDword", win::REG_DWORD, &four, 2);
    SetString(HKEY_CURRENT_USER, kScratchKey, u"Text", u"1");

    CcRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, kScratchKey, win::KEY_READ));
    EXPECT_EQ(reg.QueryDword(u"Dword", 0xFFFFFFFF), 7u);
    for (const char16_t* name : {u"Binary", u"Qword", u"ShortDword", u"Text", u"Absent"}) {
        // The fallback is a number that none of the seeded values holds, so getting it back proves
        // that the stored data was not used.
        EXPECT_EQ(reg.QueryDword(name, 0xFFFFFFFF), 0xFFFFFFFFu) << harness::Narrow(name);
    }
}

TEST_F(CcRegistryTest, QueryStringTypes) {
    // Five units with the literal's own zero, ten bytes in all: two strings and the empty one that
    // ends the list. Only the first string is expected back.
    const char16_t multi[] = u"a\0b\0";
    SetString(HKEY_CURRENT_USER, kScratchKey, u"Sz", u"C:\\Lib");
    SetString(HKEY_CURRENT_USER, kScratchKey, u"Expand", u"%WINDIR%\\x", win::REG_EXPAND_SZ);
    SetRaw(HKEY_CURRENT_USER, kScratchKey, u"Multi", win::REG_MULTI_SZ, multi, sizeof(multi));
    SetRaw(HKEY_CURRENT_USER, kScratchKey, u"Empty", win::REG_SZ, nullptr, 0);
    // Six bytes are the three letters without a terminating zero; the reader has to end the text
    // itself.
    SetRaw(HKEY_CURRENT_USER, kScratchKey, u"NoZero", win::REG_SZ, u"xyz", 6);
    // Three bytes hold all of 'p' but only half of 'q'. The check below therefore looks at the
    // first character alone and leaves the rest open.
    SetRaw(HKEY_CURRENT_USER, kScratchKey, u"Odd", win::REG_SZ, u"pq", 3);
    SetDword(HKEY_CURRENT_USER, kScratchKey, u"Dword", 5);

    CcRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, kScratchKey, win::KEY_READ));
    EXPECT_EQ(std::u16string(reg.QueryString(u"Sz")), u"C:\\Lib");
    // The variable comes back as written; expanding it is left to the caller.
    EXPECT_EQ(std::u16string(reg.QueryString(u"Expand")), u"%WINDIR%\\x");
    EXPECT_EQ(std::u16string(reg.QueryString(u"Multi")), u"a");
    EXPECT_EQ(std::u16string(reg.QueryString(u"NoZero")), u"xyz");
    EXPECT_EQ(std::u16string(reg.QueryString(u"Odd")).substr(0, 1), u"p");
    CcString empty = reg.QueryString(u"Empty");
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(reg.QueryString(u"Dword").GetLength(), 0);
    EXPECT_EQ(reg.QueryString(u"Absent").GetLength(), 0);
}

// A thousand characters take 2000 bytes before the terminating zero, so a read through a small
// fixed buffer would cut the text or fail.
TEST_F(CcRegistryTest, QueryStringOfAThousandCharacters) {
    std::u16string text(1000, u'k');
    SetString(HKEY_CURRENT_USER, kScratchKey, u"Long", text);
    CcRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, kScratchKey, win::KEY_READ));
    CcString value = reg.QueryString(u"Long");
    EXPECT_EQ(value.GetLength(), 1000);
    EXPECT_EQ(std::u16string(value), text);
}

TEST_F(CcRegistryTest, HolderWithoutKeyAnswersFallbacks) {
    CcRegistry reg;
    // The failed open must leave the holder as it was before, with no key, which the calls below
    // rely on.
    EXPECT_FALSE(reg.Open(HKEY_CURRENT_USER, u"Software\\OrientixTests\\Missing", win::KEY_READ));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_EQ(reg.QueryDword(u"X", 42), 42u);
    EXPECT_EQ(reg.QueryString(u"X").GetLength(), 0);
    reg.SetDword(u"X", 1); // does nothing, and does not crash
    reg.Close();           // nothing to close
    // A holder without a key reports full access, whatever rights the failed open asked for.
    EXPECT_EQ(reg.GetAccessMask(), win::KEY_ALL_ACCESS);
}

// A holder keeps one key at a time: a second Open fails, even for a key that exists, until Close
// has been called. The values 1 and 2 tell which key is being read.
TEST_F(CcRegistryTest, OpenTwiceKeepsTheFirstKey) {
    SetDword(HKEY_CURRENT_USER, kScratchKey, u"Which", 1);
    SetDword(HKEY_CURRENT_USER, u"Software\\OrientixTests\\Other", u"Which", 2);
    CcRegistry reg;
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, kScratchKey, win::KEY_READ));
    EXPECT_EQ(reg.GetAccessMask(), win::KEY_READ);
    EXPECT_FALSE(reg.Open(HKEY_CURRENT_USER, u"Software\\OrientixTests\\Other", win::KEY_READ));
    EXPECT_EQ(reg.QueryDword(u"Which", 0), 1u);
    reg.Close();
    // Close also resets the mask, from KEY_READ back to the value of a holder without a key.
    EXPECT_EQ(reg.GetAccessMask(), win::KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, u"Software\\OrientixTests\\Other", win::KEY_READ));
    EXPECT_EQ(reg.QueryDword(u"Which", 0), 2u);
}

TEST_F(CcRegistryTest, CreateMakesTheKeyAndSetDwordWritesIt) {
    const char16_t* path = u"Software\\OrientixTests\\Created\\Deep";
    // The key must be absent at first, or the success of Create below would not show that it makes
    // one.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path));
    {
        // The block ends this holder's life before the reader opens the key, so the value is read
        // through another handle.
        CcRegistry reg;
        ASSERT_TRUE(reg.Create(HKEY_CURRENT_USER, path));
        EXPECT_EQ(reg.GetAccessMask(), win::KEY_ALL_ACCESS);
        reg.SetDword(u"Pause", 1);
    }
    CcRegistry reader;
    ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, path, win::KEY_READ));
    EXPECT_EQ(reader.QueryDword(u"Pause", 0), 1u);
}

TEST_F(CcRegistryTest, ReadRightsDoNotWrite) {
    SetDword(HKEY_CURRENT_USER, kScratchKey, u"Pause", 0);
    {
        CcRegistry reg;
        ASSERT_TRUE(reg.Open(HKEY_CURRENT_USER, kScratchKey, win::KEY_READ));
        reg.SetDword(u"Pause", 1); // refused by the handle's rights; not reported
    }
    CcRegistry reader;
    ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, kScratchKey, win::KEY_READ));
    // Three outcomes stay apart here: 0 is the seeded value, 1 would mean that the write went
    // through, and 9 that the value could not be read.
    EXPECT_EQ(reader.QueryDword(u"Pause", 9), 0u);
}

} // namespace
