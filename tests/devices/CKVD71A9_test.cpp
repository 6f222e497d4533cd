/*
 * Checks how CKVD71A9 finds, loads and binds its access library, using a simulated registry, file
 * system and module loader. ReadLibraryPath() joins the InstPath and DllName values into
 * libraryPath; Load() takes that path, loads the module and resolves its entry points into
 * function pointers. The module then stays held until the destructor frees it, even when binding
 * failed. Registry values and modules therefore have to be set up before Load() is called.
 */
#include "sensor_machine.h"

#include "devices/CKVD71A9.h"
#include "support/LibrarySearch.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using sensor_test::SensorMachineTest;
using win::HKEY_LOCAL_MACHINE;

// If any of these is missing, Load() returns 0.
const char* const kRequired[] = {"GetVersionInfo",
                                 "GetECDevInfo",
                                 "ReadECDevAS",
                                 "WriteECDevAS",
                                 "RegisterNotifyWindowForECDevAS",
                                 "UnRegisterNotifyWindowForECDevAS"};
// If one of these is missing, Load() still succeeds and its pointer stays null, so a caller has to
// test it before calling.
const char* const kOptional[] = {"GetCurrentSwitchStatus", "GetAntennaGainControlInfo",
                                 "SetAntennaGainControl", "GetAntennaGainControl"};

class CKVD71A9Test : public SensorMachineTest {
protected:
    std::optional<std::u16string> ReadPath() {
        // A new object for each read keeps a path from an earlier call from passing as the result
        // of this one.
        CKVD71A9 library;
        int result = library.ReadLibraryPath();
        EXPECT_EQ(M().registry.OpenHandleCount(), 0u) << "the key is closed before returning";
        // The path is set exactly when the call returns 1, so neither can be trusted to differ
        // from the other.
        EXPECT_EQ(result == 1, library.libraryPath != nullptr);
        if (result != 1) {
            return std::nullopt;
        }
        return std::u16string(library.libraryPath.get());
    }
};

TEST_F(CKVD71A9Test, LibraryPathJoinsFolderAndName) {
    struct Case {
        const char* what;
        std::optional<std::u16string> instPath;
        std::u16string expected;
    };
    // A backslash is inserted only when the folder is not empty and does not already end in one.
    // Without the first condition, an empty folder would turn x.dll into \x.dll.
    const Case cases[] = {
        {"folder without backslash", u"C:\\Lib", u"C:\\Lib\\x.dll"},
        {"folder with backslash", u"C:\\Lib\\", u"C:\\Lib\\x.dll"},
        {"folder with a backslash inside only", u"C:\\Korvane\\Lib", u"C:\\Korvane\\Lib\\x.dll"},
        {"empty folder", u"", u"x.dll"},
        {"no folder value", std::nullopt, u"x.dll"},
    };
    for (const Case& c : cases) {
        // Removes the InstPath of the previous row, which would otherwise still be there in the
        // row that sets none.
        M().registry.DeleteKey(HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey);
        if (c.instPath) {
            SetLibraryKey(u"InstPath", *c.instPath);
        }
        SetLibraryKey(u"DllName", u"x.dll");
        EXPECT_EQ(ReadPath(), c.expected) << c.what;
    }
}

TEST_F(CKVD71A9Test, ValuesThatAreNotStringsReadAsEmpty) {
    const win::DWORD number = 7;
    SetRaw(HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey, u"InstPath", win::REG_DWORD, &number, 4);
    SetLibraryKey(u"DllName", u"x.dll");
    EXPECT_EQ(ReadPath(), u"x.dll");

    // A name stored without its terminating zero is still read up to its end.
    SetRaw(HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey, u"DllName", win::REG_SZ, u"y.dll", 10);
    EXPECT_EQ(ReadPath(), u"y.dll");

    // The 12 bytes include the terminating zero, so only the type is at fault here. The name reads
    // as empty, and without a name there is no path.
    SetRaw(HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey, u"DllName", win::REG_BINARY, u"x.dll", 12);
    EXPECT_EQ(ReadPath(), std::nullopt);
}

TEST_F(CKVD71A9Test, NoPathWithoutAFileNameOrTheKey) {
    EXPECT_EQ(ReadPath(), std::nullopt) << "no key";

    SetLibraryKey(u"InstPath", u"C:\\Lib");
    EXPECT_EQ(ReadPath(), std::nullopt) << "no DllName: the folder alone names no library";
    SetLibraryKey(u"DllName", u"");
    EXPECT_EQ(ReadPath(), std::nullopt) << "empty DllName";

    // The name is valid again before access is denied, so the refusal alone explains the missing
    // path.
    SetLibraryKey(u"DllName", u"x.dll");
    M().registry.DenyAccess(HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey, win::KEY_QUERY_VALUE);
    EXPECT_EQ(ReadPath(), std::nullopt) << "key refusing read access";
}

TEST_F(CKVD71A9Test, PathOf520CharactersIsTakenAndOf521Refused) {
    // "C:\" + folder + "\" + "x.dll"
    SetLibraryKey(u"DllName", u"x.dll");
    // The length is 3 + 511 + 1 + 5 = 520 characters; the 512 used further down makes it 521.
    SetLibraryKey(u"InstPath", u"C:\\" + std::u16string(511, u'a'));
    auto path = ReadPath();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->size(), 520u);

    // One object is used for both reads, since only an object that already holds a path can show
    // that a failed read drops it.
    CKVD71A9 library;
    ASSERT_EQ(library.ReadLibraryPath(), 1);
    SetLibraryKey(u"InstPath", u"C:\\" + std::u16string(512, u'a'));
    EXPECT_EQ(library.ReadLibraryPath(), 0);
    EXPECT_EQ(library.libraryPath, nullptr) << "the earlier path is released";
}

TEST_F(CKVD71A9Test, LoadBindsAllTenEntryPointsAndTheDestructorFreesTheLibrary) {
    std::u16string path = InstallLibrary();
    {
        CKVD71A9 library;
        ASSERT_EQ(library.Load(), 1);
        EXPECT_EQ(std::u16string(library.libraryPath.get()), path);
        EXPECT_EQ(M().modules.LoadCount(path), 1);
        EXPECT_NE(library.GetCurrentSwitchStatus, nullptr);
        EXPECT_NE(library.GetAntennaGainControlInfo, nullptr);
        EXPECT_NE(library.SetAntennaGainControl, nullptr);
        EXPECT_NE(library.GetAntennaGainControl, nullptr);

        // The pointers reach the exports they are named after.
        win::DWORD version = 0;
        Ec().version = 0x1234;
        EXPECT_EQ(library.GetVersionInfo(&version), 0u);
        EXPECT_EQ(version, 0x1234u);
        // Writing 9 and reading it back through the other pointer would fail if the two were bound
        // the wrong way round.
        EXPECT_EQ(library.WriteECDevAS(2, 9), 0u);
        win::DWORD value = 0;
        EXPECT_EQ(library.ReadECDevAS(2, &value), 0u);
        EXPECT_EQ(value, 9u);
        EXPECT_EQ(library.SetAntennaGainControl(0), 0u);
        EXPECT_EQ(Ec().gainsSet, std::vector<win::DWORD>{0});

        EXPECT_EQ(library.Load(), 1) << "loaded already";
        EXPECT_EQ(M().modules.LoadLog().size(), 1u);
    }
    EXPECT_EQ(M().modules.LoadCount(path), 0);
}

TEST_F(CKVD71A9Test, EachOfTheSixRequiredEntryPointsMissingFailsTheLoad) {
    for (const char* name : kRequired) {
        std::u16string path = InstallLibrary();
        M().modules.RemoveExport(path, name);
        CKVD71A9 library;
        EXPECT_EQ(library.Load(), 0) << name;
        EXPECT_EQ(M().modules.LoadCount(path), 1) << "stays loaded until destruction";
        // The module is still held from the first call, so Load() must not take a held module
        // alone as proof of a complete binding.
        EXPECT_EQ(library.Load(), 0) << name << ": a second call does not pretend success";
    }
}

TEST_F(CKVD71A9Test, TheFourSwitchAndGainEntryPointsMayBeMissing) {
    std::u16string path = InstallLibrary();
    for (const char* name : kOptional) {
        M().modules.RemoveExport(path, name);
    }
    CKVD71A9 library;
    EXPECT_EQ(library.Load(), 1);
    EXPECT_EQ(library.GetCurrentSwitchStatus, nullptr);
    EXPECT_EQ(library.GetAntennaGainControlInfo, nullptr);
    EXPECT_EQ(library.SetAntennaGainControl, nullptr);
    EXPECT_EQ(library.GetAntennaGainControl, nullptr);
}

TEST_F(CKVD71A9Test, NothingIsLoadedFromAPathThatHoldsNoLibrary) {
    CKVD71A9 noKey;
    EXPECT_EQ(noKey.Load(), 0);

    SetLibraryKey(u"InstPath", u"C:\\Lib");
    SetLibraryKey(u"DllName", u"absent.dll");
    CKVD71A9 absent;
    EXPECT_EQ(absent.Load(), 0);
    EXPECT_TRUE(M().modules.LoadLog().empty()) << "a missing file is not handed to the loader";

    // The file exists but no module is registered for it, so it passes the file check and fails in
    // the loader.
    M().files.AddVirtualFile(u"C:\\Lib\\plain.dll");
    SetLibraryKey(u"DllName", u"plain.dll");
    CKVD71A9 notALibrary;
    EXPECT_EQ(notALibrary.Load(), 0);
    EXPECT_EQ(notALibrary.libraryModule, nullptr);
}

// The path comes through the virtual slot, so a derived holder can supply its own.
class FixedPathLibrary : public CKVD71A9 {
public:
    int ReadLibraryPath() override {
        ++reads;
        // The array starts zeroed and the path has 10 characters, so the copy, which brings no
        // terminator, still leaves the string terminated within 16.
        libraryPath = std::make_unique<win::WCHAR[]>(16);
        std::u16string path = u"D:\\own.dll";
        std::copy(path.begin(), path.end(), libraryPath.get());
        return 1;
    }
    int reads = 0;
};

TEST_F(CKVD71A9Test, LoadReadsThePathThroughTheVirtualSlotOnlyWhenItHasNone) {
    M().modules.Register(u"D:\\own.dll", sim::AccessLibraryExports());
    // Also sets up the library that the registry describes. If Load() bypassed the override it
    // would load that one, and the count for D:\own.dll would stay 0.
    InstallLibrary();
    FixedPathLibrary library;
    EXPECT_EQ(library.Load(), 1);
    EXPECT_EQ(library.reads, 1);
    EXPECT_EQ(M().modules.LoadCount(u"D:\\own.dll"), 1);
}

TEST_F(CKVD71A9Test, ABareNameNeverComesFromTheCurrentFolder) {
    const std::u16string planted = u"C:\\Users\\User\\KVD71A9.dll";
    const std::u16string system = u"C:\\Windows\\system32\\KVD71A9.dll";
    // Confirms the setup: unless the planted copy lies in the current folder, the refusal below
    // would prove nothing.
    ASSERT_EQ(sim::FolderOf(planted), M().files.currentFolder);
    SetLibraryKey(u"InstPath", u"");
    SetLibraryKey(u"DllName", u"KVD71A9.dll");
    // Has to come before the first Load(), because the empty InstPath leaves a bare name for the
    // loader to search for.
    ASSERT_TRUE(RestrictLibrarySearch());

    M().modules.Register(planted, sim::AccessLibraryExports());
    {
        CKVD71A9 library;
        EXPECT_EQ(library.Load(), 0) << "only the current folder holds it";
        EXPECT_EQ(M().modules.LoadCount(planted), 0);
    }
    M().modules.Register(system, sim::AccessLibraryExports());
    {
        CKVD71A9 library;
        EXPECT_EQ(library.Load(), 1);
        // Both modules have the same file name, so only the full path tells which one was loaded.
        EXPECT_EQ(M().modules.PathOf(library.libraryModule), system) << "not the planted copy";
    }
    M().modules.Unregister(planted);
    CKVD71A9 library;
    EXPECT_EQ(library.Load(), 1) << "found in the system folder with none in the current one";
}

} // namespace
