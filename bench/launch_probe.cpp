// launch_probe: starts a resident program, measures how long it takes until its hidden window
// has a tray icon, lets it run, reads its memory, and ends it by posting WM_DESTROY to that
// window (forcibly after 10 s).
//
//   launch_probe.exe [--mutex <name>] <window class> <seconds to run> <command line of the program>
//
// Prints one line: mutex_ms=<n> window_ms=<n> startup_ms=<n> working_set_kb=<n>
// peak_working_set_kb=<n> pagefile_kb=<n> exit=<code>. The first two are milestones of the
// start: the program's single-instance mutex exists (with --mutex; else 0) and its window exists;
// the icon follows (startup_ms). They are polled, so each is known to about a millisecond. Exit
// code 0, or 1 for bad arguments, 2 when the program did not start, 3 when no icon appeared within
// 30 s.
#include <windows.h>

#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool IconShown(HWND window) {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof(probe);
    probe.hWnd = window;
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE; // changes nothing, fails without it
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* mutexName = nullptr;
    if (argc > 2 && std::wcscmp(argv[1], L"--mutex") == 0) {
        mutexName = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 4) {
        std::fputs("usage: launch_probe [--mutex <name>] <window class> <seconds> <command line>\n",
                   stderr);
        return 1;
    }
    const wchar_t* className = argv[1];
    const DWORD runMs = static_cast<DWORD>(_wtoi(argv[2])) * 1000;
    std::wstring line;
    for (int i = 3; i < argc; ++i) {
        std::wstring arg = argv[i];
        line += (i > 3 ? L" " : L"") +
                (arg.find(L' ') != std::wstring::npos ? L"\"" + arg + L"\"" : arg);
    }

    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER shown;
    LARGE_INTEGER mutexSeen{};
    LARGE_INTEGER windowSeen{};
    QueryPerformanceFrequency(&frequency);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "launch_probe: cannot start (error %lu)\n", GetLastError());
        return 2;
    }
    HWND window = nullptr;
    bool mutexFound = mutexName == nullptr;
    for (int i = 0; i < 30000; ++i) {
        if (!mutexFound) {
            HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, mutexName);
            if (mutex != nullptr) {
                CloseHandle(mutex);
                QueryPerformanceCounter(&mutexSeen);
                mutexFound = true;
            }
        }
        window = FindWindowW(className, nullptr);
        if (window != nullptr && windowSeen.QuadPart == 0) {
            QueryPerformanceCounter(&windowSeen);
        }
        if (window != nullptr && IconShown(window)) {
            break;
        }
        window = nullptr;
        Sleep(1);
    }
    QueryPerformanceCounter(&shown);
    int result = 0;
    if (window == nullptr) {
        std::fputs("launch_probe: no tray icon within 30 s\n", stderr);
        result = 3;
    } else {
        Sleep(runMs);
    }
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof(memory));
    if (window != nullptr) {
        PostMessageW(window, WM_DESTROY, 0, 0);
    }
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    auto since = [&](LARGE_INTEGER at) {
        return at.QuadPart == 0 ? 0.0
                                : 1000.0 * static_cast<double>(at.QuadPart - start.QuadPart) /
                                      static_cast<double>(frequency.QuadPart);
    };
    std::printf("mutex_ms=%.1f window_ms=%.1f startup_ms=%.1f working_set_kb=%llu "
                "peak_working_set_kb=%llu pagefile_kb=%llu "
                "exit=%ld\n",
                since(mutexSeen), since(windowSeen), since(shown),
                static_cast<unsigned long long>(memory.WorkingSetSize / 1024),
                static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024),
                static_cast<unsigned long long>(memory.PagefileUsage / 1024),
                static_cast<long>(code));
    return result;
}
