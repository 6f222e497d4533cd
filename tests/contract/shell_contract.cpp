// What the tray icon, its menu and the start-up rely on of the shell, menus, foreground, images
// and session, on the sim and under Wine alike. A tracked menu is never opened here: under Wine
// it would wait for a user.
#include "harness.h"

#include "platform/errors.h"
#include "platform/input.h"
#include "platform/menus.h"
#include "platform/resources.h"
#include "platform/session.h"
#include "platform/shell.h"
#include "platform/windows.h"

namespace {

static_assert(sizeof(win::NOTIFYICONDATAW) == 976, "the full record, as the tray code sends it");

constexpr win::DWORD E_FAIL = 0x80004005;
constexpr win::DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr win::DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr win::UINT kCallback = 0x8064;

win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

class ShellContract : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"OrientixShellContract";
        win::RegisterClassExW(&wc); // registered already by an earlier test under Wine: fine
        window =
            win::CreateWindowExW(0, u"OrientixShellContract", u"", win::WS_POPUP | win::WS_DISABLED,
                                 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        win::DestroyWindow(window);
        PlatformTest::TearDown();
    }

    win::NOTIFYICONDATAW Icon() const {
        win::NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window;
        data.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
        data.uCallbackMessage = kCallback;
        data.hIcon = win::LoadIconW(nullptr, win::IDI_APPLICATION);
        data.szTip[0] = u'O';
        return data;
    }

    win::HWND window = nullptr;
};

TEST_F(ShellContract, NotifyIconIsAddedChangedAndDeletedOnAHiddenWindow) {
    win::NOTIFYICONDATAW icon = Icon();
    ASSERT_TRUE(win::Shell_NotifyIconW(win::NIM_ADD, &icon));
    // The shell's own refusals (an icon that is there already, or not there) never read as the
    // time-out that makes the tray code try again.
    EXPECT_FALSE(win::Shell_NotifyIconW(win::NIM_ADD, &icon));
    EXPECT_EQ(win::GetLastError(), E_FAIL);

    icon.szTip[1] = u'X';
    EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_MODIFY, &icon));

    win::NOTIFYICONDATAW balloon{};
    balloon.cbSize = sizeof(balloon);
    balloon.hWnd = window;
    balloon.uFlags = win::NIF_MESSAGE | win::NIF_INFO;
    balloon.uCallbackMessage = win::RegisterWindowMessageW(u"OrientixContractBalloon");
    balloon.dwInfoFlags = win::NIIF_INFO;
    balloon.uTimeout = 5000;
    balloon.szInfo[0] = u'P';
    balloon.szInfoTitle[0] = u'O';
    EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_MODIFY, &balloon));

    EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_DELETE, &icon));
    EXPECT_FALSE(win::Shell_NotifyIconW(win::NIM_DELETE, &icon));
    EXPECT_EQ(win::GetLastError(), E_FAIL);
    EXPECT_FALSE(win::Shell_NotifyIconW(win::NIM_MODIFY, &icon));
    EXPECT_EQ(win::GetLastError(), E_FAIL);
}

TEST_F(ShellContract, IconsAreToldApartByTheirId) {
    win::NOTIFYICONDATAW first = Icon();
    win::NOTIFYICONDATAW second = Icon();
    second.uID = 5;
    ASSERT_TRUE(win::Shell_NotifyIconW(win::NIM_ADD, &first));
    EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_ADD, &second));
    EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_DELETE, &second));
    EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_MODIFY, &first));
    EXPECT_TRUE(win::Shell_NotifyIconW(win::NIM_DELETE, &first));
}

TEST_F(ShellContract, PopupMenuIsBuiltAndDestroyed) {
    win::HMENU menu = win::CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(win::AppendMenuW(menu, win::MF_STRING, 100, u"Pause"));
    EXPECT_TRUE(win::AppendMenuW(menu, win::MF_CHECKED, 200, u"Auto-pause"));
    EXPECT_TRUE(win::AppendMenuW(menu, win::MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(win::DestroyMenu(menu));
    EXPECT_FALSE(win::DestroyMenu(menu));
    EXPECT_FALSE(win::AppendMenuW(menu, win::MF_STRING, 100, u"Pause"));
    // A menu that is gone is refused before anything opens.
    EXPECT_FALSE(win::TrackPopupMenuEx(menu, 0, 0, 0, window, nullptr));
    EXPECT_EQ(win::GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST_F(ShellContract, TaskbarIsAnotherProcessAndAnnouncesItselfByARegisteredMessage) {
    win::UINT created = win::RegisterWindowMessageW(u"TaskbarCreated");
    EXPECT_GE(created, 0xC000u);
    EXPECT_EQ(win::RegisterWindowMessageW(u"TaskbarCreated"), created);
    win::HWND taskbar = win::FindWindowW(u"Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, nullptr);
    win::DWORD pid = 0;
    EXPECT_NE(win::GetWindowThreadProcessId(taskbar, &pid), 0u);
    EXPECT_NE(pid, win::GetCurrentProcessId());
}

TEST_F(ShellContract, CursorAndForegroundLockTimeOutAreReadAndTheTimeOutSetForTheSession) {
    win::POINT cursor{-1, -1};
    EXPECT_TRUE(win::GetCursorPos(&cursor));
    EXPECT_FALSE(win::GetCursorPos(nullptr));

    win::DWORD original = 12345;
    ASSERT_TRUE(win::SystemParametersInfoW(win::SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &original, 0));
    EXPECT_NE(original, 12345u);
    // The value travels in the pointer argument itself; 0 for winIni leaves the profile alone.
    EXPECT_TRUE(win::SystemParametersInfoW(win::SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                           reinterpret_cast<void*>(win::ULONG_PTR{4321}), 0));
    win::DWORD now = 0;
    EXPECT_TRUE(win::SystemParametersInfoW(win::SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &now, 0));
    EXPECT_EQ(now, 4321u);
    EXPECT_TRUE(win::SystemParametersInfoW(
        win::SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
        reinterpret_cast<void*>(static_cast<win::ULONG_PTR>(original)), 0));
    EXPECT_TRUE(win::SystemParametersInfoW(win::SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &now, 0));
    EXPECT_EQ(now, original);
}

TEST_F(ShellContract, ForegroundIsSetAndThreadInputAttachedAndDetached) {
    // A process that may take the foreground (the test process under Wine, the sim's default)
    // brings even a hidden window forward.
    EXPECT_TRUE(win::SetForegroundWindow(window));
    EXPECT_EQ(win::GetForegroundWindow(), window);
    EXPECT_FALSE(win::SetForegroundWindow(nullptr));
    EXPECT_EQ(win::GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    const win::DWORD self = win::GetCurrentThreadId();
    EXPECT_FALSE(win::AttachThreadInput(self, self, 1));
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED));
    win::DWORD other =
        win::GetWindowThreadProcessId(win::FindWindowW(u"Shell_TrayWnd", nullptr), nullptr);
    ASSERT_NE(other, 0u);
    EXPECT_TRUE(win::AttachThreadInput(self, other, 1));
    EXPECT_TRUE(win::AttachThreadInput(self, other, 0));
    EXPECT_FALSE(win::AttachThreadInput(self, other, 0)); // not attached any more
}

TEST_F(ShellContract, ExecutableIconsLoadAtTheirSizesAndMissingOnesFail) {
    win::HINSTANCE self = win::GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    auto load = [&](win::WORD id, int size, win::UINT flags = win::LR_DEFAULTCOLOR) {
        return win::LoadImageW(self, win::MAKEINTRESOURCEW(id), win::IMAGE_ICON, size, size, flags);
    };
    win::HANDLE low = load(108, 16);
    win::HANDLE high = load(129, 16);
    EXPECT_NE(low, nullptr);
    EXPECT_NE(high, nullptr);
    EXPECT_NE(low, high);
    EXPECT_NE(load(107, 48), nullptr);
    // The images of every small-icon size, and the paused pair.
    for (int size : {20, 24, 32}) {
        EXPECT_NE(load(108, size), nullptr) << size;
    }
    EXPECT_NE(load(130, 16), nullptr);
    EXPECT_NE(load(131, 24), nullptr);
    // At 96 dpi, as the test machine runs, the shell's small icons are 16 pixels.
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSMICON), 16);
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSMICON), 16);
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CXICON), 32);

    EXPECT_EQ(load(999, 16), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_TYPE_NOT_FOUND); // as Wine answers
    EXPECT_EQ(win::LoadImageW(nullptr, win::MAKEINTRESOURCEW(108), win::IMAGE_ICON, 16, 16, 0),
              nullptr);

    // Shared loads give one handle; every unshared load a new image of its own.
    EXPECT_EQ(load(108, 16, win::LR_SHARED), load(108, 16, win::LR_SHARED));
    win::HICON program = win::LoadIconW(self, win::MAKEINTRESOURCEW(107));
    EXPECT_NE(program, nullptr);
    EXPECT_EQ(win::LoadIconW(self, win::MAKEINTRESOURCEW(107)), program);
    EXPECT_TRUE(win::DestroyIcon(static_cast<win::HICON>(low)));
    EXPECT_FALSE(win::DestroyIcon(static_cast<win::HICON>(low)));
    win::DestroyIcon(static_cast<win::HICON>(high));

    EXPECT_NE(win::LoadCursorW(nullptr, win::IDC_ARROW), nullptr);
    EXPECT_NE(win::GetStockObject(win::NULL_BRUSH), nullptr);
}

TEST_F(ShellContract, SessionNotificationsAndShutdownLevel) {
    EXPECT_TRUE(win::WTSRegisterSessionNotification(window, win::NOTIFY_FOR_THIS_SESSION));
    // Not examined: Wine's stub answers FALSE here where Windows answers TRUE.
    win::WTSUnRegisterSessionNotification(window);

    win::DWORD level = 0;
    win::DWORD flags = 1;
    ASSERT_TRUE(win::GetProcessShutdownParameters(&level, &flags));
    EXPECT_EQ(level, 0x280u); // every process starts here
    EXPECT_TRUE(win::SetProcessShutdownParameters(0x100, 0));
    ASSERT_TRUE(win::GetProcessShutdownParameters(&level, &flags));
    EXPECT_EQ(level, 0x100u);
    EXPECT_EQ(flags, 0u);
    win::SetProcessShutdownParameters(0x280, 0); // the next test starts where Windows starts

    win::InitCommonControls();
    EXPECT_TRUE(win::ImmDisableIME(0));
}

// The display's power setting is asked for by the window; the registration is undone by its
// handle. (What arrives is the sim's alone to script: Wine reports no power setting changes.)
TEST_F(ShellContract, PowerSettingNotificationsAreRegisteredAndUnregisteredByHandle) {
    win::HPOWERNOTIFY handle = win::RegisterPowerSettingNotification(
        window, &win::GUID_MONITOR_POWER_ON, win::DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(win::UnregisterPowerSettingNotification(handle));
}

} // namespace
