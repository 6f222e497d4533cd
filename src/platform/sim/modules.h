// Libraries of the simulated machine. A stand-in library (the system's own User32.dll with its
// display functions, an access library of the platform's maker) is a set of named exports,
// registered at a Windows path; LoadLibraryW finds it by that path, or for a bare name through
// the search order of Windows: the executable's folder, the system folder, the Windows folder,
// then the current folder unless SetDllDirectoryW("") took it out. The system's Kernel32.dll
// exports SetDefaultDllDirectories (remove the export for a Windows 7 without KB2533623), after
// which a bare name is looked for only in the folders its flags name. A library may need others
// by bare name, as a DLL imports them: each is looked for as Windows does for a library loaded
// by its path (the same order, or LoadLibraryExW's LOAD_LIBRARY_SEARCH_* folders, its own folder
// only with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR), and without one the load fails with
// ERROR_MOD_NOT_FOUND. What they need is not followed further, nor counted as loaded.
#pragma once

#include "platform/modules.h"
#include "platform/sim/text.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class FileSystem;

class Modules {
public:
    explicit Modules(FileSystem& files);

    using Exports = std::map<std::string, win::FARPROC>;

    // Registers a library file at a full Windows path (the file then exists on the simulated
    // disk) with its exports and the bare names of the libraries it needs. Registering again
    // replaces both.
    void Register(std::u16string_view path, Exports exports,
                  std::vector<std::u16string> needs = {});
    void RemoveExport(std::u16string_view path, const std::string& name);
    void Unregister(std::u16string_view path);

    // How often the library at that path is loaded now (LoadLibraryW minus FreeLibrary).
    int LoadCount(std::u16string_view path) const;
    std::vector<std::u16string> LoadLog() const { return loadLog_; } // paths as asked for

    bool currentFolderSearched = true; // SetDllDirectoryW("") clears it, null sets it
    win::DWORD defaultDirectories = 0; // SetDefaultDllDirectories' flags; 0: the old order
    std::u16string Kernel32Path() const;
    // The handle of a library this process has loaded (the system's Kernel32.dll always).
    win::HMODULE Handle(const char16_t* name) const;

    // This process exits: nothing stays loaded, and the next one searches as Windows does.
    void ExitThisProcess();

    // The seam's operations.
    win::HMODULE Load(const char16_t* fileName, win::DWORD flags = 0);
    win::FARPROC ProcAddress(win::HMODULE module, const char* name) const;
    bool Free(win::HMODULE module);
    std::u16string PathOf(win::HMODULE module) const; // null: the executable

private:
    struct Library {
        std::u16string path;
        Exports exports;
        std::vector<std::u16string> needs;
        int loads = 0;
    };
    // The folders a bare name is looked for in: the flags of LoadLibraryExW, else the process's
    // (SetDefaultDllDirectories), else the standard order; loadedFrom is the folder of the
    // library that needs it (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR).
    std::vector<std::u16string> SearchFolders(win::DWORD flags,
                                              std::u16string_view loadedFrom) const;
    Library* Find(std::u16string_view fullPath);
    const Library* Find(std::u16string_view fullPath) const;

    FileSystem& files_;
    std::vector<std::unique_ptr<Library>> libraries_;
    std::vector<std::u16string> loadLog_;
};

} // namespace sim
