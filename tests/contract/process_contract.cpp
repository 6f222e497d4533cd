// What the single-instance logic and the help launcher rely on of mutexes and processes, on the
// sim and under Wine alike.
#include "harness.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/windows.h"

#include <string>

namespace {

// Shared by several tests, so each closes its handles: one left open would make the next creation
// report ERROR_ALREADY_EXISTS.
constexpr const char16_t* kMutexName = u"OrientixContractMutex";

class ProcessContract : public harness::PlatformTest {};

TEST_F(ProcessContract, NamedMutexIsNewOnceThenOpenedWithAlreadyExists) {
    // A nonzero code is planted first, so the 0 read below must come from CreateMutexW itself.
    win::SetLastError(1234);
    win::HANDLE first = win::CreateMutexW(nullptr, 1, kMutexName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(win::GetLastError(), 0u) << "a new mutex clears the last-error code";

    // Asking for ownership has no effect on a mutex that exists. The call still succeeds with a
    // handle of its own, so only the last-error code tells a second instance from the first.
    win::HANDLE second = win::CreateMutexW(nullptr, 1, kMutexName);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_ALREADY_EXISTS));

    // Names of kernel objects are case-sensitive, unlike window classes and messages.
    win::HANDLE other = win::CreateMutexW(nullptr, 0, u"orientixcontractmutex");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(win::GetLastError(), 0u);

    // Closing one handle leaves the mutex alive through the other, and this thread still owns it
    // from the first creation, so the release that follows succeeds.
    EXPECT_TRUE(win::CloseHandle(second));
    EXPECT_TRUE(win::ReleaseMutex(first));
    EXPECT_TRUE(win::CloseHandle(first));
    EXPECT_TRUE(win::CloseHandle(other));

    // Once every handle is closed the name is free again.
    win::HANDLE again = win::CreateMutexW(nullptr, 1, kMutexName);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(win::GetLastError(), 0u);
    EXPECT_TRUE(win::CloseHandle(again));
}

TEST_F(ProcessContract, ReleasingAMutexNobodyOwnsFails) {
    // The 0 creates the mutex without an owner, which is what makes the release fail.
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, kMutexName);
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(win::ReleaseMutex(mutex));
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_NOT_OWNER));
    EXPECT_TRUE(win::CloseHandle(mutex));
    EXPECT_FALSE(win::CloseHandle(mutex));
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_HANDLE));
}

TEST_F(ProcessContract, ARunningProcessOpenedForSynchronizeTimesOut) {
    // SYNCHRONIZE is the one right that waiting on a process needs.
    win::HANDLE self = win::OpenProcess(win::SYNCHRONIZE, 0, win::GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    // A process handle is signalled when the process ends. This one is the test's own, so both the
    // poll with 0 ms and the real wait of 20 ms must time out.
    EXPECT_EQ(win::WaitForSingleObject(self, 0), win::WAIT_TIMEOUT);
    EXPECT_EQ(win::WaitForSingleObject(self, 20), win::WAIT_TIMEOUT);
    EXPECT_TRUE(win::CloseHandle(self));
}

TEST_F(ProcessContract, AProcessThatDoesNotExistCannotBeOpened) {
    win::SetLastError(0);
    EXPECT_EQ(win::OpenProcess(win::SYNCHRONIZE, 0, 0x7FFFFFF0u), nullptr);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
}

TEST_F(ProcessContract, AMissingProgramIsNotStarted) {
    win::WCHAR path[win::MAX_PATH];
    win::DWORD n = win::GetModuleFileNameW(nullptr, path, win::MAX_PATH);
    ASSERT_GT(n, 0u);
    *const_cast<win::WCHAR*>(win::wcsrchr(path, u'\\') + 1) = 0;
    // Builds the quoted full path of a program in the test's own folder, followed by one argument.
    // The quotes keep a folder name with blanks from being split.
    std::u16string line(1, u'"');
    line.append(path).append(u"NoSuchLauncher.exe\" Readme.html");

    win::STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    win::PROCESS_INFORMATION info{};
    // With no application name, the program is taken from the start of the command line.
    // CreateProcessW may write into that buffer, hence the modifiable line.data().
    EXPECT_FALSE(win::CreateProcessW(nullptr, line.data(), nullptr, nullptr, 0,
                                     win::NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                                     &info));
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_FILE_NOT_FOUND));
    // The structure keeps its zeros after a failure, so there are no handles to close.
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_EQ(info.hThread, nullptr);
}

TEST_F(ProcessContract, TheCommandLineStartsWithTheProgram) {
    std::u16string line(win::GetCommandLineW());
    ASSERT_FALSE(line.empty());
    win::WCHAR path[win::MAX_PATH];
    win::GetModuleFileNameW(nullptr, path, win::MAX_PATH);
    std::u16string name(win::wcsrchr(path, u'\\') + 1);
    std::u16string folded = line;
    win::CharUpperW(folded.data());
    win::CharUpperW(name.data());
    // Only the part of the file name before its first dot is compared, and anywhere in the line,
    // so a leading quote, a folder or a missing extension makes no difference.
    EXPECT_NE(folded.find(name.substr(0, name.find(u'.'))), std::u16string::npos)
        << harness::Narrow(line);
}

} // namespace
