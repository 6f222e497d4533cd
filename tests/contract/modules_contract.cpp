// Where libraries come from once the program has narrowed the search: a bare name never from
// the current folder, the system's own libraries by their full path. Under Wine the planted
// library is a copy of the stand-in access library; on the sim, its simulated twin.
#include "harness.h"
#include "test_files.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/strings.h"
#include "support/LibrarySearch.h"

#ifdef ORIENTIX_BACKEND_SIM
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#endif

#include <string>

namespace {

constexpr const char16_t* kPlanted = u"orientix-planted.dll";

std::u16string Lower(std::u16string text) {
    for (char16_t& c : text) {
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    return text;
}

std::u16string ModulePath(win::HMODULE module) {
    win::WCHAR path[800] = {};
    win::DWORD n = win::GetModuleFileNameW(module, path, 800);
    return std::u16string(path, n);
}

class ModulesContract : public harness::PlatformTest {};

TEST_F(ModulesContract, ABareNameNeverComesFromTheCurrentFolderAndSystemLibrariesByFullPath) {
    // A library in a folder that is the current one, but neither the program's nor the system's.
    harness::TestFiles folder = harness::TestFiles::InTempFolder();
#ifdef ORIENTIX_BACKEND_SIM
    sim::Machine::Current().modules.Register(folder.Path(kPlanted), sim::AccessLibraryExports());
#else
    folder.CopyFromSource(std::string(ORIENTIX_CONTRACT_BINARY_DIR) + "/KVD71A9.dll", kPlanted);
#endif
    std::u16string previous = harness::SetCurrentFolder(folder.Folder());

    ASSERT_TRUE(RestrictLibrarySearch());
    win::HMODULE planted = win::LoadLibraryW(kPlanted);
    EXPECT_EQ(planted, nullptr) << "loaded by its bare name from the current folder";
    if (planted != nullptr) {
        win::FreeLibrary(planted);
    }
    // Only the search is narrowed: by its path it still loads.
    win::HMODULE byPath = win::LoadLibraryW(folder.Path(kPlanted).c_str());
    EXPECT_NE(byPath, nullptr);
    if (byPath != nullptr) {
        win::FreeLibrary(byPath);
    }

    win::WCHAR system[260] = {};
    win::UINT length = win::GetSystemDirectoryW(system, 260);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, 260u);
    EXPECT_EQ(win::GetSystemDirectoryW(system, 2), length + 1) << "too small: the size needed";
    win::GetSystemDirectoryW(system, 260);
    win::WCHAR full[800] = {};
    ASSERT_TRUE(LibraryFullPath(u"User32.dll", full, 800));
    EXPECT_EQ(std::u16string(full), std::u16string(system) + u"\\User32.dll");
    EXPECT_FALSE(LibraryFullPath(u"User32.dll", full, static_cast<int>(length) + 3));
    EXPECT_EQ(full[0], 0);
    win::HMODULE user32 = LoadLibraryByFullPath(u"User32.dll");
    ASSERT_NE(user32, nullptr);
    EXPECT_EQ(Lower(ModulePath(user32)), Lower(std::u16string(system) + u"\\User32.dll"));
    win::FreeLibrary(user32);

    harness::SetCurrentFolder(previous);
}

// Whether the library's own folder may be searched for what it needs:
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR takes only a path in full, and refuses one relative to the
// current folder (a planted copy there would be taken). The program refuses such a path whatever
// the flags.
TEST_F(ModulesContract, TheLoadDirectorySearchRefusesARelativePath) {
    harness::TestFiles folder = harness::TestFiles::InTempFolder();
#ifdef ORIENTIX_BACKEND_SIM
    sim::Machine::Current().modules.Register(folder.Path(kPlanted), sim::AccessLibraryExports());
#else
    folder.CopyFromSource(std::string(ORIENTIX_CONTRACT_BINARY_DIR) + "/KVD71A9.dll", kPlanted);
#endif
    std::u16string previous = harness::SetCurrentFolder(folder.Folder());
    constexpr win::DWORD kBesideIt =
        win::LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | win::LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    const std::u16string relative = std::u16string(u".\\") + kPlanted;

    win::SetLastError(0);
    EXPECT_EQ(win::LoadLibraryExW(relative.c_str(), nullptr, kBesideIt), nullptr);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
    win::HMODULE full = win::LoadLibraryExW(folder.Path(kPlanted).c_str(), nullptr, kBesideIt);
    EXPECT_NE(full, nullptr) << "by its full path";
    if (full != nullptr) {
        win::FreeLibrary(full);
    }
    EXPECT_EQ(LoadLibraryWithItsFolder(relative.c_str()), nullptr);
    harness::SetCurrentFolder(previous);
}

} // namespace
