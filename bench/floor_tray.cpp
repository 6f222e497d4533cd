// The floor for orientix.exe's figures: a hidden window with a 500 ms timer that does nothing
// and one tray icon, and nothing else; with "/notimer" on its command line, without the timer
// (what a program costs that only messages wake). Posting WM_DESTROY to it (class
// "OrientixBenchFloor") removes the icon and ends it with 0.
#include <windows.h>

#include <shellapi.h>

namespace {

constexpr wchar_t kClassName[] = L"OrientixBenchFloor";
constexpr UINT kTrayCallback = WM_APP + 0x64;
NOTIFYICONDATAW icon{};
bool withTimer = true;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (withTimer) {
            SetTimer(window, 0, 500, nullptr);
        }
        icon.cbSize = sizeof(icon);
        icon.hWnd = window;
        icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        icon.uCallbackMessage = kTrayCallback;
        icon.hIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(108),
                                                   IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        lstrcpynW(icon.szTip, L"Floor", 128);
        Shell_NotifyIconW(NIM_ADD, &icon);
        return 0;
    case WM_TIMER:
        return 0;
    case WM_DESTROY:
        KillTimer(window, 0);
        Shell_NotifyIconW(NIM_DELETE, &icon);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    withTimer = commandLine == nullptr || lstrcmpiW(commandLine, L"/notimer") != 0;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    if (RegisterClassExW(&wc) == 0 ||
        CreateWindowExW(0, kClassName, L"", WS_POPUP | WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr,
                        instance, nullptr) == nullptr) {
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
