/*
 * Controls which folders libraries are loaded from. RestrictLibrarySearch changes the search for
 * the whole process, so it has to run before the loads it should affect. LoadLibraryByFullPath
 * turns a bare name into a path in the system folder, while LoadLibraryWithItsFolder takes a full
 * path and lets the library's own folder serve its dependencies.
 */
#include "support/LibrarySearch.h"

#include "platform/errors.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/strings.h"

namespace {

// A folder of 260 characters and a name of 520, as the access library's key may give.
constexpr int kFullPathSize = 800;

// Looked up at run time because a direct import would keep the program from starting where
// Kernel32 lacks the function. Null tells the callers to take the older way.
win::PFN_SetDefaultDllDirectories SetDefaultDllDirectoriesOfKernel32() {
    win::HMODULE kernel32 = win::GetModuleHandleW(u"kernel32.dll");
    if (kernel32 == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<win::PFN_SetDefaultDllDirectories>(
        reinterpret_cast<void (*)()>(win::GetProcAddress(kernel32, "SetDefaultDllDirectories")));
}

} // namespace

bool RestrictLibrarySearch() {
    auto setDefault = SetDefaultDllDirectoriesOfKernel32();
    if (setDefault != nullptr && setDefault(win::LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                                            win::LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
        return true;
    }
    // Reached when the function is missing and also when its call fails.
    return win::SetDllDirectoryW(u"") != 0;
}

bool HasFolder(const win::WCHAR* path) {
    for (const win::WCHAR* p = path; *p != 0; ++p) {
        if (*p == u'\\' || *p == u'/' || *p == u':') {
            return true;
        }
    }
    return false;
}

bool LibraryFullPath(const win::WCHAR* name, win::WCHAR* buffer, int size) {
    buffer[0] = 0;
    if (name == nullptr || name[0] == 0 || size < 1) {
        return false;
    }
    const int nameLength = win::lstrlenW(name);
    if (HasFolder(name)) {
        if (nameLength >= size) {
            return false;
        }
        win::StringCchCopyW(buffer, static_cast<win::SIZE_T>(size), name);
        return true;
    }
    win::UINT folderLength = win::GetSystemDirectoryW(buffer, static_cast<win::UINT>(size));
    // The 1 is for the backslash, and >= leaves room for the closing zero: 19 characters of
    // "C:\Windows\system32" and 10 of "User32.dll" make 30, so size must be at least 31. A buffer
    // too small for the folder is caught too, as GetSystemDirectoryW then returns the size it
    // needs.
    if (folderLength == 0 || static_cast<int>(folderLength) + 1 + nameLength >= size) {
        buffer[0] = 0;
        return false;
    }
    win::StringCchCatW(buffer, static_cast<win::SIZE_T>(size), u"\\");
    win::StringCchCatW(buffer, static_cast<win::SIZE_T>(size), name);
    return true;
}

win::HMODULE LoadLibraryByFullPath(const win::WCHAR* name) {
    win::WCHAR path[kFullPathSize];
    if (!LibraryFullPath(name, path, kFullPathSize)) {
        return nullptr;
    }
    return win::LoadLibraryW(path);
}

bool IsFullPath(const win::WCHAR* path) {
    if (path == nullptr) {
        return false;
    }
    // The tests run left to right and stop at the first mismatch, so a short text is not read past
    // its zero. "C:x.dll" fails: without a slash it depends on the drive's current folder.
    bool drive = ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
                 path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
    bool share = path[0] == u'\\' && path[1] == u'\\';
    return drive || share;
}

win::HMODULE LoadLibraryWithItsFolder(const win::WCHAR* fullPath) {
    // A relative path would be taken from the current folder, where anyone may have put a copy.
    if (!IsFullPath(fullPath)) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (SetDefaultDllDirectoriesOfKernel32() != nullptr) {
        return win::LoadLibraryExW(fullPath, nullptr,
                                   win::LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                       win::LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    }
    return win::LoadLibraryExW(fullPath, nullptr, win::LOAD_WITH_ALTERED_SEARCH_PATH);
}
