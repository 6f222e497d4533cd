// A hidden main window on a fresh simulated machine whose procedure hands the tray messages to
// the tray code, as the main window's procedure does: the taskbar message re-adds the icon, the
// balloon message's ends restore it, WM_TRAY_NOTIFY and WM_TRAY_MENU go to their handlers, and
// commands and ticks are collected.
#pragma once

#include "harness.h"
#include "test_files.h"

#include "platform/resources.h"
#include "platform/sim/machine.h"
#include "platform/strings.h"
#include "platform/windows.h"
#include "shell/ShellUi.h"
#include "shell/TrayIcon.h"
#include "shell/TrayMenu.h"
#include "shell/resource.h"
#include "support/CTextMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace traytest {

// Gives tray tests a real window procedure and a filled ShellUi without starting the whole
// program. SetUp prepares the texts, icons and message numbers before it creates the window, since
// creation already sends messages to Proc. From then on a test acts on the simulated notification
// area, Dispatch delivers what is queued, and Proc calls the tray code or records the result in
// commands and ticks. Proc is static and reaches the running test through current_, so one fixture
// is active at a time.
inline constexpr const char16_t* kTitle = u"Orientix Utility";
// The same wording as the line SetUp writes to setting.ini; change both together.
inline constexpr const char16_t* kPausedText = u"Screen rotation is paused.";
inline constexpr const char16_t* kResumedText = u"Screen rotation is resumed.";

class TrayTest : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Has to be set before CreateWindowExW, whose creation messages make Proc dereference it.
        current_ = this;
        files_ = std::make_unique<harness::TestFiles>(harness::TestFiles::InTempFolder());
        WriteTexts("IDS_BALLOON_PAUSE=Screen rotation is paused.\r\n"
                   "IDS_BALLOON_UNPAUSE=Screen rotation is resumed.\r\n");
        texts_ = std::make_unique<CTextMgr>(files_->Path(u"setting.ini").c_str(), u"Daemon");
        // ui borrows the manager; texts_ owns it and must outlive its use through ui.
        ui.textMgr = texts_.get();

        // What the start-up loads.
        win::HINSTANCE self = win::GetModuleHandleW(nullptr);
        // Index 0 holds the low-gain icon and index 1 the high-gain one.
        for (int i = 0; i < 2; ++i) {
            ui.trayIcons[i] = static_cast<win::HICON>(win::LoadImageW(
                self, win::MAKEINTRESOURCEW(i == 0 ? IDI_TRAY_LOW_GAIN : IDI_TRAY_HIGH_GAIN),
                win::IMAGE_ICON, 16, 16, win::LR_DEFAULTCOLOR));
        }
        // lstrcpynW counts the terminating null in the size, so a text is cut at kUiTextSize - 1
        // characters.
        win::lstrcpynW(ui.appTitle, kTitle, kUiTextSize);
        MenuTexts& m = ui.menuTexts;
        win::lstrcpynW(m.pause, u"&Pause Rotation", kUiTextSize);
        win::lstrcpynW(m.resume, u"&Resume Rotation", kUiTextSize);
        win::lstrcpynW(m.autoPause, u"&Auto Pause", kUiTextSize);
        win::lstrcpynW(m.balloonPause, u"Show &Balloon on Pause", kUiTextSize);
        win::lstrcpynW(m.calibration, u"&Calibrate Sensor...", kUiTextSize);
        win::lstrcpynW(m.help, u"&Help", kUiTextSize);
        win::lstrcpynW(m.exit, u"E&xit", kUiTextSize);

        balloonMessage = BalloonMessage();
        // Registered before the window exists: while this field is still 0, Proc would take
        // WM_NULL for the taskbar message.
        taskbarCreated = win::RegisterWindowMessageW(u"TaskbarCreated");
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &TrayTest::Proc;
        wc.lpszClassName = u"TrayTestWindow";
        win::RegisterClassExW(&wc);
        // Created without WS_VISIBLE and with no size, so it stays hidden and just receives
        // messages.
        window = win::CreateWindowExW(0, u"TrayTestWindow", u"", win::WS_POPUP | win::WS_DISABLED,
                                      0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The icon goes first, while the window, the texts and the machine are still there.
        ui.trayIcon.reset();
        texts_.reset();
        files_.reset();
        current_ = nullptr;
        PlatformTest::TearDown();
    }

    // The [Daemon] section of setting.ini: the title and the given lines.
    void WriteTexts(const std::string& lines) {
        // The section name has to match the one given to CTextMgr. The lines follow the title
        // directly, so they must be key=value entries with their own line ends.
        files_->Write(u"setting.ini", "[Daemon]\r\nIDS_APP_TITLE=Orientix Utility\r\n" + lines);
    }

    sim::Machine& M() { return sim::Machine::Current(); }
    sim::NotificationArea& Shell() { return M().notificationArea; }
    const sim::NotifyIcon* Icon() { return Shell().Find(window, 0); }
    void Dispatch() { M().windows.DispatchPending(); }

    // The user's right click on the icon, and what the window makes of it.
    void RightClick() {
        // Clicking alone does not run the handlers; the dispatch that follows does, including the
        // menu's whole life from opening to closing.
        Shell().RightClick(window);
        Dispatch();
    }

    // Declared before ui, which is built from it. Tests change it later and the menu follows.
    AppState state;
    ShellUi ui{state};
    win::HWND window = nullptr;
    win::UINT balloonMessage = 0;
    win::UINT taskbarCreated = 0;
    std::vector<win::WPARAM> commands; // WM_COMMAND's wParam, in order
    // Counts WM_TIMER whatever the timer's id.
    int ticks = 0;

private:
    static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam) {
        TrayTest& t = *current_;
        // Registered message numbers are known only at run time, so they are compared here and
        // cannot be case labels below.
        if (message == t.taskbarCreated) {
            AddTrayIcon(t.ui, hwnd);
            return win::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        if (message == t.balloonMessage) {
            // The event is in the low word: an lParam of 0x00010405 gives 0x0405,
            // NIN_BALLOONUSERCLICK, whatever the high word holds.
            win::LPARAM event = lParam & 0xFFFF;
            // Other events, such as the balloon being shown, leave the icon as it is.
            if (event == win::NIN_BALLOONHIDE || event == win::NIN_BALLOONTIMEOUT ||
                event == win::NIN_BALLOONUSERCLICK) {
                RestoreTrayIcon(t.ui, hwnd);
            }
            return 0;
        }
        switch (message) {
        case WM_TRAY_NOTIFY:
            return OnTrayNotify(t.ui, hwnd, lParam);
        case WM_TRAY_MENU:
            return ShowTrayMenu(t.ui, hwnd);
        case win::WM_COMMAND:
            // Records the choice without acting on it, so a test sees which commands arrived and
            // how many.
            t.commands.push_back(wParam);
            return 0;
        case win::WM_TIMER:
            ++t.ticks;
            return 0;
        default:
            return win::DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }

    static inline TrayTest* current_ = nullptr;
    std::unique_ptr<harness::TestFiles> files_;
    std::unique_ptr<CTextMgr> texts_;
};

} // namespace traytest
