// post-command.exe <id>: posts WM_COMMAND <id> to the running Orientix's window, as its tray menu
// does when an item is chosen (400 is Help). Exit code 0 posted, 1 bad argument, 2 no running copy.
#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR tail, int) {
    wchar_t* end = nullptr;
    unsigned long id = std::wcstoul(tail, &end, 10);
    if (end == tail || *end != L'\0' || id == 0 || id > 0xFFFF) {
        return 1;
    }
    HWND window = FindWindowW(L"KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3", nullptr);
    if (window == nullptr) {
        return 2;
    }
    return PostMessageW(window, WM_COMMAND, id, 0) ? 0 : 2;
}
