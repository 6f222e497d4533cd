// The simulated file system. Windows folders are mounted on host folders (the program folder
// with its real setting.ini and Language.ini, say); files that exist only in the simulation
// (a stand-in library, say) are added as virtual files. Paths are compared without regard to
// case, as on Windows.
#pragma once

#include "platform/files.h"
#include "platform/sim/text.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class FileSystem {
public:
    FileSystem();

    // The Windows folder (with or without a trailing backslash) shows the host folder's tree.
    void Mount(std::u16string_view windowsFolder, const std::filesystem::path& hostFolder);
    void AddVirtualFile(std::u16string_view windowsPath,
                        win::DWORD attributes = win::FILE_ATTRIBUTE_ARCHIVE);
    void AddVirtualFolder(std::u16string_view windowsPath);
    void RemoveVirtual(std::u16string_view windowsPath);

    // A relative path is taken from the current folder; "\\" and "/" both separate.
    std::u16string FullPath(std::u16string_view path) const;
    // The host file behind a Windows path, when the path lies in a mounted folder.
    std::optional<std::filesystem::path> HostPath(std::u16string_view windowsPath) const;
    win::DWORD GetAttributes(std::u16string_view windowsPath) const;
    bool Exists(std::u16string_view windowsPath) const {
        return GetAttributes(windowsPath) != win::INVALID_FILE_ATTRIBUTES;
    }

    std::u16string executablePath = u"C:\\Program Files\\Korvane\\Orientix\\orientix.exe";
    std::u16string currentFolder = u"C:\\Users\\User";
    std::u16string windowsFolder = u"C:\\Windows";
    std::u16string systemFolder = u"C:\\Windows\\system32";

private:
    struct Mount_ {
        std::u16string folder; // full path, no trailing backslash
        std::filesystem::path host;
    };
    std::vector<Mount_> mounts_;
    std::map<std::u16string, win::DWORD, NoCaseLess> virtual_;
};

// Joins Windows path parts with one backslash between them.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);
// The folder part of a Windows path, without its trailing backslash ("" when none).
std::u16string FolderOf(std::u16string_view path);

} // namespace sim
