#include "shell/TrayIcon.h"

#include "platform/errors.h"
#include "platform/input.h"
#include "platform/strings.h"
#include "platform/time.h"
#include "platform/windows.h"
#include "shell/ShellUi.h"
#include "support/CTextMgr.h"

#include <new>

namespace {

constexpr int kTipSize = 128;      // szTip: 127 characters and the zero
constexpr int kInfoSize = 256;     // szInfo
constexpr int kInfoTitleSize = 64; // szInfoTitle
constexpr win::UINT kIconFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;

bool ShowsPause(const ShellUi& ui) {
    return ui.state.showPauseMark != 0 && ui.state.paused != 0;
}

// trayIcons[index], or with the pause mark pausedIcons[index]; an index the gain control never
// sets shows the low-gain image rather than reading past the two. A paused image that could not
// be loaded leaves the plain one.
win::HICON TrayImage(const ShellUi& ui, std::int32_t index) {
    int i = index == 1 ? 1 : 0;
    if (ShowsPause(ui) && ui.pausedIcons[i] != nullptr) {
        return ui.pausedIcons[i];
    }
    return ui.trayIcons[i];
}

// The application title, or with the pause mark the paused tip (the title when setting.ini has
// none).
const win::WCHAR* TrayTip(const ShellUi& ui) {
    return ShowsPause(ui) && ui.pausedTip[0] != 0 ? ui.pausedTip : ui.appTitle;
}

// A fresh record for one change of the icon, all other fields zero.
win::NOTIFYICONDATAW Record(win::HWND window, win::UINT flags, win::UINT callbackMessage) {
    win::NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 0;
    data.uFlags = flags;
    data.uCallbackMessage = callbackMessage;
    return data;
}

// The text of a key of the "Daemon" section, copied into a field; empty without a text manager.
void CopyText(ShellUi& ui, const win::WCHAR* key, win::WCHAR* field, int size) {
    field[0] = 0;
    if (ui.textMgr != nullptr) {
        win::lstrcpynW(field, ui.textMgr->GetText(key), size);
    }
}

void UseDaemonSection(ShellUi& ui) {
    if (ui.textMgr != nullptr) {
        ui.textMgr->SetSection(u"Daemon");
    }
}

} // namespace

CTrayIcon::~CTrayIcon() {
    if (iconAdded == 1) {
        Delete();
    }
}

int CTrayIcon::Add(win::HWND window, win::HICON image, const win::WCHAR* tip) {
    if (iconAdded == 1) {
        win::SetLastError(win::ERROR_ALREADY_EXISTS);
        return 0;
    }
    iconData = Record(window, kIconFlags, WM_TRAY_NOTIFY);
    iconData.hIcon = image;
    if (tip != nullptr) {
        win::lstrcpynW(iconData.szTip, tip, kTipSize);
    }
    if (!win::Shell_NotifyIconW(win::NIM_ADD, &iconData)) {
        return 0;
    }
    iconAdded = 1;
    return 1;
}

int CTrayIcon::Delete() {
    if (iconAdded != 1) {
        win::SetLastError(win::ERROR_NOT_READY);
        return 0;
    }
    win::BOOL deleted = win::Shell_NotifyIconW(win::NIM_DELETE, &iconData);
    iconAdded = 0;
    return deleted ? 1 : 0;
}

int CTrayIcon::ChangeIcon(win::HICON image) {
    if (iconAdded != 1) {
        win::SetLastError(win::ERROR_NOT_READY);
        return 0;
    }
    iconData.hIcon = image;
    return win::Shell_NotifyIconW(win::NIM_MODIFY, &iconData) ? 1 : 0;
}

void ShellUi::ChangeTrayIcon(std::int32_t index) {
    ::ChangeTrayIcon(*this, index);
}

win::UINT BalloonMessage() {
    return win::RegisterWindowMessageW(kBalloonMessageName);
}

void AddTrayIcon(ShellUi& ui, win::HWND window) {
    if (ui.state.showTrayIcon == 0) {
        return;
    }
    DeleteTrayIcon(ui);
    // Without memory for the record there is no icon, as when the shell refuses it; a
    // re-created taskbar tries again.
    ui.trayIcon.reset(new (std::nothrow) CTrayIcon());
    if (!ui.trayIcon) {
        return;
    }
    for (int attempt = 1;; ++attempt) {
        if (ui.trayIcon->Add(window, TrayImage(ui, ui.state.trayIconIndex), TrayTip(ui))) {
            return;
        }
        if (win::GetLastError() != static_cast<win::DWORD>(win::ERROR_TIMEOUT)) {
            return;
        }
        win::Sleep(kAddTrayIconWaitMs);
        if (attempt == kAddTrayIconAttempts) {
            return;
        }
    }
}

void DeleteTrayIcon(ShellUi& ui) {
    if (ui.state.showTrayIcon == 0 || !ui.trayIcon) {
        return;
    }
    ui.trayIcon->Delete();
    ui.trayIcon.reset();
}

void ChangeTrayIcon(ShellUi& ui, std::int32_t index) {
    if (ui.state.showTrayIcon == 0 || !ui.trayIcon) {
        return;
    }
    ui.trayIcon->ChangeIcon(TrayImage(ui, index));
}

void ShowPauseState(ShellUi& ui) {
    if (ui.state.showTrayIcon == 0 || ui.state.showPauseMark == 0 || !ui.trayIcon ||
        ui.trayIcon->iconAdded != 1) {
        return;
    }
    win::NOTIFYICONDATAW& kept = ui.trayIcon->iconData;
    kept.hIcon = TrayImage(ui, ui.state.trayIconIndex);
    win::lstrcpynW(kept.szTip, TrayTip(ui), kTipSize);
    // The image and the tip only: a balloon that is up keeps its callback message.
    win::NOTIFYICONDATAW data = Record(kept.hWnd, win::NIF_ICON | win::NIF_TIP, 0);
    data.hIcon = kept.hIcon;
    win::lstrcpynW(data.szTip, kept.szTip, kTipSize);
    win::Shell_NotifyIconW(win::NIM_MODIFY, &data);
}

bool ShowPauseBalloon(ShellUi& ui, win::HWND window) {
    if (ui.state.showTrayIcon == 0) {
        return false;
    }
    win::NOTIFYICONDATAW data = Record(window, win::NIF_MESSAGE | win::NIF_INFO, BalloonMessage());
    data.dwInfoFlags = win::NIIF_INFO;
    UseDaemonSection(ui);
    CopyText(ui, ui.state.paused == 1 ? u"IDS_BALLOON_PAUSE" : u"IDS_BALLOON_UNPAUSE", data.szInfo,
             kInfoSize);
    CopyText(ui, u"IDS_APP_TITLE", data.szInfoTitle, kInfoTitleSize);
    data.uTimeout = kBalloonMs;
    // The shell shows no balloon without a text, so its end would never come to put the
    // callback message back: without a text the icon stays as it is.
    if (data.szInfo[0] == 0) {
        return false;
    }
    win::Shell_NotifyIconW(win::NIM_MODIFY, &data);
    return true;
}

void RestoreTrayIcon(ShellUi& ui, win::HWND window) {
    if (ui.state.showTrayIcon == 0) {
        return;
    }
    win::NOTIFYICONDATAW data = Record(window, kIconFlags, WM_TRAY_NOTIFY);
    data.hIcon = TrayImage(ui, ui.state.trayIconIndex);
    UseDaemonSection(ui);
    CopyText(ui, ShowsPause(ui) && ui.pausedTip[0] != 0 ? u"IDS_TIP_PAUSED" : u"IDS_APP_TITLE",
             data.szTip, kTipSize);
    win::Shell_NotifyIconW(win::NIM_MODIFY, &data);
}

win::LRESULT OnTrayNotify(ShellUi&, win::HWND window, win::LPARAM mouseMessage) {
    if (mouseMessage == win::WM_RBUTTONUP) {
        win::SetForegroundWindow(window);
        win::PostMessageW(window, WM_TRAY_MENU, 0, 0);
    }
    return 0;
}
