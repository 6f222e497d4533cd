// The simulated machine's mutexes, stand-in processes and the exit of this process.
#include "harness.h"

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/sim/machine.h"
#include "platform/windows.h"

#include <string>

namespace {

// Sets up processes, windows and mutexes through K(), acts on them through the win:: calls as a
// program would, then compares the results with the simulator's own records. Waits and sleeps
// advance the virtual clock, so a test can demand exact times. M() and K() look up the current
// machine at each call instead of keeping a reference to it.
class SimKernel : public harness::PlatformTest {
protected:
    sim::Machine& M() { return sim::Machine::Current(); }
    sim::KernelObjects& K() { return M().kernel; }
};

TEST_F(SimKernel, AStandInEndsSomeTimeAfterItsWindowIsAskedToAndReleasesItsMutex) {
    sim::Process& other = K().AddProcess(u"other.exe");
    // The delay counts from the WM_DESTROY message, not from the creation of the process. It must
    // stay below the 12000 ms wait further down, or that wait would time out.
    other.endDelayMs = 3000;
    win::HWND window = K().AddWindow(other.id, u"OtherClass", u"");
    K().HoldMutex(u"OtherMutex", other.id);
    EXPECT_EQ(K().MutexOwner(u"OtherMutex"), other.id);

    win::HANDLE process = win::OpenProcess(win::SYNCHRONIZE, 0, other.id);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(win::WaitForSingleObject(process, 100), win::WAIT_TIMEOUT); // not asked yet
    win::PostMessageW(window, win::WM_DESTROY, 0, 0);
    // Read after the 100 ms wait, which has itself moved the clock: had the test begun at 0, this
    // would be 100 and the process would end at 3100.
    std::uint64_t asked = M().clock.Now();
    EXPECT_EQ(win::WaitForSingleObject(process, 12000), win::WAIT_OBJECT_0);
    EXPECT_EQ(M().clock.Now(), asked + 3000);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    win::DWORD code = 1;
    EXPECT_TRUE(win::GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(win::IsWindow(window));
    EXPECT_EQ(win::FindWindowW(u"OtherClass", nullptr), nullptr);
    // The mutex has to vanish with its owner, not merely become free, because a later start tests
    // for the name's existence.
    EXPECT_FALSE(K().MutexExists(u"OtherMutex"));
    EXPECT_TRUE(win::CloseHandle(process));
    EXPECT_EQ(K().OpenHandleCount(), 0u);
}

TEST_F(SimKernel, AStandInThatNeverEndsLetsTheWaitTimeOut) {
    sim::Process& other = K().AddProcess(u"stuck.exe");
    // A negative delay means that the request to close is ignored: the wait uses up its full 12000
    // ms and the window survives.
    other.endDelayMs = -1;
    win::HWND window = K().AddWindow(other.id, u"StuckClass", u"");
    win::HANDLE process = win::OpenProcess(win::SYNCHRONIZE, 0, other.id);
    win::PostMessageW(window, win::WM_DESTROY, 0, 0);
    std::uint64_t before = M().clock.Now();
    EXPECT_EQ(win::WaitForSingleObject(process, 12000), win::WAIT_TIMEOUT);
    EXPECT_EQ(M().clock.Now(), before + 12000);
    EXPECT_TRUE(win::IsWindow(window));
    win::CloseHandle(process);

    // The process is still running here, so the failure comes from this flag and not from a
    // missing process.
    other.refusesOpen = true;
    EXPECT_EQ(win::OpenProcess(win::SYNCHRONIZE, 0, other.id), nullptr);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED));
}

TEST_F(SimKernel, MutexCreationCanBeRefusedAFewTimesOrForGood) {
    // A count of refusals, used up by one per attempt: the calls at 0 and 1000 ms fail, the one at
    // 2000 ms succeeds.
    K().mutexAccessDenied = 2;
    EXPECT_EQ(win::CreateMutexW(nullptr, 1, u"M"), nullptr);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED));
    win::Sleep(1000);
    EXPECT_EQ(win::CreateMutexW(nullptr, 1, u"M"), nullptr);
    win::Sleep(1000);
    win::HANDLE mutex = win::CreateMutexW(nullptr, 1, u"M");
    EXPECT_NE(mutex, nullptr);
    // Refused attempts are recorded too, each with its virtual time.
    EXPECT_EQ(K().mutexAttempts, (std::vector<std::uint64_t>{0, 1000, 2000}));
    // The name given without a prefix is kept in the session's namespace, so the lookup needs
    // "Local\". This process is the owner because the second argument asked for initial ownership.
    EXPECT_EQ(K().MutexOwner(u"Local\\M"), sim::kThisProcessId);

    // Unlike the counter above, this holds the error code that the call is to report.
    K().mutexFailure = win::ERROR_INVALID_PARAMETER;
    EXPECT_EQ(win::CreateMutexW(nullptr, 1, u"N"), nullptr);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
}

win::LRESULT Quiet(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The mutex handle, window, class, timer and posted message are all left in place, so that the
// exit has something of each to clear away.
TEST_F(SimKernel, ExitOfThisProcessLeavesASessionForTheNextStart) {
    win::HANDLE mutex = win::CreateMutexW(nullptr, 1, u"Resident");
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = u"ResidentClass";
    ASSERT_NE(win::RegisterClassExW(&wc), 0);
    win::HWND window = win::CreateWindowExW(0, u"ResidentClass", u"", 0, 0, 0, 0, 0, nullptr,
                                            nullptr, nullptr, nullptr);
    win::SetTimer(window, 0, 500, nullptr);
    win::PostMessageW(window, win::WM_APP, 0, 0);
    win::UINT message = win::RegisterWindowMessageW(u"SessionWide");
    ASSERT_NE(mutex, nullptr);

    M().ExitThisProcess();

    EXPECT_FALSE(K().MutexExists(u"Resident"));
    EXPECT_EQ(K().OpenHandleCount(), 0u);
    EXPECT_EQ(win::FindWindowW(u"ResidentClass", nullptr), nullptr);
    EXPECT_EQ(M().windows.QueueLength(), 0u);
    // Registering the same class name again would fail if the class had outlived the exit.
    EXPECT_NE(win::RegisterClassExW(&wc), 0);
    // A registered message belongs to the session, not the process, so its number must stay the
    // same across the exit.
    EXPECT_EQ(win::RegisterWindowMessageW(u"SessionWide"), message);
    win::HANDLE again = win::CreateMutexW(nullptr, 1, u"Resident");
    // CreateMutexW also returns a valid handle for a mutex that already exists, so only the last
    // error, 0 here, shows that this one is new.
    EXPECT_EQ(win::GetLastError(), 0u);
    win::CloseHandle(again);
}

TEST_F(SimKernel, CreateProcessFindsTheProgramAndRecordsHowItWasStarted) {
    M().files.AddVirtualFile(u"C:\\Program Files\\Korvane\\Orientix\\DocLauncher.exe");
    std::u16string line = u"\"C:\\Program Files\\Korvane\\Orientix\\DocLauncher.exe\" Readme.html";
    win::STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    win::PROCESS_INFORMATION info{};
    ASSERT_TRUE(win::CreateProcessW(nullptr, line.data(), nullptr, nullptr, 0,
                                    win::NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info));
    ASSERT_EQ(K().Started().size(), 1u);
    const sim::Process& p = *K().Started()[0];
    EXPECT_EQ(p.commandLine, line);
    EXPECT_EQ(p.applicationName, u"C:\\Program Files\\Korvane\\Orientix\\DocLauncher.exe");
    EXPECT_EQ(p.creationFlags, win::NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(p.startupInfoSize, 104u);
    EXPECT_EQ(info.dwProcessId, p.id);
    // One handle for the process and one for its thread; the caller has to close both.
    EXPECT_EQ(K().OpenHandleCount(), 2u);
    EXPECT_TRUE(win::CloseHandle(info.hThread));
    EXPECT_TRUE(win::CloseHandle(info.hProcess));
    // Closing the handles gives up access to the process but does not end it.
    EXPECT_TRUE(p.running);

    // Without a path the executable's folder is searched first.
    std::u16string bare = u"DocLauncher Readme.html";
    // The bare name lacks its extension as well, yet must resolve to the same full path as the
    // first start.
    EXPECT_TRUE(win::CreateProcessW(nullptr, bare.data(), nullptr, nullptr, 0, 0, nullptr, nullptr,
                                    &startup, &info));
    EXPECT_EQ(K().Started().back()->applicationName, p.applicationName);
    // A full path is taken literally: there is no fallback to the executable's folder, and the
    // failed start adds no record, so the count stays at 2.
    std::u16string missing = u"\"C:\\Elsewhere\\DocLauncher.exe\" Readme.html";
    EXPECT_FALSE(win::CreateProcessW(nullptr, missing.data(), nullptr, nullptr, 0, 0, nullptr,
                                     nullptr, &startup, &info));
    EXPECT_EQ(K().Started().size(), 2u);
}

} // namespace
