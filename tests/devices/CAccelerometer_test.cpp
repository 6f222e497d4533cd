/*
 * Runs CAccelerometer on a simulated machine: Initialize goes from the driver's registry key over
 * the Windows volume to its physical drive and then to the embedded controller, and Calibrate
 * works through the controller or the installed utility. The tests arrange or break one condition
 * first and then call Initialize, which reads the machine's state at that moment. The sim's logs
 * of opens, requests, controller accesses and library loads show both the order of the steps and
 * what was left alone. Waits run on the sim's virtual clock, so they can be checked to the
 * millisecond.
 */
#include "sensor_machine.h"

#include "devices/CAccelerometer.h"
#include "platform/windows.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

namespace {

using sensor_test::Access;
using sensor_test::R;
using sensor_test::SensorMachineTest;
using sensor_test::W;
using win::HKEY_LOCAL_MACHINE;
using Outcome = sim::EmbeddedController::Outcome;
using Failure = sim::DeviceIo::ExtentsFailure;

// The tests break this key or its DisplayName to make the filter driver count as not installed.
constexpr const char16_t* kServiceKey = u"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk";
// A non-empty InstPath string under this key hands the controller side to the utility.
constexpr const char16_t* kUtilityKey = u"Software\\Korvane\\GLUtility";
// Without a trailing backslash the name means the volume itself, not its root folder.
constexpr const char16_t* kVolume = u"\\\\.\\C:";
constexpr const char16_t* kDrive0 = u"\\\\.\\PhysicalDrive0";

// A tablet with the filter driver and the access library installed.
class CAccelerometerTest : public SensorMachineTest {
protected:
    // The object is made but not initialized, so a test can still change the machine before it
    // calls Initialize.
    void SetUp() override {
        SensorMachineTest::SetUp();
        M().shockSensorDriver.Install();
        libraryPath = InstallLibrary();
        accelerometer = std::make_unique<CAccelerometer>();
    }
    void TearDown() override {
        accelerometer.reset(); // releases on the machine it took from
        SensorMachineTest::TearDown();
    }

    sim::DeviceIo& Io() { return M().deviceIo; }
    sim::DeviceIo::Volume& VolumeC() { return Io().volumes[u"C:"]; }
    // Goes through the fixture's object and checks on success and failure alike that no registry
    // handle is left behind. The result is returned for the test to judge.
    int Initialize() {
        int result = accelerometer->Initialize();
        EXPECT_EQ(M().registry.OpenHandleCount(), 0u) << "every key is closed";
        return result;
    }
    // Only the drive is open, and the accelerometer holds it; or nothing is open.
    void ExpectDriveOpen(const char16_t* drive = kDrive0) {
        // A count of one also proves that the volume, opened on the way to the drive, has been
        // closed.
        EXPECT_EQ(Io().OpenHandleCount(), 1u);
        EXPECT_EQ(Io().OpenCount(drive), 1);
        EXPECT_NE(accelerometer->deviceHandle, win::INVALID_HANDLE_VALUE);
    }
    void ExpectNothingOpen() {
        EXPECT_EQ(Io().OpenHandleCount(), 0u);
        EXPECT_EQ(accelerometer->deviceHandle, win::INVALID_HANDLE_VALUE);
    }
    bool LibraryLoaded() { return M().modules.LoadCount(libraryPath) > 0; }

    std::u16string libraryPath;
    std::unique_ptr<CAccelerometer> accelerometer;
};

TEST_F(CAccelerometerTest, OpensTheDriveOfTheWindowsVolumeAndEnablesTheSensor) {
    // Four different bytes, so that the byte order shows in the enabling request below.
    Ec().SetRegister(0, 0x12345678);
    Ec().nextOutcomes = {Outcome{1, 0}, Outcome{1, 0}}; // (1, 1) and (1, 7): one poll each

    EXPECT_EQ(Initialize(), CAccelerometer::kReady);
    ExpectDriveOpen();
    EXPECT_EQ(accelerometer->externalUtilityMode, 0);
    EXPECT_EQ(accelerometer->shockSensor.ready, 1);

    // The volume is opened to learn which disk it lies on, and the drive after it.
    ASSERT_EQ(Io().opens.size(), 2u);
    const auto& volume = Io().opens[0];
    EXPECT_EQ(volume.name, kVolume);
    // No read or write access is asked for; it is not needed to query a device.
    EXPECT_EQ(volume.access, 0u);
    EXPECT_EQ(volume.share, win::FILE_SHARE_READ);
    EXPECT_EQ(volume.creation, win::OPEN_EXISTING);
    EXPECT_EQ(volume.flags, 0u);
    const auto& drive = Io().opens[1];
    EXPECT_EQ(drive.name, kDrive0);
    EXPECT_EQ(drive.access, 0u);
    EXPECT_EQ(drive.share, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);
    EXPECT_EQ(drive.creation, win::OPEN_EXISTING);
    ASSERT_GE(Io().requests.size(), 1u);
    EXPECT_EQ(Io().requests[0].code, win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS);
    // Room for a single extent: 8 bytes of header and one record of 24.
    EXPECT_EQ(Io().requests[0].outSize, 32u);

    // Register 0, command (1, 1), register 2; then, after the driver's request, (1, 7).
    const std::vector<Access> commands = {
        R(0, 0x12345678), R(1, 0), W(1, 0x2000), W(1, 1), R(1, 0x9), R(1, 1), R(1, 1), W(1, 0x2001),
        R(2, 0),          R(1, 1), W(1, 0x2001), W(1, 7), R(1, 0xF), R(1, 7), R(1, 7), W(1, 0x2007),
    };
    // The whole log is compared, so an extra, missing or reordered access fails the test. After a
    // command is written, the busy poll reads it with 8 added, 9 for command 1 and 0xF for command
    // 7, and the next poll reads it plain.
    EXPECT_EQ(EcLog(), commands);
    ASSERT_EQ(M().shockSensorDriver.enableRequests.size(), 1u);
    const auto& enable = M().shockSensorDriver.enableRequests[0];
    // Each command with its one busy poll takes 100 ms of virtual time, so the request falls
    // between the two and the end comes at 200.
    EXPECT_EQ(enable.atMs, 100u) << "after the enabling command, before the reactivation";
    EXPECT_EQ(M().clock.Now(), 200u);
    EXPECT_EQ(enable.outputSize, 0u);
    // Register 0 plus 4 is 0x1234567C, followed by register 0 itself, both with the lowest byte
    // first.
    EXPECT_EQ(enable.input,
              (std::vector<win::BYTE>{0x7C, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}));

    // Destroyed here rather than in TearDown, so that the effects of the destructor can be
    // checked. The later reset in TearDown then finds nothing to do.
    accelerometer.reset();
    EXPECT_EQ(Io().OpenHandleCount(), 0u) << "the destructor closes the drive";
    EXPECT_FALSE(LibraryLoaded()) << "and frees the library";
}

TEST_F(CAccelerometerTest, EnablingInputIsRegisterZeroPlusFourWrappingThenRegisterZero) {
    // Adding 4 passes the top of 32 bits: 0xFFFFFFFE becomes 2, with no carry into the second
    // number.
    Ec().SetRegister(0, 0xFFFFFFFE);
    EXPECT_EQ(Initialize(), CAccelerometer::kReady);
    ASSERT_EQ(M().shockSensorDriver.enableRequests.size(), 1u);
    EXPECT_EQ(M().shockSensorDriver.enableRequests[0].input,
              (std::vector<win::BYTE>{0x02, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(CAccelerometerTest, WithoutTheFilterDriverNothingIsOpened) {
    // Ways for the driver's key to be of no use: the key gone, its DisplayName empty, missing or a
    // number instead of a string, and reading refused.
    const std::function<void(sim::Registry&)> cases[] = {
        [](sim::Registry& r) { r.DeleteKey(HKEY_LOCAL_MACHINE, kServiceKey); },
        [](sim::Registry& r) { r.SetString(HKEY_LOCAL_MACHINE, kServiceKey, u"DisplayName", u""); },
        [](sim::Registry& r) { r.DeleteValue(HKEY_LOCAL_MACHINE, kServiceKey, u"DisplayName"); },
        [](sim::Registry& r) {
            r.SetValue(HKEY_LOCAL_MACHINE, kServiceKey, u"DisplayName", win::REG_DWORD,
                       {1, 0, 0, 0});
        },
        [](sim::Registry& r) {
            r.DenyAccess(HKEY_LOCAL_MACHINE, kServiceKey, win::KEY_QUERY_VALUE);
        },
    };
    int index = 0;
    for (const auto& breakDriverKey : cases) {
        // The cases share the fixture's machine, so the driver is installed again to repair what
        // the previous case broke.
        M().shockSensorDriver.Install();
        breakDriverKey(M().registry);
        CAccelerometer fresh;
        EXPECT_EQ(fresh.Initialize(), CAccelerometer::kNoDriverOrController) << "case " << index;
        // The missing driver is noticed before the volume is touched.
        EXPECT_TRUE(Io().opens.empty()) << "case " << index;
        EXPECT_EQ(M().registry.OpenHandleCount(), 0u) << "case " << index;
        ++index;
    }
    // Checked once after the loop, as the cases share one machine: the access library is not
    // loaded in any of them.
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(CAccelerometerTest, TheInstalledUtilityOwnsTheControllerSide) {
    SetString(HKEY_LOCAL_MACHINE, kUtilityKey, u"InstPath", u"C:\\Program Files\\GravLock");
    EXPECT_EQ(Initialize(), CAccelerometer::kReady);
    ExpectDriveOpen();
    // The result is still ready, so a caller has to look at this flag to know that the controller
    // is not ours; shockSensor stays unready.
    EXPECT_EQ(accelerometer->externalUtilityMode, 1);
    EXPECT_EQ(accelerometer->shockSensor.ready, 0);
    EXPECT_TRUE(M().modules.LoadLog().empty()) << "the access library is not even loaded";
    EXPECT_TRUE(EcLog().empty());
    EXPECT_TRUE(M().shockSensorDriver.enableRequests.empty());
}

TEST_F(CAccelerometerTest, AnEmptyOrUnreadableUtilityPathLeavesTheSideToUs) {
    const win::DWORD number = 1;
    // The first round stores an empty string and the second replaces it with a number. Neither
    // counts as an installed utility.
    for (int wrongType = 0; wrongType < 2; ++wrongType) {
        if (wrongType != 0) {
            SetRaw(HKEY_LOCAL_MACHINE, kUtilityKey, u"InstPath", win::REG_DWORD, &number, 4);
        } else {
            SetString(HKEY_LOCAL_MACHINE, kUtilityKey, u"InstPath", u"");
        }
        // A new object for each round, destroyed at its end, so the drive of one round is closed
        // before the next one starts.
        CAccelerometer fresh;
        EXPECT_EQ(fresh.Initialize(), CAccelerometer::kReady);
        EXPECT_EQ(fresh.externalUtilityMode, 0);
        EXPECT_EQ(fresh.shockSensor.ready, 1);
    }
}

TEST_F(CAccelerometerTest, WindowsFolderOrVolumeNotFoundOrNotOpened) {
    // The steps that lead to the volume, failing one at a time: finding the Windows folder,
    // finding its volume, and opening that volume.
    const std::function<void(sim::Machine&)> cases[] = {
        [](sim::Machine& m) { m.deviceIo.windowsDirectoryFails = true; },
        [](sim::Machine& m) { m.deviceIo.volumePathFails = true; },
        [](sim::Machine& m) { m.deviceIo.openFailures[kVolume] = win::ERROR_ACCESS_DENIED; },
        [](sim::Machine& m) { m.files.windowsFolder = u"Q:\\Windows"; }, // no such volume
    };
    int index = 0;
    for (const auto& breakVolume : cases) {
        // Each case gets a machine of its own. It is declared before the accelerometer and so
        // outlives it, which lets the destructor release its handles on the machine they came
        // from.
        sim::Machine machine;
        machine.shockSensorDriver.Install();
        breakVolume(machine);
        CAccelerometer fresh;
        EXPECT_EQ(fresh.Initialize(), CAccelerometer::kNoVolume) << "case " << index;
        EXPECT_EQ(machine.deviceIo.OpenHandleCount(), 0u) << "case " << index;
        EXPECT_EQ(fresh.deviceHandle, win::INVALID_HANDLE_VALUE) << "case " << index;
        EXPECT_EQ(machine.registry.OpenHandleCount(), 0u) << "case " << index;
        ++index;
    }
}

TEST_F(CAccelerometerTest, WindowsOnAnotherVolumeAndDisk) {
    M().files.windowsFolder = u"D:\\WINNT";
    // The disk number is deliberately not that of drive C, so a fixed PhysicalDrive0 would be
    // caught.
    Io().volumes[u"D:"].extents = {sim::DeviceIo::Extent(3)};
    // The drive must exist as well as be named by the extent, or opening it would fail.
    Io().physicalDrives.insert(3);
    EXPECT_EQ(Initialize(), CAccelerometer::kReady);
    EXPECT_EQ(Io().opens[0].name, u"\\\\.\\D:");
    ExpectDriveOpen(u"\\\\.\\PhysicalDrive3");
}

TEST_F(CAccelerometerTest, FailedExtentsRequestIsTriedOnceMoreAtTheReportedSize) {
    struct Case {
        const char* what;
        std::deque<Failure> failures;
        std::vector<win::DWORD> requestSizes;
        int result;
    };
    // The second number of a failure is the byte count reported with it. Counts of 0 and 31 are
    // below the 32 bytes already offered and bring no second request; 48 brings one request of
    // that size, and a second failure ends the attempt.
    const Case cases[] = {
        {"count 0",
         {Failure{win::ERROR_INVALID_FUNCTION, 0}},
         {32},
         CAccelerometer::kNoDiskExtents},
        {"count 31", {Failure{win::ERROR_MORE_DATA, 31}}, {32}, CAccelerometer::kNoDiskExtents},
        {"count 48, then an answer", {Failure{win::ERROR_MORE_DATA, 48}}, {32, 48}, 0},
        {"count 48 twice",
         {Failure{win::ERROR_MORE_DATA, 48}, Failure{win::ERROR_MORE_DATA, 48}},
         {32, 48},
         CAccelerometer::kNoDiskExtents},
    };
    for (const Case& c : cases) {
        sim::Machine machine;
        machine.shockSensorDriver.Install();
        sim::InstallAccessLibrary(machine);
        machine.deviceIo.volumes[u"C:"].extentsFailures = c.failures;
        {
            // The inner block destroys the accelerometer before the last check, which then expects
            // the drive to be closed too.
            CAccelerometer fresh;
            EXPECT_EQ(fresh.Initialize(), c.result) << c.what;
            std::vector<win::DWORD> sizes;
            for (const auto& request : machine.deviceIo.requests) {
                // The log also holds the driver's enabling request when the start succeeds, so the
                // other codes are passed over.
                if (request.code == win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS) {
                    sizes.push_back(request.outSize);
                }
            }
            EXPECT_EQ(sizes, c.requestSizes) << c.what;
            EXPECT_EQ(machine.deviceIo.OpenCount(kVolume), 0) << c.what << ": volume closed";
            EXPECT_EQ(machine.deviceIo.OpenCount(kDrive0), c.result == 0 ? 1 : 0) << c.what;
        }
        EXPECT_EQ(machine.deviceIo.OpenHandleCount(), 0u) << c.what;
    }
}

TEST_F(CAccelerometerTest, AVolumeOnSeveralDisksIsAskedAgainForAllItsExtents) {
    // Windows answers one record's worth and the count of extents, with ERROR_MORE_DATA.
    VolumeC().extents = {sim::DeviceIo::Extent(2), sim::DeviceIo::Extent(0)};
    // Disk 2 is listed first and disk 0 second. The drive opened at the end is the first one
    // listed, not the one with the lowest number.
    Io().physicalDrives.insert(2);
    EXPECT_EQ(Initialize(), CAccelerometer::kReady);
    ASSERT_GE(Io().requests.size(), 2u);
    EXPECT_FALSE(Io().requests[0].succeeded);
    // The second request has room for both records, 56 bytes.
    EXPECT_EQ(Io().requests[1].outSize, 8u + 2 * 24);
    EXPECT_TRUE(Io().requests[1].succeeded);
    ExpectDriveOpen(u"\\\\.\\PhysicalDrive2");
}

TEST_F(CAccelerometerTest, DriveThatDoesNotOpen) {
    // The drive either refuses to open or, with an extent on disk 5, does not exist. Both give the
    // same result.
    for (bool absent : {false, true}) {
        sim::Machine machine;
        machine.shockSensorDriver.Install();
        sim::InstallAccessLibrary(machine);
        if (absent) {
            machine.deviceIo.volumes[u"C:"].extents = {sim::DeviceIo::Extent(5)};
        } else {
            machine.deviceIo.openFailures[kDrive0] = win::ERROR_ACCESS_DENIED;
        }
        CAccelerometer fresh;
        EXPECT_EQ(fresh.Initialize(), CAccelerometer::kNoDrive) << absent;
        EXPECT_EQ(machine.deviceIo.OpenHandleCount(), 0u) << absent;
        EXPECT_EQ(fresh.deviceHandle, win::INVALID_HANDLE_VALUE) << absent;
        // The access library is not touched until the drive is open.
        EXPECT_TRUE(machine.modules.LoadLog().empty()) << absent;
    }
}

TEST_F(CAccelerometerTest, ControllerSideThatCannotBeEnabledLeavesTheDriveOpen) {
    // The change made by setUp comes after the normal installation, so each case spoils a machine
    // that would otherwise work.
    struct Case {
        const char* what;
        std::function<void(sim::Machine&)> setUp;
        int result;
    };
    // Result 2 stands for a controller side that could not be enabled, 0 for success. The version
    // has to be at least 304, and 0x80000000 passes because it is compared as a large unsigned
    // number, where a signed comparison would see a negative one.
    const Case cases[] = {
        {"no library",
         [](sim::Machine& m) { m.registry.DeleteKey(HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey); },
         2},
        {"export missing",
         [](sim::Machine& m) {
             // Installing once more returns the library's path, which is needed to name the module
             // that loses its export.
             m.modules.RemoveExport(sim::InstallAccessLibrary(m), "WriteECDevAS");
         },
         2},
        {"version 303", [](sim::Machine& m) { m.embeddedController.version = 303; }, 2},
        {"version 304", [](sim::Machine& m) { m.embeddedController.version = 304; }, 0},
        {"version compared unsigned",
         [](sim::Machine& m) { m.embeddedController.version = 0x80000000u; }, 0},
        {"version refused", [](sim::Machine& m) { m.embeddedController.versionStatus = 1; }, 2},
        {"device absent", [](sim::Machine& m) { m.embeddedController.deviceInfo = 0xFE; }, 2},
        {"device information refused",
         [](sim::Machine& m) { m.embeddedController.deviceInfoStatus = 1; }, 2},
        {"register 0 refused", [](sim::Machine& m) { m.embeddedController.failingReads = {0}; }, 2},
        {"enabling command fails",
         [](sim::Machine& m) {
             // A non-zero second number makes the command fail, here the first one sent.
             m.embeddedController.nextOutcomes = {Outcome{0, 0x8000}};
         },
         2},
        {"controller busy for ever",
         [](sim::Machine& m) {
             // The controller never finishes, and Initialize must give up and return instead of
             // polling on.
             m.embeddedController.commandOutcome.busyPolls = sim::EmbeddedController::kNeverClears;
         },
         2},
        {"register 2 refused", [](sim::Machine& m) { m.embeddedController.failingReads = {2}; }, 2},
    };
    for (const Case& c : cases) {
        sim::Machine machine;
        machine.shockSensorDriver.Install();
        sim::InstallAccessLibrary(machine);
        c.setUp(machine);
        CAccelerometer fresh;
        EXPECT_EQ(fresh.Initialize(), c.result) << c.what;
        EXPECT_EQ(fresh.shockSensor.ready, c.result == 0 ? 1 : 0) << c.what;
        // A failure here differs from the earlier ones: the drive is kept, and it is closed by the
        // destructor.
        EXPECT_EQ(machine.deviceIo.OpenCount(kDrive0), 1) << c.what << ": the drive stays open";
        EXPECT_EQ(machine.deviceIo.OpenHandleCount(), 1u) << c.what;
        // The driver gets its request only if the controller steps before it have succeeded.
        EXPECT_EQ(machine.shockSensorDriver.enableRequests.size(), c.result == 0 ? 1u : 0u)
            << c.what;
        EXPECT_EQ(machine.registry.OpenHandleCount(), 0u) << c.what;
    }
}

TEST_F(CAccelerometerTest, EnablingRequestAndReactivationResultsAreNotLookedAt) {
    M().shockSensorDriver.installed = false; // the key is there, the driver does not answer
    // Outcomes are used up in the order of the commands, so the second one belongs to the
    // reactivation.
    Ec().nextOutcomes = {Outcome{0, 0}, Outcome{0, 0x4000}}; // (1, 1) done, (1, 7) fails
    EXPECT_EQ(Initialize(), CAccelerometer::kReady);
    EXPECT_EQ(accelerometer->shockSensor.ready, 1);
    ASSERT_FALSE(Io().requests.empty());
    // The enabling request is the last one logged, and it failed although the sensor counts as
    // ready.
    EXPECT_EQ(Io().requests.back().code, IOCTL_SHOCK_SENSOR_ENABLE);
    EXPECT_FALSE(Io().requests.back().succeeded);
}

// What the gravity direction reads through the drive, one 4-byte sample per request.
TEST_F(CAccelerometerTest, TheOpenDriveDeliversSamples) {
    ASSERT_EQ(Initialize(), CAccelerometer::kReady);
    sim::ShockSensorDriver& driver = M().shockSensorDriver;
    using Driver = sim::ShockSensorDriver;
    // The queued samples are delivered first, in this order; the function below answers after
    // them.
    driver.samples = {Driver::MakeSample(9, 0, 64), Driver::MakeSample(-8, 3, 100)};
    driver.sampleAt = [](std::uint64_t nowMs) {
        return Driver::MakeSample(static_cast<int>(nowMs / 1000), 0, 0);
    };
    auto read = [&](win::DWORD* sample) {
        *sample = 0;
        // Needed even though it is not read: a call without an overlapped structure must be given
        // a place for the count.
        win::DWORD returned = 0;
        return win::DeviceIoControl(accelerometer->deviceHandle, IOCTL_SHOCK_SENSOR_READ_SAMPLE,
                                    nullptr, 0, sample, 4, &returned, nullptr) != 0;
    };
    win::DWORD sample = 0;
    ASSERT_TRUE(read(&sample));
    // Z plus 34 fills the lowest byte, X the second and Y the third: 98 is 0x62 and 9 lies above
    // it.
    EXPECT_EQ(sample, 0x00000962u) << "Z 64 + 34, X 9, Y 0";
    ASSERT_TRUE(read(&sample));
    // 134 is 0x86, and -8 is stored as the byte 0xF8 without spilling into Y's 03.
    EXPECT_EQ(sample, 0x0003F886u) << "Z 100 + 34, X -8, Y 3";
    // Whole seconds become X, so three seconds give 3, and Z 0 plus 34 gives 0x22.
    M().clock.Advance(3000);
    ASSERT_TRUE(read(&sample));
    EXPECT_EQ(sample, 0x00000322u) << "from the virtual time once the queue is empty";
    // One failure is used up by the next read, and the read after it succeeds.
    driver.failingReads = 1;
    EXPECT_FALSE(read(&sample));
    EXPECT_TRUE(read(&sample));
}

TEST_F(CAccelerometerTest, CalibrationThroughTheController) {
    // Before Initialize the call fails without reaching for the controller.
    EXPECT_EQ(accelerometer->Calibrate(), 0) << "not enabled yet";
    EXPECT_TRUE(EcLog().empty());

    ASSERT_EQ(Initialize(), CAccelerometer::kReady);
    // Drops the accesses made while enabling, so that the search below sees those of the
    // calibration alone.
    Ec().log.clear();
    EXPECT_EQ(accelerometer->Calibrate(), 1);
    EXPECT_NE(std::find(EcLog().begin(), EcLog().end(), W(15, 0)), EcLog().end());

    // The first command succeeds, so the failure shows that the second one is checked as well.
    Ec().nextOutcomes = {Outcome{0, 0}, Outcome{0, 0x4000}};
    EXPECT_EQ(accelerometer->Calibrate(), 0) << "the second command failed";
}

// Calibration on a machine where the utility is installed, so that Calibrate talks to the
// utility's window instead of the controller.
class CalibrationByTheUtility : public CAccelerometerTest {
protected:
    void SetUp() override {
        CAccelerometerTest::SetUp();
        // Set before Initialize, which reads the path and decides there who calibrates.
        SetString(HKEY_LOCAL_MACHINE, kUtilityKey, u"InstPath", u"C:\\Program Files\\GravLock");
        ASSERT_EQ(Initialize(), CAccelerometer::kReady);
        // Registering the same name yields the same number, so this equals the message that
        // Calibrate sends.
        calibrateMessage = win::RegisterWindowMessageW(CAccelerometer::kUtilityCalibrateMessage);
    }
    // Adds a window of the utility's class in another process. It gives the same answer to
    // whatever message arrives, so the tests check the received message separately. The answer is
    // captured by value because the handler is called after this function has returned.
    win::HWND AddUtilityWindow(win::LRESULT answer) {
        return M().windows.AddForeignWindow(
            CAccelerometer::kUtilityWindowClass, u"GravLock", 0x2400,
            [answer](win::UINT, win::WPARAM, win::LPARAM) { return answer; });
    }
    win::UINT calibrateMessage = 0;
};

TEST_F(CalibrationByTheUtility, TheUtilityWindowIsSentItsMessage) {
    for (win::LRESULT answer : {1, 0}) {
        win::HWND utility = AddUtilityWindow(answer);
        EXPECT_EQ(accelerometer->Calibrate(), answer != 0 ? 1 : 0) << answer;
        const auto& received = M().windows.Get(utility)->received;
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].message, calibrateMessage);
        EXPECT_EQ(received[0].wParam, 0u);
        EXPECT_EQ(received[0].lParam, 0);
        // Closed after its messages have been checked, so that the next round finds its own window
        // and not this one.
        M().windows.CloseForeignWindow(utility);
    }
    EXPECT_TRUE(EcLog().empty()) << "the controller is the utility's";
}

TEST_F(CalibrationByTheUtility, AHungUtilityIsAFailedCalibrationAndFreezesNothing) {
    // It would say yes, if it ever answered.
    win::HWND utility = AddUtilityWindow(1);
    M().windows.SetHung(utility, true);
    std::uint64_t before = M().clock.Now();
    EXPECT_EQ(accelerometer->Calibrate(), 0);
    EXPECT_EQ(M().clock.Now(), before) << "given up at once, not after a wait";
    // The message is logged as received even though the hung window does not answer it.
    ASSERT_EQ(M().windows.Get(utility)->received.size(), 1u);
    EXPECT_EQ(M().windows.Get(utility)->received[0].message, calibrateMessage);
    // Answering again, it calibrates.
    M().windows.SetHung(utility, false);
    // The hung state is not remembered; the next call tries the window afresh.
    EXPECT_EQ(accelerometer->Calibrate(), 1);
}

// The utility may show a dialog of its own or take long to calibrate: it is waited for as a
// user would wait, minutes, and only then given up; a time-out and a hung window are told apart
// from a refusal, because the utility may still be calibrating.
TEST_F(CalibrationByTheUtility, ABusyUtilityIsWaitedForMinutesAndATimeOutIsToldApart) {
    // unanswered is the expected calibrationUnanswered, which separates a missing answer from a
    // refusal when result is 0 for both. waitedMs is the virtual time that Calibrate may use.
    struct Case {
        const char* what;
        std::uint64_t busyMs;
        bool hung;
        int result;
        int unanswered;
        std::uint64_t waitedMs;
    };
    const std::uint64_t bound = CAccelerometer::kUtilityCalibrationWaitMs;
    // An answer exactly at the bound still counts. One millisecond later it does not, and the time
    // spent is the bound, not the time the utility would have needed. A hung window costs no time
    // at all.
    const Case cases[] = {
        {"at once", 0, false, 1, 0, 0},
        {"after a dialog of two minutes", 120000, false, 1, 0, 120000},
        {"just within the bound", bound, false, 1, 0, bound},
        {"longer than the bound", bound + 1, false, 0, 1, bound},
        {"hung", 0, true, 0, 1, 0},
    };
    EXPECT_GE(bound, 3u * 60 * 1000) << "minutes, not seconds";
    for (const Case& c : cases) {
        win::HWND utility = AddUtilityWindow(1);
        M().windows.SetAnswerAfter(utility, c.busyMs);
        M().windows.SetHung(utility, c.hung);
        // The clock runs on from case to case, so the wait is measured as a difference.
        std::uint64_t before = M().clock.Now();
        EXPECT_EQ(accelerometer->Calibrate(), c.result) << c.what;
        EXPECT_EQ(accelerometer->calibrationUnanswered, c.unanswered) << c.what;
        EXPECT_EQ(M().clock.Now() - before, c.waitedMs) << c.what;
        EXPECT_EQ(M().windows.Get(utility)->received.size(), 1u) << c.what;
        M().windows.CloseForeignWindow(utility);
    }
    // A refusal is an answer.
    win::HWND refusing = AddUtilityWindow(0);
    EXPECT_EQ(accelerometer->Calibrate(), 0);
    // The hung case before left this at 1, so 0 also shows that a call clears the old mark.
    EXPECT_EQ(accelerometer->calibrationUnanswered, 0);
    M().windows.CloseForeignWindow(refusing);
    EXPECT_EQ(accelerometer->Calibrate(), 0) << "no window";
    // With no window there was nobody to ask, so this is a plain failure and not an unanswered
    // request.
    EXPECT_EQ(accelerometer->calibrationUnanswered, 0);
}

TEST_F(CalibrationByTheUtility, WithoutItsWindowNothingIsSent) {
    // A foreign window of another class is present, so the search has to go by the class name.
    win::HWND other = M().windows.AddForeignWindow(u"SomeOtherClass", u"", 0x2400, {});
    EXPECT_EQ(accelerometer->Calibrate(), 0);
    EXPECT_TRUE(M().windows.Get(other)->received.empty());
}

} // namespace
