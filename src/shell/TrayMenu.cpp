/*
 * Builds the tray icon's pop-up menu from the state and texts in ui, tracks it, and destroys it
 * before returning. Check marks and grayed items are fixed at the moment of opening, so a change
 * made while the menu is up shows at the next opening.
 */
#include "shell/TrayMenu.h"

#include "platform/input.h"
#include "platform/menus.h"
#include "platform/windows.h"
#include "shell/Foreground.h"
#include "shell/ShellUi.h"

namespace {

// A flag other than 1 gives MF_STRING, which is zero and adds nothing to the flags it is combined
// with.
win::UINT Checked(std::int32_t flag) {
    return flag == 1 ? win::MF_CHECKED : win::MF_STRING;
}

// A grayed item stays visible but cannot be chosen, so it sends no command.
win::UINT Fixed(bool fixed) {
    return fixed ? win::MF_GRAYED : 0;
}

} // namespace

win::LRESULT ShowTrayMenu(ShellUi& ui, win::HWND window) {
    // Without an icon there is nothing to open a menu from.
    if (ui.state.showTrayIcon == 0) {
        return 0;
    }
    win::POINT cursor{0, 0};
    win::GetCursorPos(&cursor);
    // The menu only closes on a click elsewhere when its owner is the foreground window.
    win::SetForegroundWindow(win::FindWindowW(u"Shell_TrayWnd", nullptr));
    ForceForegroundWindow(window);

    // TrackPopupMenuEx dispatches messages while it waits, so a second request can get here before
    // the first has cleared the handle.
    if (ui.trayMenu != nullptr) {
        win::DestroyMenu(ui.trayMenu);
    }
    ui.trayMenu = win::CreatePopupMenu();
    if (ui.trayMenu == nullptr) {
        return 0;
    }
    const AppState& state = ui.state;
    const MenuTexts& texts = ui.menuTexts;
    win::HMENU menu = ui.trayMenu;
    win::AppendMenuW(menu, win::MF_STRING | Fixed(ui.pauseFixed), IDM_PAUSE,
                     state.paused == 1 ? texts.resume : texts.pause);
    win::AppendMenuW(menu, Checked(state.autoPauseEnabled) | Fixed(ui.autoPauseFixed),
                     IDM_AUTOPAUSE, texts.autoPause);
    win::AppendMenuW(menu, win::MF_SEPARATOR, 0, nullptr);
    // The item brings its own separator, so leaving it out never puts two separators together.
    if (state.balloonPauseAvailable == 1) {
        win::AppendMenuW(menu, Checked(state.balloonOnPause) | Fixed(ui.balloonPauseFixed),
                         IDM_BALLOON_PAUSE, texts.balloonPause);
        win::AppendMenuW(menu, win::MF_SEPARATOR, 0, nullptr);
    }
    win::AppendMenuW(menu, win::MF_STRING, IDM_CALIBRATION, texts.calibration);
    win::AppendMenuW(menu, win::MF_SEPARATOR, 0, nullptr);
    win::AppendMenuW(menu, win::MF_STRING, IDM_HELP, texts.help);
    win::AppendMenuW(menu, win::MF_STRING, IDM_EXIT, texts.exit);

    // Left-aligned at the cursor, left-button tracking; the choice arrives as WM_COMMAND.
    win::TrackPopupMenuEx(menu, 0, cursor.x, cursor.y, window, nullptr);

    win::DestroyMenu(ui.trayMenu);
    ui.trayMenu = nullptr;
    return 0;
}
