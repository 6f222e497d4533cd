/*
 * Answers Windows path questions from two sources, virtual entries held in a map and host folders
 * mounted under Windows folders. FullPath first brings paths to one absolute form, and mounts,
 * virtual entries and lookups rely on that form to compare. GetAttributes tries the virtual
 * entries, then the mounts, then folders implied by either. The win functions at the end work on
 * the current Machine and report failures through its lastError.
 */
#include "platform/sim/files.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"

#include <system_error>

namespace sim {

namespace {

std::u16string Normalise(std::u16string_view path) {
    std::u16string out;
    for (char16_t c : path) {
        out.push_back(c == u'/' ? u'\\' : c);
    }
    while (out.size() > 3 && out.back() == u'\\') {
        out.pop_back();
    }
    return out;
}

bool IsAbsolute(std::u16string_view path) {
    return (path.size() >= 2 && path[1] == u':') ||
           (path.size() >= 2 && path.substr(0, 2) == u"\\\\");
}

// Resolves "." and ".." components.
std::u16string Canonical(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    std::u16string_view rest = path;
    std::u16string head;
    if (rest.size() >= 2 && rest[1] == u':') {
        head = std::u16string(rest.substr(0, 2));
        rest.remove_prefix(2);
    } else if (rest.substr(0, 2) == u"\\\\") {
        // One of the two leading backslashes goes into head and the loop below adds the other
        // before the first part, so \\server\share comes out unchanged.
        head = u"\\";
        rest.remove_prefix(1);
    }
    while (!rest.empty()) {
        std::size_t cut = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, cut);
        if (part == u"..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        if (cut == std::u16string_view::npos) {
            break;
        }
        rest.remove_prefix(cut + 1);
    }
    std::u16string out = head;
    for (std::u16string_view part : parts) {
        out += u"\\";
        out += part;
    }
    if (out == head) {
        out += u"\\";
    }
    return out;
}

bool StartsWithFolder(std::u16string_view path, std::u16string_view folder) {
    if (path.size() < folder.size() || !EqualsNoCase(path.substr(0, folder.size()), folder)) {
        return false;
    }
    // The match must end at a component boundary: C:\Win does not hold C:\Windows. A root folder
    // already ends in its backslash, so any character may follow it.
    return path.size() == folder.size() || path[folder.size()] == u'\\' || folder.back() == u'\\';
}

} // namespace

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    if (!out.empty() && out.back() != u'\\') {
        out.push_back(u'\\');
    }
    out += name;
    return out;
}

std::u16string FolderOf(std::u16string_view path) {
    std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, cut));
}

FileSystem::FileSystem() {
    AddVirtualFolder(windowsFolder);
    AddVirtualFolder(systemFolder);
    AddVirtualFolder(currentFolder);
}

std::u16string FileSystem::FullPath(std::u16string_view path) const {
    std::u16string normal = Normalise(path);
    if (!IsAbsolute(normal)) {
        normal = JoinPath(currentFolder, normal);
    }
    return Canonical(normal);
}

void FileSystem::Mount(std::u16string_view windowsFolder, const std::filesystem::path& host) {
    std::u16string folder = FullPath(windowsFolder);
    for (auto& m : mounts_) {
        if (EqualsNoCase(m.folder, folder)) {
            m.host = host;
            return;
        }
    }
    mounts_.push_back({folder, host});
}

void FileSystem::AddVirtualFile(std::u16string_view windowsPath, win::DWORD attributes) {
    virtual_[FullPath(windowsPath)] = attributes;
}

void FileSystem::AddVirtualFolder(std::u16string_view windowsPath) {
    virtual_[FullPath(windowsPath)] = win::FILE_ATTRIBUTE_DIRECTORY;
}

void FileSystem::RemoveVirtual(std::u16string_view windowsPath) {
    virtual_.erase(FullPath(windowsPath));
}

std::optional<std::filesystem::path> FileSystem::HostPath(std::u16string_view windowsPath) const {
    std::u16string full = FullPath(windowsPath);
    const Mount_* best = nullptr;
    for (const auto& m : mounts_) {
        // The longest matching folder wins, so with C:\A and C:\A\B both mounted, C:\A\B\x is
        // looked up under the second.
        if (StartsWithFolder(full, m.folder) && (!best || m.folder.size() > best->folder.size())) {
            best = &m;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    std::filesystem::path host = best->host;
    std::u16string_view rest = std::u16string_view(full).substr(best->folder.size());
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == u'\\') {
            rest.remove_prefix(1);
        }
        std::size_t cut = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, cut);
        if (part.empty()) {
            break;
        }
        // Windows names ignore case: find the host entry whatever its case.
        std::filesystem::path exact = host / ToUtf8(part);
        std::error_code ec;
        // The exact spelling is tried first and the folder is scanned only when that fails. If no
        // entry matches either, the exact name stays, so the returned path may not exist on the
        // host and GetAttributes has to check.
        if (!std::filesystem::exists(exact, ec) && std::filesystem::is_directory(host, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(host, ec)) {
                if (EqualsNoCase(FromUtf8(entry.path().filename().string()), part)) {
                    exact = entry.path();
                    break;
                }
            }
        }
        host = exact;
        if (cut == std::u16string_view::npos) {
            break;
        }
        // Leaves the backslash in place for the skipping loop above, which also copes with a root
        // mount, where rest starts without one.
        rest.remove_prefix(cut);
    }
    return host;
}

win::DWORD FileSystem::GetAttributes(std::u16string_view windowsPath) const {
    // FullPath would turn an empty path into the current folder, so it is refused first.
    if (windowsPath.empty()) {
        return win::INVALID_FILE_ATTRIBUTES;
    }
    std::u16string full = FullPath(windowsPath);
    // A virtual entry is looked up before the mounts and so hides a host file of the same path.
    auto v = virtual_.find(full);
    if (v != virtual_.end()) {
        return v->second;
    }
    if (auto host = HostPath(full)) {
        std::error_code ec;
        auto status = std::filesystem::status(*host, ec);
        if (ec || !std::filesystem::exists(status)) {
            return win::INVALID_FILE_ATTRIBUTES;
        }
        return std::filesystem::is_directory(status) ? win::FILE_ATTRIBUTE_DIRECTORY
                                                     : win::FILE_ATTRIBUTE_ARCHIVE;
    }
    // Folders that hold a mount or a virtual entry exist as well.
    for (const auto& m : mounts_) {
        if (StartsWithFolder(m.folder, full)) {
            return win::FILE_ATTRIBUTE_DIRECTORY;
        }
    }
    for (const auto& [path, attributes] : virtual_) {
        // A virtual file C:\a\b\c.txt makes both C:\a and C:\a\b exist as folders, even if neither
        // was added.
        if (StartsWithFolder(path, full) && path.size() > full.size()) {
            return win::FILE_ATTRIBUTE_DIRECTORY;
        }
    }
    return win::INVALID_FILE_ATTRIBUTES;
}

} // namespace sim

namespace win {

DWORD GetLastError() {
    return sim::Machine::Current().lastError;
}

void SetLastError(DWORD error) {
    sim::Machine::Current().lastError = error;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    DWORD attributes = sim::Machine::Current().files.GetAttributes(
        path == nullptr ? std::u16string_view() : std::u16string_view(path));
    // Every failure, a null or empty path included, gives the same error code; success leaves the
    // last error as it was.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return attributes;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    sim::Machine& m = sim::Machine::Current();
    std::u16string path = m.modules.PathOf(module);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Returns early because size - 1 below would wrap around for an unsigned 0 and index far
    // outside the buffer.
    if (size == 0) {
        return 0;
    }
    // As on Windows: a path that does not fit is cut, terminated, and the size is returned
    // with ERROR_INSUFFICIENT_BUFFER.
    DWORD n = static_cast<DWORD>(path.size());
    // The terminator needs a place too. A path of 10 characters with size 10 is cut to 9 and
    // returns 10, while size 11 holds it whole and also returns 10, so a result equal to size
    // means the path was cut.
    if (n >= size) {
        for (DWORD i = 0; i + 1 < size; ++i) {
            buffer[i] = path[i];
        }
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    for (DWORD i = 0; i < n; ++i) {
        buffer[i] = path[i];
    }
    buffer[n] = 0;
    return n;
}

} // namespace win
