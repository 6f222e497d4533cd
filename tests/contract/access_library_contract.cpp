// The stand-in KVD71A9 access library, loaded and bound as the system does it: under Wine the
// real DLL from tools/ (copied beside this program), on the sim its simulated twin. Both run
// one embedded-controller model, so the command protocol must come out the same.
#include "harness.h"

#include "devices/CAccelerometer.h"
#include "devices/CKVD71A9.h"
#include "devices/CShockSensor.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "support/LibrarySearch.h"

#ifdef ORIENTIX_BACKEND_SIM
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#endif

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using win::HKEY_LOCAL_MACHINE;

constexpr const char16_t* kLibraryKey = u"SOFTWARE\\Korvane\\KVD71A9";
// The stand-in DLL's configuration; the sim models the controller instead.
[[maybe_unused]] constexpr const char16_t* kStandInKey = u"Software\\OrientixTests\\KVD71A9";
constexpr const char16_t* kDriverKey = u"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk";

const char* const kEntryPoints[] = {"GetVersionInfo",
                                    "GetECDevInfo",
                                    "ReadECDevAS",
                                    "WriteECDevAS",
                                    "RegisterNotifyWindowForECDevAS",
                                    "UnRegisterNotifyWindowForECDevAS",
                                    "GetCurrentSwitchStatus",
                                    "GetAntennaGainControlInfo",
                                    "SetAntennaGainControl",
                                    "GetAntennaGainControl"};

class AccessLibraryContract : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        win::WCHAR exe[260] = {};
        win::DWORD n = win::GetModuleFileNameW(nullptr, exe, 260);
        ASSERT_GT(n, 0u);
        folder_ = std::u16string(exe, n);
        folder_ = folder_.substr(0, folder_.find_last_of(u'\\'));
        path_ = folder_ + u"\\KVD71A9.dll";
#ifdef ORIENTIX_BACKEND_SIM
        sim::Machine::Current().modules.Register(path_, sim::AccessLibraryExports());
#endif
    }

    void TearDown() override {
        // The service key lies outside the area that the harness cleans.
        win::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDriverKey);
        PlatformTest::TearDown();
    }

    // Both a value of the DLL's own configuration key and the sim's model.
    void FailEveryCommandWith(win::DWORD errorBits) {
#ifdef ORIENTIX_BACKEND_SIM
        sim::Machine::Current().embeddedController.commandOutcome.errorBits = errorBits;
#else
        SetDword(HKEY_LOCAL_MACHINE, kStandInKey, u"ErrorBits", errorBits);
#endif
    }

    std::u16string folder_;
    std::u16string path_;
};

TEST_F(AccessLibraryContract, TheTenEntryPointsBindByName) {
    ASSERT_NE(win::GetFileAttributesW(path_.c_str()), win::INVALID_FILE_ATTRIBUTES);
    win::HMODULE library = win::LoadLibraryW(path_.c_str());
    ASSERT_NE(library, nullptr);
    for (const char* name : kEntryPoints) {
        EXPECT_NE(win::GetProcAddress(library, name), nullptr) << name;
    }
    EXPECT_EQ(win::GetProcAddress(library, "GetAntennaGain"), nullptr) << "no such export";
    EXPECT_EQ(win::GetProcAddress(library, "getversioninfo"), nullptr) << "names match exactly";
    EXPECT_TRUE(win::FreeLibrary(library));
}

TEST_F(AccessLibraryContract, FoundThroughTheRegistryAndAnsweringTheCommandProtocol) {
    SetString(HKEY_LOCAL_MACHINE, kLibraryKey, u"InstPath", folder_);
    SetString(HKEY_LOCAL_MACHINE, kLibraryKey, u"DllName", u"KVD71A9.dll");
    CShockSensor sensor;
    ASSERT_EQ(sensor.library.Load(), 1);
    EXPECT_EQ(std::u16string(sensor.library.libraryPath.get()), path_);

    win::DWORD version = 0;
    win::DWORD information = 0;
    win::DWORD gainInfo = 0;
    EXPECT_EQ(sensor.library.GetVersionInfo(&version), 0u);
    EXPECT_GE(version, 0x130u);
    EXPECT_EQ(sensor.library.GetECDevInfo(&information), 0u);
    EXPECT_EQ(information & 1, 1u);
    EXPECT_EQ(sensor.library.GetAntennaGainControlInfo(&gainInfo), 0u);
    EXPECT_EQ(gainInfo & 1, 1u);

    EXPECT_EQ(sensor.SendCommand(1, 1), 1);
    win::DWORD status = 0;
    EXPECT_EQ(sensor.library.ReadECDevAS(1, &status), 0u);
    EXPECT_EQ(status, 0x0001u) << "mode bits of the command, idle, no error";

    sensor.ready = 1;
    EXPECT_EQ(sensor.Calibrate(), CShockSensor::kDone);
    FailEveryCommandWith(0x4000);
    EXPECT_EQ(sensor.Reactivate(), CShockSensor::kFailed);
}

// A maker's library may bring a companion DLL of its own beside it. Once the program has
// narrowed the search of the whole process, a plain load by the library's path looks for that
// companion neither beside the library nor on PATH; the access library is loaded so that its
// own folder is searched too, or the program would refuse to start on such a machine with the
// shock-sensor message.
TEST_F(AccessLibraryContract, ALibraryWithACompanionBesideItLoadsUnderTheNarrowedSearch) {
    const std::u16string own = folder_ + u"\\with-companion";
    const std::u16string library = own + u"\\KVD71A9.dll";
#ifdef ORIENTIX_BACKEND_SIM
    sim::Machine::Current().modules.Register(own + u"\\KVCompanion.dll", {});
    sim::Machine::Current().modules.Register(library, sim::AccessLibraryExports(),
                                             {u"KVCompanion.dll"});
#endif
    ASSERT_NE(win::GetFileAttributesW((own + u"\\KVCompanion.dll").c_str()),
              win::INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(RestrictLibrarySearch());
    win::HMODULE plain = win::LoadLibraryW(library.c_str());
    EXPECT_EQ(plain, nullptr) << "the plain load found the companion: this case shows nothing";
    if (plain != nullptr) {
        win::FreeLibrary(plain);
    }

    SetString(HKEY_LOCAL_MACHINE, kLibraryKey, u"InstPath", own);
    SetString(HKEY_LOCAL_MACHINE, kLibraryKey, u"DllName", u"KVD71A9.dll");
    CKVD71A9 access;
    ASSERT_EQ(access.Load(), 1);
    win::DWORD version = 0;
    EXPECT_EQ(access.GetVersionInfo(&version), 0u) << "through the companion under Wine";
    EXPECT_GE(version, 0x130u);
}

// The whole start on the real calls: the Windows volume, its extents, the drive, the library.
// No filter driver answers here, so the enabling request is refused, which start-up tolerates.
TEST_F(AccessLibraryContract, AccelerometerStartsOnTheDriveOfTheWindowsVolume) {
    SetString(HKEY_LOCAL_MACHINE, kDriverKey, u"DisplayName", u"Shock sensor filter stand-in");
    SetString(HKEY_LOCAL_MACHINE, kLibraryKey, u"InstPath", folder_);
    SetString(HKEY_LOCAL_MACHINE, kLibraryKey, u"DllName", u"KVD71A9.dll");
    CAccelerometer accelerometer;
    EXPECT_EQ(accelerometer.Initialize(), CAccelerometer::kReady);
    EXPECT_NE(accelerometer.deviceHandle, win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(accelerometer.shockSensor.ready, 1);
    EXPECT_EQ(accelerometer.Calibrate(), 1);
}

#ifndef ORIENTIX_BACKEND_SIM
TEST_F(AccessLibraryContract, TheDllWritesEveryCallToItsLogFile) {
    const std::u16string log = folder_ + u"\\kvd71a9-contract.log";
    std::string narrowLog = harness::Narrow(log);
    std::remove(narrowLog.c_str());
    SetString(HKEY_LOCAL_MACHINE, kStandInKey, u"LogFile", log);
    SetDword(HKEY_LOCAL_MACHINE, kStandInKey, u"SwitchStatus", 0x200);
    win::HMODULE library = win::LoadLibraryW(path_.c_str());
    ASSERT_NE(library, nullptr);
    auto getSwitch = reinterpret_cast<CKVD71A9::GetCurrentSwitchStatusProc>(
        reinterpret_cast<void (*)()>(win::GetProcAddress(library, "GetCurrentSwitchStatus")));
    auto setGain = reinterpret_cast<CKVD71A9::SetAntennaGainControlProc>(
        reinterpret_cast<void (*)()>(win::GetProcAddress(library, "SetAntennaGainControl")));
    ASSERT_NE(getSwitch, nullptr);
    ASSERT_NE(setGain, nullptr);
    win::DWORD status = 0;
    EXPECT_EQ(getSwitch(&status), 0u);
    EXPECT_EQ(status, 0x200u) << "the configuration key is read at the call";
    EXPECT_EQ(setGain(0), 0u);
    win::FreeLibrary(library);

    std::ifstream in(narrowLog);
    std::string first;
    std::string second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "GetCurrentSwitchStatus -> 0 0x00000200");
    EXPECT_EQ(second, "SetAntennaGainControl 0 -> 0");
    in.close();
    std::remove(narrowLog.c_str());
}
#endif

} // namespace
