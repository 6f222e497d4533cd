// What the accelerometer relies on of the Windows volume, the physical drive and device I/O
// control, on the sim and under Wine alike.
#include "harness.h"

#include "platform/device_io.h"
#include "platform/errors.h"

#include <cstring>
#include <string>

namespace {

using win::DWORD;
using win::HANDLE;
using win::INVALID_HANDLE_VALUE;

// Requests meant for a filter driver on the drive. The tests send them where no such driver
// answers and expect a refusal.
constexpr DWORD kReadSample = 0x220208;
constexpr DWORD kEnable = 0x22020C;

// Opens devices with no access rights at all, which is enough to query them. OPEN_EXISTING is
// needed because a device cannot be created by opening it.
class DeviceIoContract : public harness::PlatformTest {
protected:
    static HANDLE Open(const char16_t* name, DWORD share) {
        return win::CreateFileW(name, 0, share, nullptr, win::OPEN_EXISTING, 0, nullptr);
    }
    // Call this straight after the failing call, since a later system call may replace the
    // thread's last error.
    static DWORD Error() { return win::GetLastError(); }
};

TEST_F(DeviceIoContract, WindowsFolderAndTheRootOfItsVolume) {
    win::WCHAR folder[260] = {};
    win::UINT length = win::GetWindowsDirectoryW(folder, 260);
    // "C:\" alone is three characters, so a longer answer means a folder below the root.
    ASSERT_GT(length, 3u);
    // On success the length leaves out the terminating zero, unlike the answer for a buffer that
    // is too small: "C:\Windows" gives 10 here and 11 there.
    EXPECT_EQ(length, std::u16string(folder).size());
    EXPECT_EQ(std::u16string(folder).substr(0, 3), u"C:\\");

    // Too small: the size needed, with the terminating zero.
    win::WCHAR small[4];
    EXPECT_EQ(win::GetWindowsDirectoryW(small, 4), length + 1);

    win::WCHAR volume[260] = {};
    ASSERT_TRUE(win::GetVolumePathNameW(folder, volume, 260));
    EXPECT_EQ(std::u16string(volume), u"C:\\");
    // A path below the folder that does not exist still lies on the volume.
    ASSERT_TRUE(win::GetVolumePathNameW(u"C:\\Windows\\NoSuchFolder\\x", volume, 260));
    EXPECT_EQ(std::u16string(volume), u"C:\\");

    // "C:\" needs four places with its zero. This function reports a short buffer as a failure and
    // does not return the size needed.
    win::WCHAR two[2];
    EXPECT_FALSE(win::GetVolumePathNameW(folder, two, 2));
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_FILENAME_EXCED_RANGE));
    // Only the refusal of a drive that is not there is checked; the error code is left open.
    EXPECT_FALSE(win::GetVolumePathNameW(u"Q:\\Windows", volume, 260));
}

TEST_F(DeviceIoContract, VolumeOpensWithoutAccessRightsButNotAsItsRootFolder) {
    // Without a trailing backslash the name means the volume device itself, which is what device
    // requests must be sent to.
    HANDLE volume = Open(u"\\\\.\\C:", win::FILE_SHARE_READ);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(win::CloseHandle(volume));

    // With the trailing backslash the name is the root folder, which is refused.
    EXPECT_EQ(Open(u"\\\\.\\C:\\", win::FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_ACCESS_DENIED));

    // A missing volume gives a different error from the root folder above, so a caller can tell a
    // wrong name form from an absent drive.
    EXPECT_EQ(Open(u"\\\\.\\Q:", win::FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_FILE_NOT_FOUND));
}

TEST_F(DeviceIoContract, DiskExtentsOfTheWindowsVolumeNameDiskZero) {
    HANDLE volume = Open(u"\\\\.\\C:", win::FILE_SHARE_READ);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    win::VOLUME_DISK_EXTENTS extents;
    // Filled with a pattern that is not zero, so that the disk number 0 checked below must have
    // been written by the call.
    std::memset(&extents, 0xCC, sizeof(extents));
    DWORD returned = 0;
    ASSERT_TRUE(win::DeviceIoControl(volume, win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0,
                                     &extents, sizeof(extents), &returned, nullptr));
    // One extent fits: 4 bytes of count and 4 of padding, then 24 for the extent, with its disk
    // number, padding and two 64-bit values.
    EXPECT_EQ(returned, 32u);
    EXPECT_EQ(extents.Extents[0].DiskNumber, 0u);
#ifdef ORIENTIX_BACKEND_SIM
    // Wine's volume answers a zeroed record, counting no extents at all; Windows counts the
    // volume's one extent, and so does the sim.
    EXPECT_EQ(extents.NumberOfDiskExtents, 1u);
#endif
    win::CloseHandle(volume);

    // The disk number found in the extents is the digit at the end of this name, which is how a
    // volume leads to its drive.
    HANDLE drive = Open(u"\\\\.\\PhysicalDrive0", win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    win::CloseHandle(drive);

    // A number without a drive behind it already fails at opening, before any request is sent.
    EXPECT_EQ(Open(u"\\\\.\\PhysicalDrive7", win::FILE_SHARE_READ | win::FILE_SHARE_WRITE),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_FILE_NOT_FOUND));
}

TEST_F(DeviceIoContract, DriveWithoutTheFilterDriverRefusesItsRequestsLeavingTheCount) {
    HANDLE drive = Open(u"\\\\.\\PhysicalDrive0", win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    win::BYTE sample[4] = {};
    // Preset to 9 so that a write to the count would show. After a refusal a caller cannot take
    // the count as zero bytes returned.
    DWORD returned = 9;
    EXPECT_FALSE(
        win::DeviceIoControl(drive, kReadSample, nullptr, 0, sample, 4, &returned, nullptr));
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_NOT_SUPPORTED));
    EXPECT_EQ(returned, 9u);

    win::BYTE input[8] = {4, 0, 0, 0, 0, 0, 0, 0};
    // This request only sends data, eight bytes in and no output buffer, and is refused with the
    // same error as the reading one.
    EXPECT_FALSE(win::DeviceIoControl(drive, kEnable, input, 8, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_NOT_SUPPORTED));

    HANDLE volume = Open(u"\\\\.\\C:", win::FILE_SHARE_READ);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    // The volume's handle refuses the sample request just as the drive's does, so the error alone
    // does not tell which device was asked.
    EXPECT_FALSE(
        win::DeviceIoControl(volume, kReadSample, nullptr, 0, sample, 4, &returned, nullptr));
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_NOT_SUPPORTED));
    win::CloseHandle(volume);
    win::CloseHandle(drive);
}

TEST_F(DeviceIoContract, ClosedHandleIsInvalid) {
    HANDLE volume = Open(u"\\\\.\\C:", win::FILE_SHARE_READ);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(win::CloseHandle(volume));
    // Nothing is opened between the two closes. The system may give a freed handle value to a new
    // object, and the second close would then succeed on that one.
    EXPECT_FALSE(win::CloseHandle(volume));
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_INVALID_HANDLE));

    win::VOLUME_DISK_EXTENTS extents{};
    DWORD returned = 9;
    // The request and its buffer are the valid ones used for the extents, so only the closed
    // handle can make it fail. The count keeps its 9 here too.
    EXPECT_FALSE(win::DeviceIoControl(volume, win::IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0,
                                      &extents, sizeof(extents), &returned, nullptr));
    EXPECT_EQ(Error(), static_cast<DWORD>(win::ERROR_INVALID_HANDLE));
    EXPECT_EQ(returned, 9u);

    // INVALID_HANDLE_VALUE is also the current process's own pseudo handle.
    EXPECT_TRUE(win::CloseHandle(INVALID_HANDLE_VALUE));
}

} // namespace
