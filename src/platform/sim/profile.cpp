// INI files of the simulated machine: read from the host files behind the mounted folders,
// afresh at every call, as Windows reads them.
#include "platform/profile.h"

#include "platform/sim/machine.h"
#include "platform/sim/text.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The blanks Windows trims around names and values: tab to carriage return, Ctrl-Z (the DOS end
// of file, found in old files) and space.
bool IsBlank(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The file's text, or nothing when there is no readable file behind the path.
std::optional<std::u16string> ReadProfileText(std::u16string_view fileName) {
    sim::FileSystem& files = sim::Machine::Current().files;
    if (fileName.empty()) {
        return std::nullopt;
    }
    // A bare file name lies in the Windows folder, as for win.ini.
    std::u16string path = fileName.find_first_of(u"\\/:") == std::u16string_view::npos
                              ? sim::JoinPath(files.windowsFolder, fileName)
                              : files.FullPath(fileName);
    win::DWORD attributes = files.GetAttributes(path);
    if (attributes == win::INVALID_FILE_ATTRIBUTES ||
        (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    auto host = files.HostPath(path);
    if (!host) {
        return std::u16string(); // a virtual file has no content
    }
    std::ifstream in(*host, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return text;
    }
    return sim::FromAnsi(bytes);
}

// The value of the first key of that name in the first section of that name. A key line
// without "=" has no value, and the lookup then gives the default.
std::optional<std::u16string_view> FindValue(std::u16string_view text, std::u16string_view section,
                                             std::u16string_view key) {
    bool inSection = section.empty(); // lines before the first header form a nameless section
    bool sectionSeen = inSection;
    while (!text.empty()) {
        std::size_t end = text.find_first_of(u"\r\n");
        std::u16string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        if (line.front() == u'[') {
            std::size_t close = line.rfind(u']');
            if (close != std::u16string_view::npos) {
                if (inSection) {
                    return std::nullopt; // only the first section of the name counts
                }
                std::u16string_view name = Trim(line.substr(1, close - 1));
                inSection = !sectionSeen && sim::EqualsNoCase(name, section);
                sectionSeen = sectionSeen || inSection;
                continue;
            }
        }
        if (!inSection) {
            continue;
        }
        std::size_t equals = line.find(u'=');
        std::u16string_view name = Trim(line.substr(0, equals));
        if (!sim::EqualsNoCase(name, key)) {
            continue;
        }
        if (equals == std::u16string_view::npos) {
            return std::nullopt;
        }
        return Trim(line.substr(equals + 1));
    }
    return std::nullopt;
}

win::DWORD CopyOut(std::u16string_view value, win::WCHAR* buffer, win::DWORD size) {
    win::DWORD n = 0;
    while (n + 1 < size && n < value.size() && value[n] != 0) {
        buffer[n] = value[n];
        ++n;
    }
    buffer[n] = 0;
    return n;
}

} // namespace

namespace win {

DWORD GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR defaultText,
                               LPWSTR returnedString, DWORD size, LPCWSTR fileName) {
    if (returnedString == nullptr || size == 0) {
        return 0;
    }
    if (appName == nullptr || keyName == nullptr) {
        // The system reads single keys only; the lists of sections and keys are not simulated.
        throw std::logic_error("GetPrivateProfileStringW: a null section or key is not simulated");
    }
    std::u16string_view fallback = defaultText == nullptr ? u"" : defaultText;
    while (!fallback.empty() && fallback.back() == u' ') {
        fallback.remove_suffix(1);
    }
    auto text = ReadProfileText(fileName == nullptr ? u"" : fileName);
    if (!text) {
        return CopyOut(fallback, returnedString, size);
    }
    auto value = FindValue(*text, Trim(appName), Trim(keyName));
    if (!value) {
        return CopyOut(fallback, returnedString, size);
    }
    std::u16string_view v = *value;
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return CopyOut(v, returnedString, size);
}

} // namespace win
