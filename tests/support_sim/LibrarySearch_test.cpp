// The narrowed library search on a simulated Windows 7, with and without update KB2533623 (the
// one that brings SetDefaultDllDirectories).
#include "harness.h"

#include "platform/modules.h"
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#include "support/LibrarySearch.h"

namespace {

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
        win::FreeLibrary(module);
        return path;
    }
};

TEST_F(LibrarySearchTest, WithTheUpdateOnlyTheProgramsAndTheSystemsFoldersAreSearched) {
    M().files.executablePath = u"C:\\Program Files\\Korvane\\Orientix\\orientix.exe";
    M().modules.Register(u"C:\\Windows\\inwindows.dll", sim::AccessLibraryExports());
    M().modules.Register(u"C:\\Users\\User\\incurrent.dll", sim::AccessLibraryExports());
    M().modules.Register(u"C:\\Windows\\system32\\insystem.dll", sim::AccessLibraryExports());
    M().modules.Register(u"C:\\Program Files\\Korvane\\Orientix\\inprogram.dll",
                         sim::AccessLibraryExports());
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
    M().modules.RemoveExport(M().modules.Kernel32Path(), "SetDefaultDllDirectories");
    M().modules.Register(u"C:\\Users\\User\\incurrent.dll", sim::AccessLibraryExports());
    ASSERT_TRUE(RestrictLibrarySearch());
    EXPECT_EQ(M().modules.defaultDirectories, 0u);
    EXPECT_FALSE(M().modules.currentFolderSearched);
    EXPECT_EQ(LoadedFrom(u"incurrent.dll"), u"");
}

} // namespace
