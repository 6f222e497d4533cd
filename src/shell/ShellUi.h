// The user-interface state of the resident copy: what the start-up loads (the tray images,
// the application title and the menu texts, the text manager) and what the tray icon, its
// balloon and its menu keep (the icon's record, the menu while it is tracked).
//
// The start-up owns the one instance for the whole run and hands it by reference to the main
// window's procedure and, as the TrayIconSwitch, to the antenna gain control. Tests build a
// fresh one on a fresh simulated machine.
#pragma once

#include "engine/AppState.h"
#include "engine/TrayIconSwitch.h"
#include "platform/types.h"
#include "shell/TrayIcon.h"

#include <memory>

class CTextMgr;

inline constexpr int kUiTextSize = 512; // the title and each menu text, with the zero

struct MenuTexts {
    win::WCHAR pause[kUiTextSize] = {};        // "IDS_MENU_PAUSE"
    win::WCHAR resume[kUiTextSize] = {};       // "IDS_MENU_RESUME"
    win::WCHAR autoPause[kUiTextSize] = {};    // "IDS_MENU_AUTOPAUSE"
    win::WCHAR balloonPause[kUiTextSize] = {}; // "IDS_MENU_BALLOON_PAUSE"
    win::WCHAR calibration[kUiTextSize] = {};  // "IDS_MENU_CALIBRATION"
    win::WCHAR help[kUiTextSize] = {};         // "IDS_MENU_HELP"
    win::WCHAR exit[kUiTextSize] = {};         // "IDS_MENU_EXIT"
};

class ShellUi : public TrayIconSwitch {
public:
    explicit ShellUi(AppState& appState) : state(appState) {}
    ShellUi(const ShellUi&) = delete;
    ShellUi& operator=(const ShellUi&) = delete;

    // ChangeTrayIcon on this state.
    void ChangeTrayIcon(std::int32_t index) override;

    AppState& state;
    // The start-up's text manager on the "Daemon" section; null before it is made and after it
    // is destroyed (the texts then read as empty).
    CTextMgr* textMgr = nullptr;
    // Index 0 from icon 108 (low gain), 1 from icon 129 (high gain).
    win::HICON trayIcons[2] = {};
    // With ShowPauseMark only: the same with the pause mark, from icons 130 and 131, and the
    // tip while paused.
    win::HICON pausedIcons[2] = {};
    win::WCHAR pausedTip[kUiTextSize] = {}; // "IDS_TIP_PAUSED"
    win::WCHAR appTitle[kUiTextSize] = {};  // "IDS_APP_TITLE"
    MenuTexts menuTexts;

    // The icon's record while one exists; destroying it removes an icon still shown.
    std::unique_ptr<CTrayIcon> trayIcon;
    // The choices a policy fixes: their menu items are greyed.
    bool pauseFixed = false;
    bool autoPauseFixed = false;
    bool balloonPauseFixed = false;
    // The pop-up menu while it is tracked.
    win::HMENU trayMenu = nullptr;
};
