// The procedure of the resident copy's hidden main window: all work of the running program
// happens here, on its one thread. It starts and stops the observing timer, hands each tick to
// the rotation engine, carries out the commands of the tray menu and of other starts, persists
// the user's choices at once, and follows session, power and taskbar events.
#pragma once

#include "platform/types.h"

#include <cstddef>

struct Application;

inline constexpr win::UINT_PTR kObservingTimerId = 0;
// While the observing timer or the session notifications are refused: a second timer that tries
// again this often (a resume and a re-created taskbar try as well).
inline constexpr win::UINT_PTR kStartRetryTimerId = 1;
inline constexpr win::UINT kStartRetryMs = 5000;
// Puts the icon's normal callback back when a balloon's end never comes.
inline constexpr win::UINT_PTR kBalloonEndTimerId = 2;
inline constexpr int kDefaultObserveIntervalMs = 500;
inline constexpr const win::WCHAR* kHelpLauncher = u"DocLauncher.exe";
inline constexpr const win::WCHAR* kHelpDocument = u"Readme.html";
// The help command line, with its zero.
inline constexpr int kHelpCommandLineSize = 261;

// The window class's procedure. Messages go to the application bound with BindMainWindow;
// while none is bound, to DefWindowProcW.
win::LRESULT MainWndProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam);
// The start-up binds its application before it creates the window and unbinds it at the end.
void BindMainWindow(Application* app);

// The message loop also waits on these handles, the watchers' change events (at most `room`;
// none unless a stopped timer depends on them); it hands each one signalled to
// OnWaitHandleSignalled.
inline constexpr std::size_t kMaxWaitHandles = 8;
std::size_t CollectWaitHandles(const Application& app, win::HANDLE* handles, std::size_t room);
void OnWaitHandleSignalled(Application& app, win::HANDLE handle);

// The period of the observing timer from the "ObserveInterval" setting: a missing, empty, zero
// or negative value gives 500 ms.
int ObserveIntervalFromSetting(int setting);

// The calibration dialog sequence; a second request while its boxes are open is dropped.
void RunCalibration(Application& app);
// Starts the launcher in the program's folder with the document as its argument. 0 when it
// was started, -1 when it could not be, or its command line would not fit.
int LaunchHelp(const win::WCHAR* launcherFileName, const win::WCHAR* documentName);
