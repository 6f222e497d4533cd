// run-command.exe <command line>: starts the command line as Windows starts a registered command
// (CreateProcess, the first item the program), waits for it and prints "exit code <n>", the code
// in full (a Linux caller of wine sees only its low byte). Exit code 0 when it ran, 1 bad
// arguments, 2 it could not be started.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <vector>

int wmain() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        return 1;
    }
    std::vector<wchar_t> command(argv[1], argv[1] + lstrlenW(argv[1]) + 1);
    LocalFree(argv);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("could not start: error %lu\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("exit code %lu\n", code);
    return 0;
}
