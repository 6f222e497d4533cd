#include "platform/sim/modules.h"

#include "platform/errors.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"

namespace sim {

Modules::Modules(FileSystem& files) : files_(files) {}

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

void Modules::Register(std::u16string_view path, Exports exports) {
    std::u16string full = files_.FullPath(path);
    if (Library* lib = Find(full)) {
        lib->exports = std::move(exports);
        return;
    }
    auto lib = std::make_unique<Library>();
    lib->path = full;
    lib->exports = std::move(exports);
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
}

int Modules::LoadCount(std::u16string_view path) const {
    const Library* lib = Find(files_.FullPath(path));
    return lib ? lib->loads : 0;
}

win::HMODULE Modules::Load(const char16_t* fileName) {
    if (fileName == nullptr || *fileName == 0) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string name(fileName);
    loadLog_.push_back(name);
    std::vector<std::u16string> candidates;
    if (name.find_first_of(u"\\/") != std::u16string::npos ||
        name.find(u':') != std::u16string::npos) {
        candidates.push_back(files_.FullPath(name));
    } else {
        candidates.push_back(JoinPath(FolderOf(files_.executablePath), name));
        candidates.push_back(JoinPath(files_.systemFolder, name));
        candidates.push_back(JoinPath(files_.windowsFolder, name));
        if (currentFolderSearched) {
            candidates.push_back(JoinPath(files_.currentFolder, name));
        }
    }
    for (const auto& candidate : candidates) {
        if (Library* lib = Find(files_.FullPath(candidate))) {
            ++lib->loads;
            return reinterpret_cast<win::HMODULE>(lib);
        }
    }
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return nullptr;
}

win::FARPROC Modules::ProcAddress(win::HMODULE module, const char* name) const {
    for (const auto& lib : libraries_) {
        if (reinterpret_cast<win::HMODULE>(lib.get()) == module) {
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

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    return sim::Machine::Current().modules.ProcAddress(module, procName);
}

BOOL FreeLibrary(HMODULE module) {
    return sim::Machine::Current().modules.Free(module) ? 1 : 0;
}

BOOL SetDllDirectoryW(LPCWSTR path) {
    sim::Machine::Current().modules.currentFolderSearched = path == nullptr;
    return 1;
}

} // namespace win
