// post-command.exe <window class> <id>: posts WM_COMMAND <id> to the first top-level window of
// that class, as a click on a menu item or a button does: "KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3"
// 400 is the running Orientix's Help item, "#32770" 1 the installer's default button.
// post-command.exe <window class> click <text>: clicks the control of that window (at any depth)
// whose text is <text>, as the mouse does (BM_CLICK), and returns when it has been handled: a
// check box of an installer page.
// post-command.exe <window class> has <text>: posts nothing, says only whether that window has
// such a control now: whether an installer page is up.
// Exit code 0 posted (or found), 1 bad arguments, 2 no such window or control.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace {

struct Search {
    const wchar_t* text;
    HWND found;
};

BOOL CALLBACK FindControl(HWND control, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t text[256];
    if (GetWindowTextW(control, text, 256) > 0 && std::wcscmp(text, search->text) == 0) {
        search->found = control;
        return FALSE;
    }
    return TRUE;
}

HWND FindControlOf(const wchar_t* windowClass, const wchar_t* text) {
    HWND window = FindWindowW(windowClass, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    Search search{text, nullptr};
    EnumChildWindows(window, FindControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int Click(const wchar_t* windowClass, const wchar_t* text) {
    HWND control = FindControlOf(windowClass, text);
    if (control == nullptr) {
        return 2;
    }
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0 ? 0
                                                                                              : 2;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv != nullptr && argc == 4 && std::wcscmp(argv[2], L"click") == 0) {
        int status = Click(argv[1], argv[3]);
        LocalFree(argv);
        return status;
    }
    if (argv != nullptr && argc == 4 && std::wcscmp(argv[2], L"has") == 0) {
        int status = FindControlOf(argv[1], argv[3]) != nullptr ? 0 : 2;
        LocalFree(argv);
        return status;
    }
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
