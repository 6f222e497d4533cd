// hold-file.exe <file> <marker>: keeps the file open, sharing only reading, until it is ended, as
// a program of another session, a backup or a virus scanner may: the file can then be neither
// replaced, removed nor renamed. Once it holds the file it creates <marker>, so that a test knows.
// Exit code 1 bad arguments, 2 the file could not be opened, 3 the marker could not be made.
#include <windows.h>

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) {
        return 1;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    HANDLE marker = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(argv);
    if (marker == INVALID_HANDLE_VALUE) {
        return 3;
    }
    CloseHandle(marker);
    Sleep(INFINITE);
    return 0;
}
