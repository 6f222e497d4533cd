// The narrowed library search on a simulated Windows 7, with and without update KB2533623 (the
// one that brings SetDefaultDllDirectories).
#include "harness.h"

#include "platform/errors.h"
#include "platform/modules.h"
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#include "support/LibrarySearch.h"

namespace {

// Registers libraries in several folders of a simulated machine, calls RestrictLibrarySearch and
// looks at which of them still load, and from where. With SetDefaultDllDirectories in kernel32 the
// search is narrowed by flags; with that export removed, the current folder is taken out of the
// search instead. The last test asks the same of LoadLibraryWithItsFolder, which has to find a
// library's companion beside it in both states. The export must be removed before
// RestrictLibrarySearch is called, since the outcome depends on it.
class LibrarySearchTest : public harness::PlatformTest {
protected:
    sim::Machine& M() { return sim::Machine::Current(); }
    // Whether a bare name loads, and from where.
    std::u16string LoadedFrom(const char16_t* name) {
        win::HMODULE module = win::LoadLibraryW(name);
        if (module == nullptr) {
            return u"";
        }
        std::u16string path = M().modules.PathOf(module);
        // Freed after its path is read, while the handle is still valid. Windows gives back a
        // module that is still loaded without searching for it, so one left behind would spoil the
        // later checks of the same name.
        win::FreeLibrary(module);
        return path;
    }
};

TEST_F(LibrarySearchTest, WithTheUpdateOnlyTheProgramsAndTheSystemsFoldersAreSearched) {
    M().files.executablePath = u"C:\\Program Files\\Korvane\\Orientix\\orientix.exe";
    // One library for each folder, under names of their own, so a name that loads tells which
    // folder was searched.
    M().modules.Register(u"C:\\Windows\\inwindows.dll", sim::AccessLibraryExports());
    M().modules.Register(u"C:\\Users\\User\\incurrent.dll", sim::AccessLibraryExports());
    M().modules.Register(u"C:\\Windows\\system32\\insystem.dll", sim::AccessLibraryExports());
    M().modules.Register(u"C:\\Program Files\\Korvane\\Orientix\\inprogram.dll",
                         sim::AccessLibraryExports());
    // Both load before the call, so the empty results after it come from the narrowed search and
    // not from a wrong registration.
    ASSERT_FALSE(LoadedFrom(u"inwindows.dll").empty()) << "the old order has them";
    ASSERT_FALSE(LoadedFrom(u"incurrent.dll").empty());

    ASSERT_TRUE(RestrictLibrarySearch());
    EXPECT_EQ(M().modules.defaultDirectories,
              win::LOAD_LIBRARY_SEARCH_APPLICATION_DIR | win::LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_EQ(LoadedFrom(u"inwindows.dll"), u"");
    EXPECT_EQ(LoadedFrom(u"incurrent.dll"), u"");
    EXPECT_EQ(LoadedFrom(u"insystem.dll"), u"C:\\Windows\\system32\\insystem.dll");
    EXPECT_EQ(LoadedFrom(u"inprogram.dll"), u"C:\\Program Files\\Korvane\\Orientix\\inprogram.dll");
}

TEST_F(LibrarySearchTest, WithoutTheUpdateTheCurrentFolderIsTakenOutAsBefore) {
    // This alone makes it the machine without the update. The call still succeeds, but leaves the
    // default directories at 0 and clears currentFolderSearched.
    M().modules.RemoveExport(M().modules.Kernel32Path(), "SetDefaultDllDirectories");
    M().modules.Register(u"C:\\Users\\User\\incurrent.dll", sim::AccessLibraryExports());
    ASSERT_TRUE(RestrictLibrarySearch());
    EXPECT_EQ(M().modules.defaultDirectories, 0u);
    EXPECT_FALSE(M().modules.currentFolderSearched);
    EXPECT_EQ(LoadedFrom(u"incurrent.dll"), u"");
}

// Where a library loaded by its path looks for one it needs: beside it, once the search is
// narrowed (the search flags) and without the update (the altered search path) alike; a path
// relative to the current folder is refused both ways.
TEST_F(LibrarySearchTest, ALibraryFindsWhatItNeedsBesideItWithOrWithoutTheUpdate) {
    const std::u16string library = u"D:\\Maker\\KVD71A9.dll";
    // The last argument names what the library needs: it loads if KVCompanion.dll is found as
    // well.
    M().modules.Register(library, sim::AccessLibraryExports(), {u"KVCompanion.dll"});
    M().modules.Register(u"D:\\Maker\\KVCompanion.dll", {});
    // Tries the load afresh on each call, against the machine as it is then, and frees the module
    // so that the next try starts from nothing.
    auto loads = [&] {
        win::HMODULE module = LoadLibraryWithItsFolder(library.c_str());
        if (module != nullptr) {
            win::FreeLibrary(module);
        }
        return module != nullptr;
    };
    ASSERT_TRUE(RestrictLibrarySearch());
    // The full path says where the library lies, not where to look for its companion, and D:\Maker
    // is not among the narrowed folders.
    EXPECT_FALSE(win::LoadLibraryW(library.c_str())) << "the plain load misses the companion";
    EXPECT_TRUE(loads());
    M().modules.Unregister(u"D:\\Maker\\KVCompanion.dll");
    EXPECT_FALSE(loads()) << "nor does it load without its companion";
    // The code stands for the companion here, as KVD71A9.dll itself is still registered.
    EXPECT_EQ(win::GetLastError(), 126u) << "ERROR_MOD_NOT_FOUND";

    M().files.currentFolder = u"D:\\";
    EXPECT_EQ(LoadLibraryWithItsFolder(u"Maker\\KVD71A9.dll"), nullptr) << "relative";

    // From here on the machine is without the update. The process ends first, then the export goes
    // and the companion returns, and the search is restricted anew.
    M().modules.ExitThisProcess();
    M().modules.RemoveExport(M().modules.Kernel32Path(), "SetDefaultDllDirectories");
    M().modules.Register(u"D:\\Maker\\KVCompanion.dll", {});
    ASSERT_TRUE(RestrictLibrarySearch());
    EXPECT_TRUE(loads()) << "without the update: beside it too";
    EXPECT_EQ(LoadLibraryWithItsFolder(u"Maker\\KVD71A9.dll"), nullptr) << "relative";
    // The companion is beside the library again, so the null comes from the relative path: the
    // error is 87 for a refused argument, not the 126 of a failed search.
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
    // Moves the companion from beside the library to the system folder, which the plain load
    // searches by itself.
    M().modules.Unregister(u"D:\\Maker\\KVCompanion.dll");
    M().modules.Register(u"C:\\Windows\\system32\\KVCompanion.dll", {});
    EXPECT_EQ(win::LoadLibraryExW(library.c_str(), nullptr,
                                  win::LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                      win::LOAD_LIBRARY_SEARCH_DEFAULT_DIRS),
              nullptr)
        << "the flags are refused without the update";
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
    // Succeeds with the companion in system32, so the library's own folder is searched in addition
    // to the standard places and not in their stead.
    EXPECT_TRUE(loads()) << "the plain load, along the standard order";
}

} // namespace
