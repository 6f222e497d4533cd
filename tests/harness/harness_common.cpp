/*
 * Shapes registry values and file bytes for tests without touching either backend directly:
 * registry access goes through the win:: calls that each platform provides. SetDword and SetString
 * only turn their value into bytes and a length, which SetRaw stores, creating the key when it is
 * missing. The two text converters keep no state and work unit by unit.
 */
#include "harness.h"
#include "test_files.h"

namespace harness {

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

void PlatformTest::SetDword(win::HKEY root, const char16_t* path, const char16_t* name,
                            win::DWORD value) {
    SetRaw(root, path, name, win::REG_DWORD, &value, sizeof(value));
}

void PlatformTest::SetString(win::HKEY root, const char16_t* path, const char16_t* name,
                             std::u16string_view text, win::DWORD type) {
    std::u16string data(text);
    data.push_back(0);
    // The size is in bytes and includes the terminator: u"ab" becomes three units, so 6.
    SetRaw(root, path, name, type, data.data(), static_cast<win::DWORD>(data.size() * 2));
}

void PlatformTest::SetRaw(win::HKEY root, const char16_t* path, const char16_t* name,
                          win::DWORD type, const void* data, win::DWORD size) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyExW(root, path, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr),
              win::ERROR_SUCCESS);
    ASSERT_EQ(win::RegSetValueExW(key, name, 0, type, static_cast<const win::BYTE*>(data), size),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
}

bool PlatformTest::KeyExists(win::HKEY root, const char16_t* path) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExW(root, path, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) {
        return false;
    }
    win::RegCloseKey(key);
    return true;
}

std::string Utf16LeWithBom(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first: U+20AC is written as AC 20.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

} // namespace harness
