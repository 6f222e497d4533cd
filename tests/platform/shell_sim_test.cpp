// The simulated shell, menus, images and session: what the tray, start-up and main window tests
// build on beyond the contract tests (the shell's answers to the user, injected faults, the
// menu's scripted choices).
#include "harness.h"

#include "platform/errors.h"
#include "platform/menus.h"
#include "platform/resources.h"
#include "platform/session.h"
#include "platform/shell.h"
#include "platform/sim/machine.h"
#include "platform/windows.h"

#include <utility>
#include <vector>

namespace {

// Both vectors are at namespace scope because a window procedure is a plain function and can't
// reach the fixture. They outlive each test, so SetUp empties them.
std::vector<std::pair<win::UINT, win::LPARAM>> received;
std::vector<win::WPARAM> commands;

win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // WM_WTSSESSION_CHANGE lies below WM_APP and so needs its own test. Of a notification only
    // lParam is kept: it carries the mouse or balloon event that the tests compare.
    if (message >= win::WM_APP || message == win::WM_WTSSESSION_CHANGE) {
        received.emplace_back(message, lParam);
    }
    if (message == win::WM_COMMAND) {
        commands.push_back(wParam);
    }
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

class SimShell : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        received.clear();
        commands.clear();
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"SimShellTest";
        win::RegisterClassExW(&wc);
        window = win::CreateWindowExW(0, u"SimShellTest", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
    }
    sim::Machine& M() { return sim::Machine::Current(); }
    // Each call starts from a zeroed structure, so the icon's id stays 0, the id that the
    // EndBalloon calls name. A null info leaves the text empty, just as u"" does. The result and
    // last error are those of Shell_NotifyIconW.
    win::BOOL Notify(win::DWORD message, win::UINT flags, win::UINT callback,
                     const char16_t* info = nullptr) {
        win::NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window;
        data.uFlags = flags;
        data.uCallbackMessage = callback;
        for (int i = 0; info != nullptr && info[i] != 0; ++i) {
            data.szInfo[i] = info[i];
        }
        return win::Shell_NotifyIconW(message, &data);
    }

    win::HWND window = nullptr;
};

constexpr win::UINT A = win::WM_APP + 1;
constexpr win::UINT B = win::WM_APP + 2;

TEST_F(SimShell, ShellTellsTheCallbackMessageInForceAndRefusesOnRequest) {
    // The count of 2 covers the next two adds only: both fail with ERROR_TIMEOUT and the third
    // succeeds. Refused calls are logged as well, which is why the log holds three entries and
    // calls[2] is the one that worked.
    M().notificationArea.Refuse(win::NIM_ADD, win::ERROR_TIMEOUT, 2);
    EXPECT_FALSE(Notify(win::NIM_ADD, win::NIF_MESSAGE, A));
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_TIMEOUT));
    EXPECT_FALSE(Notify(win::NIM_ADD, win::NIF_MESSAGE, A));
    ASSERT_TRUE(Notify(win::NIM_ADD, win::NIF_MESSAGE, A));
    const auto& calls = M().notificationArea.calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].error, static_cast<win::DWORD>(win::ERROR_TIMEOUT));
    EXPECT_EQ(calls[2].result, 1);

    Notify(win::NIM_MODIFY, win::NIF_INFO, 0, u"Paused");
    // The callback message changes while the first balloon is up. Its show was reported through A,
    // its click must come through B, so the message is looked up at each event and not remembered
    // from when the balloon appeared.
    Notify(win::NIM_MODIFY, win::NIF_MESSAGE, B);
    EXPECT_TRUE(M().notificationArea.EndBalloon(window, 0, win::NIN_BALLOONUSERCLICK));
    EXPECT_FALSE(M().notificationArea.EndBalloon(window, 0, win::NIN_BALLOONTIMEOUT)); // gone
    Notify(win::NIM_MODIFY, win::NIF_INFO, 0, u"Again");
    Notify(win::NIM_MODIFY, win::NIF_INFO, 0, u""); // an empty text takes it down
    Notify(win::NIM_MODIFY, win::NIF_INFO, 0, u"Once more");
    M().notificationArea.RightClick(window);
    Notify(win::NIM_DELETE, 0, 0); // with the balloon still up
    // The notices reach Proc through the message queue, so the list is compared only after the
    // queue has been emptied.
    M().windows.DispatchPending();
    using E = std::pair<win::UINT, win::LPARAM>;
    // After the click on "Paused", "Again" gives a show and the empty text its hide. "Once more"
    // gives a show, the right click its two button messages, and the delete a last hide, still
    // through B although the icon is going.
    EXPECT_EQ(received, (std::vector<E>{{A, win::NIN_BALLOONSHOW},
                                        {B, win::NIN_BALLOONUSERCLICK},
                                        {B, win::NIN_BALLOONSHOW},
                                        {B, win::NIN_BALLOONHIDE},
                                        {B, win::NIN_BALLOONSHOW},
                                        {B, win::WM_RBUTTONDOWN},
                                        {B, win::WM_RBUTTONUP},
                                        {B, win::NIN_BALLOONHIDE}}));
    // Paused, Again and Once more count; the empty text shows nothing and isn't counted.
    EXPECT_EQ(M().notificationArea.balloonsShown.size(), 3u);
    EXPECT_FALSE(M().notificationArea.RightClick(window)); // no icon any more
}

TEST_F(SimShell, MenuTakesOnlyWhatCanBeClickedAndOpensOneAtATime) {
    win::HMENU menu = win::CreatePopupMenu();
    win::AppendMenuW(menu, win::MF_STRING, 100, u"Pause");
    win::AppendMenuW(menu, win::MF_GRAYED, 200, u"Grey");
    win::AppendMenuW(menu, win::MF_SEPARATOR, 0, nullptr);
    // Scripted choices are used up in order, one for each menu opened: 200 for the first, 999 for
    // the second, and the two choices of 100 for the third and fourth.
    M().menus.Choose(200); // greyed: cannot be clicked
    M().menus.Choose(999); // not there
    // Starts at 1 so that the 0 expected below also proves that the callback ran.
    win::BOOL nested = 1;
    win::DWORD nestedError = 0;
    // The callback runs while the third menu is open, so its own call meets an active menu. The
    // error is read at once, before a later call can replace it.
    M().menus.Choose(100, [&] {
        nested = win::TrackPopupMenuEx(menu, 0, 0, 0, window, nullptr);
        nestedError = win::GetLastError();
    });
    M().menus.Choose(100);
    // Without TPM_RETURNCMD the result tells that the menu was shown, not that something was
    // chosen, so the first two succeed although their choices can't be clicked.
    EXPECT_TRUE(win::TrackPopupMenuEx(menu, 0, 0, 0, window, nullptr));
    EXPECT_TRUE(win::TrackPopupMenuEx(menu, 0, 0, 0, window, nullptr));
    EXPECT_TRUE(win::TrackPopupMenuEx(menu, 0, 0, 0, window, nullptr));
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(nestedError, 1446u); // ERROR_POPUP_ALREADY_ACTIVE
    // With TPM_RETURNCMD the choice is the result and nothing is posted. (This menu's loop
    // dispatches the command the one before posted.)
    EXPECT_EQ(win::TrackPopupMenuEx(menu, win::TPM_RETURNCMD, 0, 0, window, nullptr), 100);
    M().windows.DispatchPending();
    // Only the third menu posts 100. The fourth returns it instead, so a second entry here would
    // mean that TPM_RETURNCMD had posted too.
    EXPECT_EQ(commands, std::vector<win::WPARAM>{100});
    const auto& tracked = M().menus.tracked;
    // The refused nested call leaves no record: four menus opened, four entries.
    ASSERT_EQ(tracked.size(), 4u);
    EXPECT_EQ(tracked[0].chosen, 0u);
    EXPECT_EQ(tracked[1].chosen, 0u);
    EXPECT_EQ(tracked[2].chosen, 100u);
    ASSERT_EQ(tracked[0].items.size(), 3u);
    EXPECT_EQ(tracked[0].items[2].flags, win::MF_SEPARATOR);
    EXPECT_EQ(M().menus.LiveMenus(), 1u);
    win::DestroyMenu(menu);
    EXPECT_EQ(M().menus.LiveMenus(), 0u);
}

TEST_F(SimShell, IconImagesAreChosenBySizeAndLoadsCanFail) {
    win::HINSTANCE self = win::GetModuleHandleW(nullptr);
    // Gives the size of the image that was picked, not the size asked for, or -1 where the load
    // gave no known image. The handles are not destroyed, so the four calls below leave four live
    // images.
    auto size = [&](int cx, win::UINT flags) {
        win::HANDLE image =
            win::LoadImageW(self, win::MAKEINTRESOURCEW(107), win::IMAGE_ICON, cx, cx, flags);
        const sim::Image* info = M().resources.Get(image);
        return info == nullptr ? -1 : info->size;
    };
    EXPECT_EQ(size(48, 0), 48);
    EXPECT_EQ(size(30, 0), 32);
    EXPECT_EQ(size(0, 0), 16);                   // the first image
    EXPECT_EQ(size(0, win::LR_DEFAULTSIZE), 32); // the system's icon size
    EXPECT_EQ(M().resources.LiveImages(), 4u);

    // The failure is set for one resource id. The load still enters the log, so a test can see
    // what was asked for even when nothing came back.
    M().resources.failingLoads[108] = win::ERROR_NOT_ENOUGH_MEMORY;
    EXPECT_EQ(win::LoadImageW(self, win::MAKEINTRESOURCEW(108), win::IMAGE_ICON, 16, 16, 0),
              nullptr);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(M().resources.loads.back().id, 108);
}

TEST_F(SimShell, SessionChangesReachRegisteredWindowsOnly) {
    EXPECT_TRUE(win::WTSRegisterSessionNotification(window, win::NOTIFY_FOR_THIS_SESSION));
    M().session.Change(win::WTS_CONSOLE_DISCONNECT);
    win::WTSUnRegisterSessionNotification(window);
    M().session.Change(win::WTS_CONSOLE_CONNECT);
    // Dispatching waits until after both changes, so a message wrongly sent for the second, after
    // the window was unregistered, would be counted too.
    M().windows.DispatchPending();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, win::WM_WTSSESSION_CHANGE);
    EXPECT_TRUE(M().session.registrations.empty());
    EXPECT_FALSE(win::WTSRegisterSessionNotification(nullptr, 0));
}

} // namespace
