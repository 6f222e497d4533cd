// The notification area of the simulated machine: the shell's icons with what each shows, the
// balloons, every Shell_NotifyIconW call, a shell that refuses calls, the user's clicks, and the
// taskbar window of the shell process ("Shell_TrayWnd").
//
// As on Windows, the shell talks back by posting the icon's callback message in force to the
// icon's window, with the icon's uID in wParam and the event (a mouse message or NIN_*) in
// lParam.
#pragma once

#include "platform/shell.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class WindowManager;

inline constexpr win::DWORD kShellProcessId = 0x0A10;

struct Balloon {
    win::HWND hWnd = nullptr;
    win::UINT uID = 0;
    std::u16string text;
    std::u16string title;
    win::DWORD infoFlags = 0;
    win::UINT timeout = 0;
};

struct NotifyIcon {
    win::HWND hWnd = nullptr;
    win::UINT uID = 0;
    win::NOTIFYICONDATAW lastSent{}; // the whole record of the last call that reached it
    // What the icon shows and does now, field by field as the calls so far have set them.
    win::UINT callbackMessage = 0;
    win::HICON hIcon = nullptr;
    std::u16string tip;
    win::DWORD state = 0;
    win::UINT version = 0;
    std::optional<Balloon> balloon; // up now
};

struct NotifyCall {
    win::DWORD message = 0;
    win::NOTIFYICONDATAW data{};
    win::BOOL result = 0;
    win::DWORD error = 0; // the last-error code the call left, after a failure
};

class NotificationArea {
public:
    explicit NotificationArea(WindowManager& windows);

    static constexpr int kEveryCall = INT_MAX;
    // The shell answers the next `times` calls with this message (NIM_ADD, ...) with failure
    // and the given last-error code; a busy shell answers ERROR_TIMEOUT.
    void Refuse(win::DWORD message, win::DWORD error, int times = 1);

    const NotifyIcon* Find(win::HWND window, win::UINT id = 0) const;
    std::vector<NotifyIcon> icons;      // in order of addition
    std::vector<NotifyCall> calls;      // every call, in order
    std::vector<Balloon> balloonsShown; // every balloon that came up, in order
    win::HWND trayWindow = nullptr;     // "Shell_TrayWnd"

    // The user at the icon. Each posts the icon's callback message in force, with the mouse
    // messages a click gives; false (nothing posted) when there is no such icon or it has no
    // callback message. A click during a balloon goes to the same callback message.
    bool Click(win::HWND window, win::UINT id, win::UINT mouseMessage);
    bool RightClick(win::HWND window, win::UINT id = 0);  // WM_RBUTTONDOWN, WM_RBUTTONUP
    bool LeftClick(win::HWND window, win::UINT id = 0);   // WM_LBUTTONDOWN, WM_LBUTTONUP
    bool DoubleClick(win::HWND window, win::UINT id = 0); // down, up, WM_LBUTTONDBLCLK, up
    // The balloon up now ends with NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK or NIN_BALLOONHIDE,
    // delivered to the callback message in force; false when no balloon is up.
    bool EndBalloon(win::HWND window, win::UINT id, win::UINT how);
    // The shell restarts: its icons are gone, a new taskbar window appears, and every top-level
    // window of this process is posted the registered message "TaskbarCreated".
    void RecreateTaskbar();

    // The seam's operation.
    win::BOOL Notify(win::DWORD message, const win::NOTIFYICONDATAW* data);

private:
    struct Fault {
        win::DWORD message;
        win::DWORD error;
        int remaining;
    };
    NotifyIcon* Lookup(win::HWND window, win::UINT id);
    void Apply(NotifyIcon& icon, const win::NOTIFYICONDATAW& data);
    void Tell(const NotifyIcon& icon, win::UINT event);
    win::BOOL Answer(const win::NOTIFYICONDATAW* data, win::DWORD message);

    WindowManager& windows_;
    std::vector<Fault> faults_;
};

} // namespace sim
