// dbwin-monitor under Wine: it takes the lines this process writes to the debugger output
// channel, with the process id, one line each, and ends on its stop event or at its time limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::wstring Beside(const wchar_t* fileName) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + fileName;
}

// The process id separates test processes running at once, the tick count separates successive
// calls. Two calls in the same tick differ only by their stem, so names that exist together need
// different stems.
std::wstring Unique(const wchar_t* stem) {
    return std::wstring(stem) + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64());
}

// Shares reading, writing and deletion, so that the file can be read while another process still
// holds it open for writing. A file that cannot be opened gives a marker, which keeps it distinct
// from an empty one.
std::string Read(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
        text.append(chunk, got);
    }
    CloseHandle(file);
    return text;
}

// Owns one child process from construction to destruction. Wait needs a process handle, so tests
// assert Started() first.
class Monitor {
public:
    explicit Monitor(const std::wstring& arguments) {
        std::wstring command = L"\"" + Beside(L"dbwin-monitor.exe") + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into its command line, hence the mutable buffer of a local
        // string.
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_);
    }
    ~Monitor() {
        if (started_) {
            // A zero timeout only polls. A child that outlives its test, for instance after a
            // failed ASSERT, is ended here with 99, a code that no test expects.
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 99);
            }
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }
    bool Started() const { return started_ != 0; }
    // The exit code, or -1 when it has not ended within the time.
    long Wait(DWORD milliseconds) {
        // A wait that fails also gives -1, not only one that runs out of time.
        if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    PROCESS_INFORMATION process_{};
    BOOL started_ = FALSE;
};

std::wstring TempFile(const wchar_t* stem) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + Unique(stem) + L".log";
}

TEST(DbwinMonitor, CapturesEachLineWithItsProcessIdUntilStopped) {
    const std::wstring out = TempFile(L"dbwin-");
    const std::wstring readyName = Unique(L"dbwin-ready-");
    const std::wstring stopName = Unique(L"dbwin-stop-");
    // Both events exist before the child starts, so their names can already be opened when it
    // reads its arguments.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
    Monitor monitor(L"\"" + out + L"\" --ready " + readyName + L" --stop " + stopName);
    ASSERT_TRUE(monitor.Started());
    // Text sent to the debugger channel while nobody listens is lost, so nothing is written before
    // the monitor signals that it is ready.
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);

    const std::string pid = std::to_string(GetCurrentProcessId());
    OutputDebugStringW(L"KvOrientix 2026/12/18 09:00(00) Launch Main Window\r\n");
    // Each line is in the file while the monitor still runs.
    std::string seen;
    // Up to 100 polls of 50 ms, about 5 seconds. The marker for a missing file does not contain
    // the word, so polling goes on until the line arrives.
    for (int i = 0; i < 100 && seen.find("Launch") == std::string::npos; ++i) {
        Sleep(50);
        seen = Read(out);
    }
    // The text brings its own line end, and the file must hold just one.
    EXPECT_EQ(seen, pid + "\tKvOrientix 2026/12/18 09:00(00) Launch Main Window\r\n");

    // One buffer, one viewer: a second monitor refuses to start.
    Monitor second(L"\"" + TempFile(L"dbwin-second-") + L"\" --time-limit 5000");
    ASSERT_TRUE(second.Started());
    // The time limit makes the second monitor end by itself even if it did start; that would give
    // 3 instead of 2.
    EXPECT_EQ(second.Wait(10000), 2);

    OutputDebugStringW(L"Normal End");
    SetEvent(stop); // after the last line: that line is still kept
    EXPECT_EQ(monitor.Wait(10000), 0);
    // The second text was sent without a line end, yet its line must have one in the file.
    EXPECT_EQ(Read(out), pid + "\tKvOrientix 2026/12/18 09:00(00) Launch Main Window\r\n" + pid +
                             "\tNormal End\r\n");
    CloseHandle(ready);
    CloseHandle(stop);
    DeleteFileW(out.c_str());
}

TEST(DbwinMonitor, KeepsOnlyTheChosenProcessAndEndsAtItsTimeLimit) {
    const std::wstring out = TempFile(L"dbwin-pid-");
    const std::wstring readyName = Unique(L"dbwin-ready-");
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    Monitor monitor(L"\"" + out + L"\" --ready " + readyName + L" --time-limit 1500 --pid " +
                    std::to_wstring(GetCurrentProcessId() + 4));
    ASSERT_TRUE(monitor.Started());
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    OutputDebugStringW(L"not for this monitor");
    // 3 stands for the time limit running out, where the stop event gives 0.
    EXPECT_EQ(monitor.Wait(10000), 3);
    // Empty, not the missing marker: the file must exist although no line was kept.
    EXPECT_EQ(Read(out), "");
    CloseHandle(ready);
    DeleteFileW(out.c_str());
}

TEST(DbwinMonitor, RefusesBadArguments) {
    Monitor noFile(L"");
    ASSERT_TRUE(noFile.Started());
    EXPECT_EQ(noFile.Wait(10000), 1);
    // The file name is valid here, so only the limit, which is not a number, can cause the
    // refusal.
    Monitor badLimit(L"\"" + TempFile(L"dbwin-bad-") + L"\" --time-limit soon");
    ASSERT_TRUE(badLimit.Started());
    EXPECT_EQ(badLimit.Wait(10000), 1);
}

} // namespace
