// The pop-up menu of the tray icon, built afresh from AppState each time it opens.
#pragma once

#include "platform/types.h"

class ShellUi;

// Menu command identifiers: the chosen item arrives at the main window as WM_COMMAND with the
// identifier as wParam.
inline constexpr win::UINT IDM_PAUSE = 100;
inline constexpr win::UINT IDM_AUTOPAUSE = 200;
inline constexpr win::UINT IDM_CALIBRATION = 300;
inline constexpr win::UINT IDM_HELP = 400;
inline constexpr win::UINT IDM_EXIT = 500;
inline constexpr win::UINT IDM_BALLOON_PAUSE = 600;

// WM_TRAY_MENU: opens the menu at the cursor and tracks it until the user chooses or dismisses.
win::LRESULT ShowTrayMenu(ShellUi& ui, win::HWND window);
