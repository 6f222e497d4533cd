// What CcRegistry and the trace rely on of the registry, on the sim and under Wine alike.
#include "harness.h"

#include "platform/registry.h"

#include <cstring>

namespace {

using harness::kScratchKey;
using win::DWORD;
using win::HKEY;
using win::HKEY_CURRENT_USER;

// Fixture that gives each test an open scratch key in key_, which Put and the test bodies share.
// The key is closed again before the base class tears down.
class RegistryContract : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Creating works whether or not the key exists already. If it fails, the assertion ends
        // SetUp and the test body is skipped, but TearDown still runs.
        ASSERT_EQ(win::RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0,
                                       win::KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  win::ERROR_SUCCESS);
    }
    void TearDown() override {
        // Still null when SetUp failed before the key was made, and then there is nothing to
        // close.
        if (key_ != nullptr) {
            win::RegCloseKey(key_);
        }
        PlatformTest::TearDown();
    }

    // Stores raw bytes under the scratch key. The size counts bytes, not characters, so callers
    // pass sizeof for strings and the terminator is stored too. A failed assertion here returns
    // from Put alone; the test is marked as failed but goes on.
    void Put(const char16_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(
            win::RegSetValueExW(key_, name, 0, type, static_cast<const win::BYTE*>(data), size),
            win::ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
};

TEST_F(RegistryContract, DwordReadsWithTypeAndSize) {
    DWORD stored = 0x12345678;
    Put(u"Number", win::REG_DWORD, &stored, 4);
    DWORD value = 0;
    DWORD type = 0;
    // Goes in as the room in bytes and comes out as the length of the stored value.
    DWORD size = 4;
    EXPECT_EQ(win::RegQueryValueExW(key_, u"Number", nullptr, &type,
                                    reinterpret_cast<win::BYTE*>(&value), &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(type, win::REG_DWORD);
    EXPECT_EQ(size, 4u);
}

TEST_F(RegistryContract, OtherTypesAndSizesReportWhatTheyAre) {
    // One array serves three values: the number 1 in little-endian order, cut to eight, four and
    // two bytes.
    unsigned char eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    Put(u"Qword", win::REG_QWORD, eight, 8);
    Put(u"Binary4", win::REG_BINARY, eight, 4);
    Put(u"Two", win::REG_DWORD, eight, 2);

    DWORD value = 0;
    DWORD type = 0;
    DWORD size = 4;
    // Too long for the buffer: ERROR_MORE_DATA with the size needed.
    EXPECT_EQ(win::RegQueryValueExW(key_, u"Qword", nullptr, &type,
                                    reinterpret_cast<win::BYTE*>(&value), &size),
              win::ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);

    // The failed call left 8 here. Passed on unchanged, it would promise eight bytes of room in a
    // four-byte variable.
    size = 4;
    EXPECT_EQ(win::RegQueryValueExW(key_, u"Binary4", nullptr, &type,
                                    reinterpret_cast<win::BYTE*>(&value), &size),
              win::ERROR_SUCCESS);
    // Binary data of four bytes reads as successfully as a number does, so a caller that wants a
    // DWORD has to compare the type as well as the size.
    EXPECT_EQ(type, win::REG_BINARY);
    EXPECT_EQ(size, 4u);

    // A REG_DWORD of two bytes is stored and read back as two bytes.
    value = 0;
    // The room offered is four bytes again, after value was cleared. The two stored bytes 01 00
    // fill the lower half and the upper half keeps its zeros, which gives 1.
    size = 4;
    EXPECT_EQ(win::RegQueryValueExW(key_, u"Two", nullptr, &type,
                                    reinterpret_cast<win::BYTE*>(&value), &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(type, win::REG_DWORD);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(value, 1u);
}

TEST_F(RegistryContract, SizeQueryWithoutBufferAndMissingValue) {
    const char16_t text[] = u"abc";
    Put(u"Text", win::REG_SZ, text, sizeof(text));
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer the call succeeds even though size is 0, and reports the type and the length:
    // four characters with the terminator, 8 bytes.
    EXPECT_EQ(win::RegQueryValueExW(key_, u"Text", nullptr, &type, nullptr, &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(type, win::REG_SZ);
    EXPECT_EQ(size, sizeof(text));

    size = 0;
    EXPECT_EQ(win::RegQueryValueExW(key_, u"Absent", nullptr, &type, nullptr, &size),
              win::ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryContract, StringsComeBackAsStoredUnexpandedAndWithEmbeddedZeros) {
    const char16_t expand[] = u"%SystemRoot%\\x";
    const char16_t multi[] = u"a\0b\0"; // a, b, and the closing empty string
    Put(u"Expand", win::REG_EXPAND_SZ, expand, sizeof(expand));
    Put(u"Multi", win::REG_MULTI_SZ, multi, sizeof(multi));
    // No data at all, not even a terminator, unlike an empty string stored with its closing zero.
    Put(u"Empty", win::REG_SZ, nullptr, 0);

    char16_t buffer[32] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer);
    ASSERT_EQ(win::RegQueryValueExW(key_, u"Expand", nullptr, &type,
                                    reinterpret_cast<win::BYTE*>(buffer), &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(type, win::REG_EXPAND_SZ);
    EXPECT_EQ(std::u16string(buffer), u"%SystemRoot%\\x");

    // Clears the text of the previous read, so that it cannot pass for part of the next one.
    std::memset(buffer, 0, sizeof(buffer));
    size = sizeof(buffer);
    ASSERT_EQ(win::RegQueryValueExW(key_, u"Multi", nullptr, &type,
                                    reinterpret_cast<win::BYTE*>(buffer), &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(type, win::REG_MULTI_SZ);
    // Five characters with the literal's own terminator, so 10 bytes.
    EXPECT_EQ(size, sizeof(multi));
    // The length is given on both sides because a string built from a bare pointer would end at
    // the first zero, after the a.
    EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"a\0b\0", 4));

    size = 0;
    ASSERT_EQ(win::RegQueryValueExW(key_, u"Empty", nullptr, &type, nullptr, &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(type, win::REG_SZ);
    // A reader cannot count on a terminator in the data; here it would get no characters whatever.
    EXPECT_EQ(size, 0u);
}

TEST_F(RegistryContract, OpenOfMissingKeyFailsAndCreateMakesIt) {
    HKEY key = nullptr;
    EXPECT_EQ(win::RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\OrientixTests\\Missing", 0,
                                 win::KEY_READ, &key),
              win::ERROR_FILE_NOT_FOUND);

    DWORD disposition = 0;
    // One call makes the whole path, New as well as Deeper below it.
    ASSERT_EQ(win::RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\OrientixTests\\New\\Deeper", 0,
                                   nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, &disposition),
              win::ERROR_SUCCESS);
    EXPECT_EQ(disposition, win::REG_CREATED_NEW_KEY);
    win::RegCloseKey(key);

    // The same call again finds the key, and the disposition is what tells the two outcomes apart.
    ASSERT_EQ(win::RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\OrientixTests\\New\\Deeper", 0,
                                   nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, &disposition),
              win::ERROR_SUCCESS);
    EXPECT_EQ(disposition, win::REG_OPENED_EXISTING_KEY);
    win::RegCloseKey(key);

    // Key names ignore case.
    ASSERT_EQ(win::RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\orientixtests\\NEW\\deeper", 0,
                                 win::KEY_READ, &key),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

TEST_F(RegistryContract, ValueNamesIgnoreCase) {
    DWORD stored = 7;
    Put(u"Pause", win::REG_DWORD, &stored, 4);
    DWORD value = 0;
    DWORD size = 4;
    // The type pointer may be null when the caller does not want the type.
    EXPECT_EQ(win::RegQueryValueExW(key_, u"PAUSE", nullptr, nullptr,
                                    reinterpret_cast<win::BYTE*>(&value), &size),
              win::ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
}

TEST_F(RegistryContract, ReadOnlyHandleRefusesWrites) {
    HKEY key = nullptr;
    // A second handle to the key that key_ holds open with full access: the right to write belongs
    // to the handle, not to the key.
    ASSERT_EQ(win::RegOpenKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, win::KEY_READ, &key),
              win::ERROR_SUCCESS);
    DWORD value = 1;
    EXPECT_EQ(win::RegSetValueExW(key, u"X", 0, win::REG_DWORD,
                                  reinterpret_cast<const win::BYTE*>(&value), 4),
              win::ERROR_ACCESS_DENIED);
    win::RegCloseKey(key);
}

} // namespace
