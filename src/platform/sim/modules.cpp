/*
 * Keeps a table of registered libraries and answers the loader's calls from it. Register adds an
 * entry and its virtual file; Load turns a name into a full path, by search if it is bare, checks
 * that the needed libraries are registered, and raises the load count that Free lowers. A module
 * handle is the address of its Library entry, and ProcAddress, Free and PathOf recognise it by
 * comparing addresses instead of following the pointer. The search settings belong to the process,
 * so ExitThisProcess resets them together with the counts, while the registrations stay for the
 * next process.
 */
#include "platform/sim/modules.h"

#include "platform/errors.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"

#include <algorithm>
#include <type_traits>

namespace sim {

namespace {

// The function behind the Kernel32.dll export. It has no object to work on, so it sets the flags
// on the current machine's Modules. Zero is refused because defaultDirectories uses it to mean the
// standard order, and LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR is refused because it is not among the
// known flags.
win::BOOL ExportSetDefaultDllDirectories(win::DWORD flags) {
    constexpr win::DWORD known =
        win::LOAD_LIBRARY_SEARCH_APPLICATION_DIR | win::LOAD_LIBRARY_SEARCH_USER_DIRS |
        win::LOAD_LIBRARY_SEARCH_SYSTEM32 | win::LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (flags == 0 || (flags & ~known) != 0) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return 0;
    }
    Machine::Current().modules.defaultDirectories = flags;
    return 1;
}

// The casts at registration erase the function's type, so a signature that differs from
// PFN_SetDefaultDllDirectories would still compile there; this stops it.
static_assert(
    std::is_same_v<decltype(&ExportSetDefaultDllDirectories), win::PFN_SetDefaultDllDirectories>);

} // namespace

// Registers Kernel32.dll at once, which reads systemFolder and adds a virtual file, so the
// FileSystem must be constructed before this object.
Modules::Modules(FileSystem& files) : files_(files) {
    // Through void(*)(), the type that stands for any function, as GetProcAddress's result does.
    Register(Kernel32Path(), {{"SetDefaultDllDirectories",
                               reinterpret_cast<win::FARPROC>(reinterpret_cast<void (*)()>(
                                   &ExportSetDefaultDllDirectories))}});
}

std::u16string Modules::Kernel32Path() const {
    return JoinPath(files_.systemFolder, u"Kernel32.dll");
}

win::HMODULE Modules::Handle(const char16_t* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    std::u16string full(name);
    // A bare name is tried in the system folder only, without the search order; a library loaded
    // from elsewhere is found here by its path.
    if (full.find_first_of(u"\\/:") == std::u16string::npos) {
        full = JoinPath(files_.systemFolder, full);
    }
    const Library* lib = Find(files_.FullPath(full));
    // Kernel32.dll counts as loaded even with a load count of 0, as every Windows process has it.
    if (lib == nullptr || (lib->loads == 0 && !EqualsNoCase(lib->path, Kernel32Path()))) {
        win::SetLastError(126); // ERROR_MOD_NOT_FOUND
        return nullptr;
    }
    return reinterpret_cast<win::HMODULE>(const_cast<Library*>(lib));
}

// Compares whole paths without regard to case, so callers pass the name through FullPath first to
// get the form that Register stored.
Modules::Library* Modules::Find(std::u16string_view fullPath) {
    for (auto& lib : libraries_) {
        if (EqualsNoCase(lib->path, fullPath)) {
            return lib.get();
        }
    }
    return nullptr;
}

const Modules::Library* Modules::Find(std::u16string_view fullPath) const {
    return const_cast<Modules*>(this)->Find(fullPath);
}

void Modules::Register(std::u16string_view path, Exports exports,
                       std::vector<std::u16string> needs) {
    std::u16string full = files_.FullPath(path);
    // Updating the entry in place keeps its address and load count, so handles already given out
    // stay valid and see the new exports.
    if (Library* lib = Find(full)) {
        lib->exports = std::move(exports);
        lib->needs = std::move(needs);
        return;
    }
    auto lib = std::make_unique<Library>();
    lib->path = full;
    lib->exports = std::move(exports);
    lib->needs = std::move(needs);
    // Each entry is allocated on its own, so its address, which is the handle, does not move when
    // the vector grows.
    libraries_.push_back(std::move(lib));
    files_.AddVirtualFile(full);
}

void Modules::RemoveExport(std::u16string_view path, const std::string& name) {
    if (Library* lib = Find(files_.FullPath(path))) {
        lib->exports.erase(name);
    }
}

void Modules::Unregister(std::u16string_view path) {
    std::u16string full = files_.FullPath(path);
    for (auto it = libraries_.begin(); it != libraries_.end(); ++it) {
        if (EqualsNoCase((*it)->path, full)) {
            // Erasing destroys the entry and invalidates the iterator, so the loop must not go on
            // after it. The load count is not consulted: a loaded library goes as well.
            libraries_.erase(it);
            files_.RemoveVirtual(full);
            return;
        }
    }
}

void Modules::ExitThisProcess() {
    for (auto& lib : libraries_) {
        lib->loads = 0;
    }
    currentFolderSearched = true;
    defaultDirectories = 0;
}

int Modules::LoadCount(std::u16string_view path) const {
    const Library* lib = Find(files_.FullPath(path));
    return lib ? lib->loads : 0;
}

// Returns the folders in the order they are tried. With flags 0 and defaultDirectories set to
// LOAD_LIBRARY_SEARCH_SYSTEM32, the result is the system folder alone; with both 0 it is the
// standard order.
std::vector<std::u16string> Modules::SearchFolders(win::DWORD flags,
                                                   std::u16string_view loadedFrom) const {
    std::vector<std::u16string> folders;
    // The older flag: the standard order with the library's own folder in place of the
    // program's (for a library named by its path).
    const bool altered = flags == win::LOAD_WITH_ALTERED_SEARCH_PATH;
    // The older flag is not a set of folders, so it is cleared before the choice below. If the
    // process has set default directories, those decide and the flag changes nothing.
    if (altered) {
        flags = 0;
    }
    const win::DWORD search = flags != 0 ? flags : defaultDirectories;
    if (search != 0) {
        const bool all = (search & win::LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != 0;
        // loadedFrom is empty while the library itself is being looked for, and then adds no
        // folder.
        if ((search & win::LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR) != 0 && !loadedFrom.empty()) {
            folders.emplace_back(loadedFrom);
        }
        if (all || (search & win::LOAD_LIBRARY_SEARCH_APPLICATION_DIR) != 0) {
            folders.push_back(FolderOf(files_.executablePath));
        }
        if (all || (search & win::LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
            folders.push_back(files_.systemFolder);
        }
        return folders;
    }
    folders.push_back(altered && !loadedFrom.empty() ? std::u16string(loadedFrom)
                                                     : FolderOf(files_.executablePath));
    folders.push_back(files_.systemFolder);
    folders.push_back(files_.windowsFolder);
    if (currentFolderSearched) {
        folders.push_back(files_.currentFolder);
    }
    return folders;
}

// Works in three stages: check the arguments, find the library, then find what it needs. Each
// failure sets the last error and returns null with the load count unchanged.
win::HMODULE Modules::Load(const char16_t* fileName, win::DWORD flags) {
    if (fileName == nullptr || *fileName == 0) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string name(fileName);
    // Logged before the checks that follow, so the log also holds the names of loads that fail.
    loadLog_.push_back(name);
    const bool hasFolder = name.find_first_of(u"\\/") != std::u16string::npos ||
                           name.find(u':') != std::u16string::npos;
    // "C:\..." or "\\server\...": not relative to the current folder or drive.
    const bool fullPath =
        (name.size() > 2 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/')) ||
        name.rfind(u"\\\\", 0) == 0;
    constexpr win::DWORD searchFlags =
        win::LOAD_WITH_ALTERED_SEARCH_PATH | win::LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
        win::LOAD_LIBRARY_SEARCH_APPLICATION_DIR | win::LOAD_LIBRARY_SEARCH_USER_DIRS |
        win::LOAD_LIBRARY_SEARCH_SYSTEM32 | win::LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    // Only the search flags are modelled; they come with SetDefaultDllDirectories, and the
    // library's own folder needs a full path to be known.
    const Library* kernel32 = Find(Kernel32Path());
    // Looked up at each load, so removing the export with RemoveExport takes effect at once and
    // makes the newer search flags invalid.
    const bool updated =
        kernel32 != nullptr && kernel32->exports.count("SetDefaultDllDirectories") != 0;
    const bool altered = flags == win::LOAD_WITH_ALTERED_SEARCH_PATH;
    // The altered flag passes without the export only when it stands alone; combined with a search
    // flag it is treated like the newer ones.
    if ((flags & ~searchFlags) != 0 || (flags != 0 && !altered && !updated) ||
        ((flags & win::LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR) != 0 && !fullPath)) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Library* found = nullptr;
    if (hasFolder) {
        // A name with a folder or drive is looked up at that one path, whatever the search flags
        // say; they then matter only for what the library needs.
        found = Find(files_.FullPath(name));
    } else {
        for (const auto& folder : SearchFolders(flags, {})) {
            if ((found = Find(files_.FullPath(JoinPath(folder, name)))) != nullptr) {
                break;
            }
        }
    }
    if (found == nullptr) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Searched anew, now with the library's own folder known. Say D:\Kit\a.dll needs b.dll,
    // registered only in D:\Kit, which is none of the standard folders: with flags 0 and no
    // process defaults the load fails, with LOAD_WITH_ALTERED_SEARCH_PATH it succeeds because
    // D:\Kit comes first.
    const std::vector<std::u16string> folders = SearchFolders(flags, FolderOf(found->path));
    for (const std::u16string& need : found->needs) {
        bool there = false;
        for (const auto& folder : folders) {
            if (Find(files_.FullPath(JoinPath(folder, need))) != nullptr) {
                there = true;
                break;
            }
        }
        if (!there) {
            win::SetLastError(126); // ERROR_MOD_NOT_FOUND
            return nullptr;
        }
    }
    // Counted only once all needs are met, so a failed load needs no matching Free.
    ++found->loads;
    return reinterpret_cast<win::HMODULE>(found);
}

win::FARPROC Modules::ProcAddress(win::HMODULE module, const char* name) const {
    for (const auto& lib : libraries_) {
        if (reinterpret_cast<win::HMODULE>(lib.get()) == module) {
            // A null name is looked up as an empty one, because std::string cannot be built from
            // null. The load count plays no part here.
            auto it = lib->exports.find(name == nullptr ? "" : name);
            if (it != lib->exports.end() && it->second != nullptr) {
                return it->second;
            }
            win::SetLastError(127); // ERROR_PROC_NOT_FOUND
            return nullptr;
        }
    }
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return nullptr;
}

bool Modules::Free(win::HMODULE module) {
    for (const auto& lib : libraries_) {
        // A count of 0 is refused, so it cannot go negative; an extra Free gets
        // ERROR_INVALID_HANDLE.
        if (reinterpret_cast<win::HMODULE>(lib.get()) == module && lib->loads > 0) {
            --lib->loads;
            return true;
        }
    }
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
}

std::u16string Modules::PathOf(win::HMODULE module) const {
    if (module == nullptr) {
        return files_.executablePath;
    }
    for (const auto& lib : libraries_) {
        if (reinterpret_cast<win::HMODULE>(lib.get()) == module) {
            return lib->path;
        }
    }
    return {};
}

} // namespace sim

namespace win {

HMODULE LoadLibraryW(LPCWSTR fileName) {
    return sim::Machine::Current().modules.Load(fileName);
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
    if (file != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return sim::Machine::Current().modules.Load(fileName, flags);
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    return sim::Machine::Current().modules.ProcAddress(module, procName);
}

BOOL FreeLibrary(HMODULE module) {
    return sim::Machine::Current().modules.Free(module) ? 1 : 0;
}

BOOL SetDllDirectoryW(LPCWSTR path) {
    // Only null brings the current folder back into the standard order; any other string takes it
    // out, and the string itself is not kept.
    sim::Machine::Current().modules.currentFolderSearched = path == nullptr;
    return 1;
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    const std::u16string& folder = sim::Machine::Current().files.systemFolder;
    auto length = static_cast<UINT>(folder.size());
    // The size must leave room for the terminator. For C:\Windows\System32, 19 characters, a size
    // of 19 copies nothing and returns 20, the size needed; a size of 20 copies and returns 19.
    if (buffer == nullptr || size <= length) {
        return length + 1;
    }
    std::copy(folder.begin(), folder.end(), buffer);
    buffer[length] = 0;
    return length;
}

} // namespace win
