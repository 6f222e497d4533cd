// The simulated file system, libraries, window manager and message boxes.
#include "harness.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/sim/machine.h"
#include "platform/windows.h"

#include <filesystem>
#include <fstream>

namespace {

// Drives the simulated files, libraries, windows, timers and message boxes through the win::
// calls, with M() giving access to the simulator for setup and inspection. Window tests share one
// path: MakeWindow creates a window whose procedure, Proc, writes timer and application messages
// to the global log, which the test then compares in order and number. Time is virtual and moves
// only as the simulator runs, so tick counts are exact.
class SimMachine : public harness::PlatformTest {
protected:
    sim::Machine& M() { return sim::Machine::Current(); }
};

TEST_F(SimMachine, MountedFolderShowsHostFilesWhateverTheirCase) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    auto host =
        std::filesystem::temp_directory_path() / ("orientix-mount-" + std::to_string(::getpid()));
    std::filesystem::create_directories(host / "English");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the folder is mounted.
    std::ofstream(host / "English" / "setting.ini") << "[System]\n";
    M().files.Mount(u"C:\\Program Files\\Korvane\\Orientix", host);

    EXPECT_EQ(
        win::GetFileAttributesW(u"C:\\Program Files\\Korvane\\Orientix\\english\\SETTING.INI"),
        win::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(win::GetFileAttributesW(u"c:/program files/korvane/orientix/English"),
              win::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(win::GetFileAttributesW(u"C:\\Program Files\\Korvane\\Orientix\\Missing.ini"),
              win::INVALID_FILE_ATTRIBUTES);
    // This folder was never mounted itself; it exists because it is a parent of the mount point.
    EXPECT_EQ(win::GetFileAttributesW(u"C:\\Program Files"), win::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(win::GetFileAttributesW(u""), win::INVALID_FILE_ATTRIBUTES);
    std::filesystem::remove_all(host);
}

TEST_F(SimMachine, ModuleFileNameIsTheExecutableAndIsCutLikeWindows) {
    win::WCHAR buffer[260];
    win::DWORD n = win::GetModuleFileNameW(nullptr, buffer, 260);
    EXPECT_EQ(std::u16string(buffer), M().files.executablePath);
    // On success the returned length leaves out the terminating null.
    EXPECT_EQ(n, M().files.executablePath.size());
    win::WCHAR small[8];
    // When the name does not fit, the result is the buffer size, 8, and the buffer holds 7
    // characters and a null. A caller detects the cut by the result being equal to the size it
    // passed.
    EXPECT_EQ(win::GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), M().files.executablePath.substr(0, 7));
}

win::LONG_PTR Seven() {
    return 7;
}

TEST_F(SimMachine, LibrariesLoadByPathOrBySearchOrder) {
    M().modules.Register(u"C:\\Lib\\x.dll", {{"Seven", &Seven}});
    // This folder plays the part of the current directory in the search by bare name below.
    M().modules.Register(u"C:\\Users\\User\\cur.dll", {{"Seven", &Seven}});

    win::HMODULE lib = win::LoadLibraryW(u"c:\\lib\\X.DLL");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(win::GetProcAddress(lib, "Seven")(), 7);
    EXPECT_EQ(win::GetProcAddress(lib, "Eight"), nullptr);
    EXPECT_EQ(M().modules.LoadCount(u"C:\\Lib\\x.dll"), 1);
    EXPECT_TRUE(win::FreeLibrary(lib));
    EXPECT_EQ(M().modules.LoadCount(u"C:\\Lib\\x.dll"), 0);
    // Registering a library also makes its file visible, and the file stays after the library is
    // unloaded.
    EXPECT_EQ(win::GetFileAttributesW(u"C:\\Lib\\x.dll"), win::FILE_ATTRIBUTE_ARCHIVE);

    // A bare name is not looked for in an arbitrary folder, but the current one is searched
    // until the process takes it out of the search.
    EXPECT_EQ(win::LoadLibraryW(u"x.dll"), nullptr);
    win::HMODULE cur = win::LoadLibraryW(u"cur.dll");
    EXPECT_NE(cur, nullptr);
    // Windows finds a library that is already loaded without searching for it, so it is released
    // before the search order is tested again.
    win::FreeLibrary(cur);
    win::SetDllDirectoryW(u"");
    EXPECT_EQ(win::LoadLibraryW(u"cur.dll"), nullptr);
}

// Global because a window procedure has no other way to reach the test's data here. It outlives a
// test, so each one that uses it clears it first.
std::vector<std::pair<win::UINT, win::WPARAM>> log;

win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // Messages sent during window creation are left out, or they would upset the exact counts in
    // the tests.
    if (message == win::WM_TIMER || message >= win::WM_APP) {
        log.emplace_back(message, wParam);
    }
    // Logged above before the quit is posted, so the message that ends the loop is also the last
    // entry.
    if (message == win::WM_APP + 9) {
        win::PostQuitMessage(3);
    }
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

win::HWND MakeWindow() {
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"SimTest";
    win::RegisterClassExW(&wc);
    return win::CreateWindowExW(0, u"SimTest", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr);
}

TEST_F(SimMachine, TimersRunOnTheVirtualClock) {
    log.clear();
    win::HWND hwnd = MakeWindow();
    win::SetTimer(hwnd, 0, 500, nullptr);
    M().windows.RunFor(1600);
    // Ticks fall at 500, 1000 and 1500; the clock still runs on to 1600, the end of the requested
    // span.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(M().clock.Now(), 1600u);
    // A timer of 0 ms ticks at the platform's minimum of 10 ms.
    log.clear();
    win::SetTimer(hwnd, 0, 0, nullptr);
    M().windows.RunFor(100);
    // From 1600 to 1700 at 10 ms each, counting the tick due exactly at the end. The former 500 ms
    // period would not have been due before 2000.
    EXPECT_EQ(log.size(), 10u);
}

TEST_F(SimMachine, MessageLoopWaitsForTheIdleHookAndEndsWithTheQuitCode) {
    log.clear();
    win::HWND hwnd = MakeWindow();
    win::SetTimer(hwnd, 0, 500, nullptr);
    int idleCalls = 0;
    // Called when the queue is empty, with the absolute time of the next timer. It sees 500, then
    // 1000, then 1500, and only the last reaches 1200. The message posted then is handled before
    // the clock moves, so the loop ends at 1000 after two ticks.
    M().windows.onIdle = [&](std::uint64_t nextDue) {
        ++idleCalls;
        if (nextDue >= 1200) {
            win::PostMessageW(hwnd, win::WM_APP + 9, 0, 0);
        }
        return true; // the clock then moves on to the timer on its own
    };
    win::MSG msg{};
    // Comparing with > 0 ends the loop on 0, the quit message, and also on -1, which a stalled
    // loop returns.
    while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        win::DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(M().clock.Now(), 1000u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first, win::WM_TIMER);
    EXPECT_EQ(log[1].first, win::WM_TIMER);
    EXPECT_EQ(log[2].first, win::WM_APP + 9);
    EXPECT_GE(idleCalls, 3);
}

// With no message, timer or idle hook, nothing could ever wake the loop. The simulator returns -1
// and sets a flag, where a real wait would block the test run for good.
TEST_F(SimMachine, LoopWithNothingToWaitForStallsInsteadOfHanging) {
    win::MSG msg{};
    EXPECT_EQ(win::GetMessageW(&msg, nullptr, 0, 0), -1);
    EXPECT_TRUE(M().windows.stalled);
}

TEST_F(SimMachine, ForeignWindowsAnswerAndKeepWhatTheyReceived) {
    // The window belongs to another process, here id 0x2000, and the function supplies its answer
    // to sent messages.
    win::HWND utility = M().windows.AddForeignWindow(
        u"KVGLDMN", u"", 0x2000, [](win::UINT, win::WPARAM, win::LPARAM) { return 1; });
    EXPECT_EQ(win::FindWindowW(u"kvgldmn", nullptr), utility);
    win::UINT calibrate = win::RegisterWindowMessageW(u"Calibrate");
    EXPECT_EQ(win::SendMessageW(utility, calibrate, 0, 0), 1);
    EXPECT_TRUE(win::PostMessageW(utility, win::WM_DESTROY, 0, 0));
    const sim::Window* w = M().windows.Get(utility);
    // Sent and posted messages are recorded in one list in order of arrival, without this test
    // running a message loop. The posted WM_DESTROY is only noted; the window remains until it is
    // closed below.
    ASSERT_EQ(w->received.size(), 2u);
    EXPECT_EQ(w->received[0].message, calibrate);
    EXPECT_EQ(w->received[1].message, win::WM_DESTROY);
    win::DWORD pid = 0;
    win::GetWindowThreadProcessId(utility, &pid);
    EXPECT_EQ(pid, 0x2000u);
    EXPECT_FALSE(win::DestroyWindow(utility)); // not ours to destroy
    M().windows.CloseForeignWindow(utility);
    EXPECT_FALSE(win::IsWindow(utility));
}

TEST_F(SimMachine, MessageBoxTakesScriptedAnswersAndKeepsDispatching) {
    log.clear();
    win::HWND hwnd = MakeWindow();
    win::SetTimer(hwnd, 0, 500, nullptr);
    // Scripted before the box is opened: the function runs while MessageBoxW is in progress, and
    // then the box returns the given answer.
    M().dialogs.Answer(win::IDCANCEL, [&] {
        win::PostMessageW(hwnd, win::WM_APP + 1, 0, 0);
        M().windows.RunFor(1000); // the box stays open for a second
    });
    EXPECT_EQ(win::MessageBoxW(nullptr, u"Calibrate?", u"Orientix", 0x40001), win::IDCANCEL);
    // No answer is left for this second box, so it falls back to IDOK.
    EXPECT_EQ(win::MessageBoxW(nullptr, u"Done", u"Orientix", 0x40000), win::IDOK);
    ASSERT_EQ(M().dialogs.shown.size(), 2u);
    EXPECT_EQ(M().dialogs.shown[0].text, u"Calibrate?");
    EXPECT_EQ(M().dialogs.shown[0].type, 0x40001u);
    EXPECT_EQ(M().dialogs.shown[1].answer, win::IDOK);
    ASSERT_EQ(log.size(), 3u); // the posted message and two ticks, inside the box
    EXPECT_EQ(log[0].first, win::WM_APP + 1);
}

} // namespace
