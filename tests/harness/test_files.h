// Files that a test writes for the system to read (INI files, folders), on both backends.
//
// On sim, the Windows folder shows a fresh host folder (mounted on the current machine), which
// is removed at the end. Under Wine the files are written into the real folder through the
// Windows API; at the end the test removes what it created, and only that (the program folder
// beside the test executable holds the executable itself).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace harness {

// The folder of the running executable, with its trailing backslash. On sim it follows the
// machine's executable path, so a test sets that path first.
std::u16string ExecutableFolder();

class TestFiles {
public:
    // The program folder (ExecutableFolder), or a fresh folder below the temporary folder.
    static TestFiles InProgramFolder();
    static TestFiles InTempFolder();

    TestFiles(TestFiles&&) noexcept;
    ~TestFiles();

    // The Windows folder, with its trailing backslash, and a path in it.
    const std::u16string& Folder() const;
    std::u16string Path(std::u16string_view name) const;

    // name is relative to the folder ("German\\setting.ini"); missing folders are created.
    void Write(std::u16string_view name, std::string_view bytes);
    void MakeFolder(std::u16string_view name);
    // A file of the source tree (a host path, such as one below ORIENTIX_SOURCE_DIR).
    void CopyFromSource(const std::string& hostFile, std::u16string_view name);

private:
    struct Impl;
    explicit TestFiles(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Makes the folder (with or without its trailing backslash) the process's current folder and
// answers the one before, without a trailing backslash.
std::u16string SetCurrentFolder(std::u16string_view folder);

// The bytes of a text as Windows' Notepad saves it as "Unicode": UTF-16LE with the byte-order
// mark. (ASCII text needs no conversion: its bytes are the same in every ANSI code page.)
std::string Utf16LeWithBom(std::u16string_view text);

} // namespace harness
