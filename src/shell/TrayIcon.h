// The icon in the notification area and its balloon.
//
// One icon (uID 0) on the main window. Its normal callback message is WM_TRAY_NOTIFY; while the
// pause balloon is up the balloon message takes its place, so a right click then opens no menu
// until RestoreTrayIcon has put WM_TRAY_NOTIFY back. When AppState::showTrayIcon is 0 no icon
// or balloon is ever shown, so no menu can be asked for.
#pragma once

#include "platform/shell.h"

#include <cstdint>

class ShellUi;

inline constexpr win::UINT WM_TRAY_NOTIFY = 0x8064;
inline constexpr win::UINT WM_TRAY_MENU = 0x8065;
// Registered wherever it is needed: the same name always gives the same number.
inline constexpr const win::WCHAR* kBalloonMessageName = u"KVOXU3D6F1A8C7E2B49D5A0C4E7F3B18D62C9";

// How long AddTrayIcon keeps trying while the shell answers with a time-out (a taskbar that is
// still starting): this many attempts, each time-out waited out before the next or the end.
inline constexpr int kAddTrayIconAttempts = 120;
inline constexpr win::DWORD kAddTrayIconWaitMs = 1000;

// The balloon's time-out. The shell may drop a balloon without telling (notifications hidden
// for the icon, a full-screen program): the normal callback is put back this long after the
// balloon was asked for, its time-out and a margin, unless its end came first.
inline constexpr win::UINT kBalloonMs = 5000;
inline constexpr win::UINT kBalloonEndWaitMs = kBalloonMs + 5000;

// The icon as the shell knows it.
class CTrayIcon {
public:
    CTrayIcon() = default;
    // Removes the icon from the shell when it was added.
    virtual ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // 1 when the shell took the icon; 0 with the shell's last-error code, or with
    // ERROR_ALREADY_EXISTS when this record's icon is there already.
    int Add(win::HWND window, win::HICON image, const win::WCHAR* tip);
    // ERROR_NOT_READY when the icon was never added. 1 when the shell did what was asked.
    int Delete();
    // Sends the whole kept record again, so the tip and WM_TRAY_NOTIFY are restored as well.
    int ChangeIcon(win::HICON image);

    std::int32_t iconAdded = 0;
    win::NOTIFYICONDATAW iconData{};
};

win::UINT BalloonMessage();

// Called at window creation and when the taskbar is re-created; removes an old record first.
void AddTrayIcon(ShellUi& ui, win::HWND window);
void DeleteTrayIcon(ShellUi& ui);
// The image trayIcons[index]; called by the gain control after it changed trayIconIndex.
void ChangeTrayIcon(ShellUi& ui, std::int32_t index);
// With ShowPauseMark: the image and tip of the pause state just changed (the pause mark and
// IDS_TIP_PAUSED while paused). Without it, nothing.
void ShowPauseState(ShellUi& ui);
// Announces the pause state just toggled. True when the balloon was asked of the shell: its
// end is then awaited.
bool ShowPauseBalloon(ShellUi& ui, win::HWND window);
// The icon's image, tip and WM_TRAY_NOTIFY again after a balloon.
void RestoreTrayIcon(ShellUi& ui, win::HWND window);
// WM_TRAY_NOTIFY: a right click asks for the menu.
win::LRESULT OnTrayNotify(ShellUi& ui, win::HWND window, win::LPARAM mouseMessage);
