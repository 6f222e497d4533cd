// dbwin-monitor: writes every line that the processes of this session send to the debugger
// output channel (OutputDebugString) into a file, one line each as "<process id><TAB><text>",
// until a stop event is set or a time limit passes.
//
//   dbwin-monitor.exe <output file> [--ready <event>] [--stop <event>] [--time-limit <ms>]
//                     [--pid <process id>]
//
//   --ready       a named event the monitor sets once it listens (start writers after it)
//   --stop        a named event that ends the monitor; lines written before it are kept
//   --time-limit  ends the monitor after this many milliseconds (default 600000)
//   --pid         keeps only the lines of this process
//
// Each line is written to the file at once, so a test can read it while the monitor runs.
// Exit codes: 0 stopped by the event or Ctrl+C, 3 time limit, 1 bad arguments, 2 the channel is
// not available (another debug viewer holds it) or the file cannot be written.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kBufferSize = 4096; // the process id, then the text and its zero

HANDLE stopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD) {
    SetEvent(stopEvent);
    return TRUE;
}

int Usage() {
    std::fputs("usage: dbwin-monitor <output file> [--ready <event>] [--stop <event>] "
               "[--time-limit <ms>] [--pid <process id>]\n",
               stderr);
    return 1;
}

bool WriteLine(HANDLE file, DWORD pid, const char* text, std::size_t length) {
    // One line per message: the line end the writer sent is dropped, and a new one added.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
        --length;
    }
    std::string line = std::to_string(pid);
    line.push_back('\t');
    line.append(text, length);
    line.append("\r\n");
    DWORD written = 0;
    if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size()) {
        return false;
    }
    FlushFileBuffers(file);
    return true;
}

} // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) {
        return Usage();
    }
    const wchar_t* outputPath = argv[1];
    const wchar_t* readyName = nullptr;
    const wchar_t* stopName = nullptr;
    DWORD timeLimit = 600000;
    DWORD onlyPid = 0;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 >= argc) {
            return Usage();
        }
        wchar_t* end = nullptr;
        if (std::wcscmp(argv[i], L"--ready") == 0) {
            readyName = argv[++i];
        } else if (std::wcscmp(argv[i], L"--stop") == 0) {
            stopName = argv[++i];
        } else if (std::wcscmp(argv[i], L"--time-limit") == 0) {
            timeLimit = std::wcstoul(argv[++i], &end, 10);
            if (*end != 0) {
                return Usage();
            }
        } else if (std::wcscmp(argv[i], L"--pid") == 0) {
            onlyPid = std::wcstoul(argv[++i], &end, 10);
            if (*end != 0) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }

    // A manual-reset stop event: once set it stays set, whoever sets it first.
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, stopName);
    if (stopEvent == nullptr) {
        std::fprintf(stderr, "dbwin-monitor: cannot create the stop event (error %lu)\n",
                     GetLastError());
        return 2;
    }
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        kBufferSize, L"DBWIN_BUFFER");
    if (mapping == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        // Two viewers of the one buffer would each see only some of the lines.
        std::fputs("dbwin-monitor: another debug viewer is running\n", stderr);
        return 2;
    }
    HANDLE bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    HANDLE dataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    const char* view =
        static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kBufferSize));
    if (bufferReady == nullptr || dataReady == nullptr || view == nullptr) {
        std::fprintf(stderr, "dbwin-monitor: cannot set up the buffer (error %lu)\n",
                     GetLastError());
        return 2;
    }
    HANDLE file = CreateFileW(outputPath, GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "dbwin-monitor: cannot write %ls (error %lu)\n", outputPath,
                     GetLastError());
        return 2;
    }

    if (readyName != nullptr) {
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName);
        if (ready == nullptr) {
            ready = CreateEventW(nullptr, TRUE, FALSE, readyName);
        }
        if (ready != nullptr) {
            SetEvent(ready);
            CloseHandle(ready);
        }
    }

    const ULONGLONG deadline = GetTickCount64() + timeLimit;
    // Data first: a line written before the stop event was set is still kept.
    HANDLE waits[2] = {dataReady, stopEvent};
    int exitCode = 3;
    for (;;) {
        SetEvent(bufferReady);
        ULONGLONG now = GetTickCount64();
        DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        DWORD which = WaitForMultipleObjects(2, waits, FALSE, left);
        if (which == WAIT_OBJECT_0) {
            DWORD pid = 0;
            std::memcpy(&pid, view, sizeof(pid));
            const char* text = view + sizeof(DWORD);
            std::size_t length = strnlen(text, kBufferSize - sizeof(DWORD));
            if ((onlyPid == 0 || pid == onlyPid) && !WriteLine(file, pid, text, length)) {
                std::fprintf(stderr, "dbwin-monitor: cannot write %ls (error %lu)\n", outputPath,
                             GetLastError());
                exitCode = 2;
                break;
            }
            continue;
        }
        exitCode = which == WAIT_OBJECT_0 + 1 ? 0 : 3;
        break;
    }
    CloseHandle(file);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(dataReady);
    CloseHandle(bufferReady);
    LocalFree(argv);
    return exitCode;
}
