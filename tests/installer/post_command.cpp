// post-command.exe <window class> <id>: posts WM_COMMAND <id> to the first top-level window of
// that class, as a click on a menu item or a button does: "KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3"
// 400 is the running Orientix's Help item, "#32770" 1 the installer's default button.
// Exit code 0 posted, 1 bad arguments, 2 no such window.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) {
        return 1;
    }
    wchar_t* end = nullptr;
    unsigned long id = std::wcstoul(argv[2], &end, 10);
    if (end == argv[2] || *end != L'\0' || id > 0xFFFF) {
        return 1;
    }
    HWND window = FindWindowW(argv[1], nullptr);
    LocalFree(argv);
    if (window == nullptr) {
        return 2;
    }
    return PostMessageW(window, WM_COMMAND, id, 0) ? 0 : 2;
}
