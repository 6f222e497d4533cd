// The tray icon on the simulated shell: adding with its retries, changing, deleting, the pause
// balloon and the way back to the normal icon.
#include "tray_fixture.h"

#include "platform/errors.h"

namespace {

using traytest::kTitle;
using traytest::TrayTest;

// Reduces recorded shell calls to their message codes in call order, so a test can compare a whole
// sequence with one vector.
std::vector<win::DWORD> Messages(const std::vector<sim::NotifyCall>& calls) {
    std::vector<win::DWORD> messages;
    for (const sim::NotifyCall& call : calls) {
        messages.push_back(call.message);
    }
    return messages;
}

// These tests call the tray functions directly on the fixture's state, ui and window instead of
// running the program. Shell() offers two views: calls lists what was asked of the shell, icons
// what is showing now. Posted notifications take effect only at Dispatch.
class TrayIcon : public TrayTest {};

TEST_F(TrayIcon, AddedWithTheImageOfTheCurrentGainAndTheTitleCutToTheTip) {
    state.trayIconIndex = 1;
    std::u16string longTitle(200, u't');
    // The tip field holds 128 characters including its terminator, so 127 survive. The L at index
    // 126 is the last one kept, which makes a cut that is one too short visible.
    longTitle[126] = u'L';
    win::lstrcpynW(ui.appTitle, longTitle.c_str(), kUiTextSize);
    AddTrayIcon(ui, window);

    ASSERT_NE(ui.trayIcon, nullptr);
    EXPECT_EQ(ui.trayIcon->iconAdded, 1);
    const sim::NotifyIcon* icon = Icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->hIcon, ui.trayIcons[1]);
    EXPECT_EQ(icon->callbackMessage, WM_TRAY_NOTIFY);
    EXPECT_EQ(icon->tip, longTitle.substr(0, 127));
    const win::NOTIFYICONDATAW& sent = icon->lastSent;
    // This is the full size of NOTIFYICONDATAW in a 64-bit build, up to and including
    // hBalloonIcon.
    EXPECT_EQ(sent.cbSize, 976u);
    EXPECT_EQ(sent.uID, 0u);
    // 7 is NIF_MESSAGE (1), NIF_ICON (2) and NIF_TIP (4) together.
    EXPECT_EQ(sent.uFlags, 7u);
    // Everything else is zero.
    EXPECT_EQ(sent.dwState | sent.dwStateMask | sent.uTimeout | sent.dwInfoFlags, 0u);
    EXPECT_EQ(sent.szInfo[0] | sent.szInfoTitle[0], 0);
    EXPECT_EQ(sent.hBalloonIcon, nullptr);

    // The same record cannot add its icon twice; the shell is not asked.
    EXPECT_EQ(ui.trayIcon->Add(window, ui.trayIcons[0], ui.appTitle), 0);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Shell().calls.size(), 1u);
}

TEST_F(TrayIcon, ShellTimeOutsAreWaitedOutForUpToTwoMinutesOtherRefusalsEndAtOnce) {
    struct Case {
        const char* what;
        win::DWORD error;
        // How many NIM_ADD calls in a row are refused with the error; kEveryCall never runs out.
        int refusals;
        std::size_t addCalls;
        std::uint64_t waitedMs;
        bool shown;
    };
    constexpr int every = sim::NotificationArea::kEveryCall;
    // Each time-out costs a wait of 1000 ms, including the one after the last attempt. Three
    // time-outs give 4 calls and 3000 ms; success at the 120th call gives 119000 ms; a shell that
    // never answers gives 120 calls and 120000 ms.
    const Case cases[] = {
        {"three time-outs, then the shell takes it", win::ERROR_TIMEOUT, 3, 4, 3000, true},
        {"the 120th attempt succeeds", win::ERROR_TIMEOUT, 119, 120, 119000, true},
        {"it always times out", win::ERROR_TIMEOUT, every, 120, 120000, false},
        {"another error", win::ERROR_ACCESS_DENIED, every, 1, 0, false},
        {"a time-out, then another error", win::ERROR_TIMEOUT, 1, 2, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine starts its clock at 0, so the time read below is exactly the time spent
        // waiting.
        sim::Machine machine;
        Shell().Refuse(win::NIM_ADD, c.error, c.refusals);
        // Used by the last row: once the single time-out is spent, this second refusal answers the
        // next call. The add then ends after 2 calls and 1000 ms.
        if (c.refusals == 1) {
            Shell().Refuse(win::NIM_ADD, win::ERROR_ACCESS_DENIED, every);
        }
        // Declared after the machine and so destroyed before it, because a ShellUi deletes its
        // icon from the shell when it goes.
        AppState fresh;
        ShellUi freshUi{fresh};
        AddTrayIcon(freshUi, window);
        EXPECT_EQ(Shell().calls.size(), c.addCalls);
        // Besides the count, this proves that no other kind of message was mixed in with the
        // attempts.
        EXPECT_EQ(Messages(Shell().calls), std::vector<win::DWORD>(c.addCalls, win::NIM_ADD));
        EXPECT_EQ(M().clock.Now(), c.waitedMs);
        EXPECT_EQ(Shell().icons.size(), c.shown ? 1u : 0u);
        // A record that never got its icon stays until the next attempt or the end.
        ASSERT_NE(freshUi.trayIcon, nullptr);
        EXPECT_EQ(freshUi.trayIcon->iconAdded, c.shown ? 1 : 0);
    }
}

TEST_F(TrayIcon, AnIconNeverAddedIsNeitherChangedNorDeleted) {
    // Access denied is not retried, so the add ends at once and leaves a record without an icon.
    Shell().Refuse(win::NIM_ADD, win::ERROR_ACCESS_DENIED);
    AddTrayIcon(ui, window);
    ASSERT_NE(ui.trayIcon, nullptr);
    // Forgets the refused add, so the check for no calls covers just the change and the deletion.
    Shell().calls.clear();

    ChangeTrayIcon(ui, 1);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_NOT_READY));
    // Cleared so that the next ERROR_NOT_READY must come from DeleteTrayIcon and is not left over
    // from the change.
    win::SetLastError(0);
    DeleteTrayIcon(ui);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_NOT_READY));
    // The record is dropped even though there was no icon to delete.
    EXPECT_EQ(ui.trayIcon, nullptr);
    EXPECT_TRUE(Shell().calls.empty());

    // The same rule on the class itself, for a record on which Add was never called.
    CTrayIcon fresh;
    EXPECT_EQ(fresh.ChangeIcon(ui.trayIcons[0]), 0);
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_NOT_READY));
    EXPECT_EQ(fresh.Delete(), 0);
    EXPECT_TRUE(Shell().calls.empty());

    // Restoring asks the shell, which knows no such icon: nothing shows.
    RestoreTrayIcon(ui, window);
    EXPECT_TRUE(Shell().icons.empty());
}

TEST_F(TrayIcon, ChangingTheImageSendsTheWholeKeptRecordAgain) {
    AddTrayIcon(ui, window);
    // The gain control sees the ui through this base type, so the call has to reach the same code
    // as the free function used further down.
    TrayIconSwitch& gainView = ui; // what the gain control holds
    state.trayIconIndex = 1;
    gainView.ChangeTrayIcon(1);
    const sim::NotifyIcon* icon = Icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->hIcon, ui.trayIcons[1]);
    EXPECT_EQ(icon->lastSent.uFlags, 7u);
    EXPECT_EQ(icon->lastSent.uCallbackMessage, WM_TRAY_NOTIFY);
    EXPECT_EQ(icon->tip, traytest::kTitle);
    // The kept record must take the new image too, since later changes send that record again.
    EXPECT_EQ(ui.trayIcon->iconData.hIcon, ui.trayIcons[1]);
    ChangeTrayIcon(ui, 0);
    EXPECT_EQ(Icon()->hIcon, ui.trayIcons[0]);
    ChangeTrayIcon(ui, 7); // never set so: the low-gain image, nothing read past the two
    EXPECT_EQ(Icon()->hIcon, ui.trayIcons[0]);
}

TEST_F(TrayIcon, ReAddedWhenTheTaskbarIsRecreated) {
    AddTrayIcon(ui, window);
    Shell().calls.clear();
    Shell().RecreateTaskbar();
    // The icons vanish at once, but the window learns of it through a queued message. Until
    // Dispatch runs, nothing is shown.
    EXPECT_TRUE(Shell().icons.empty());
    Dispatch();
    // The old record goes first (its icon went with the old taskbar), then the icon comes back.
    EXPECT_EQ(Messages(Shell().calls), (std::vector<win::DWORD>{win::NIM_DELETE, win::NIM_ADD}));
    ASSERT_NE(Icon(), nullptr);
    EXPECT_EQ(Icon()->hIcon, ui.trayIcons[0]);
    EXPECT_EQ(ui.trayIcon->iconAdded, 1);
}

TEST_F(TrayIcon, DestroyingTheStateRemovesTheIcon) {
    {
        // A second ShellUi on the same state, in its own block so that its destructor runs before
        // the checks.
        ShellUi scoped{state};
        scoped.trayIcons[0] = ui.trayIcons[0];
        AddTrayIcon(scoped, window);
        ASSERT_NE(Icon(), nullptr);
    }
    EXPECT_EQ(Icon(), nullptr);
    EXPECT_EQ(Shell().calls.back().message, win::NIM_DELETE);
    AddTrayIcon(ui, window);
    DeleteTrayIcon(ui);
    EXPECT_EQ(Icon(), nullptr);
    EXPECT_EQ(ui.trayIcon, nullptr);
}

TEST_F(TrayIcon, HiddenIconSettingShowsNothingAndOpensNoMenu) {
    state.showTrayIcon = 0;
    // Both balloon settings are switched on, so showTrayIcon alone accounts for the missing
    // balloon.
    state.balloonPauseAvailable = 1;
    state.balloonOnPause = 1;
    AddTrayIcon(ui, window);
    ShowPauseBalloon(ui, window);
    ChangeTrayIcon(ui, 1);
    RestoreTrayIcon(ui, window);
    ShowTrayMenu(ui, window);
    // Posts the menu message directly as well, because the window's handler must respect the
    // setting and not just ShowTrayMenu.
    win::PostMessageW(window, WM_TRAY_MENU, 0, 0);
    Dispatch();
    DeleteTrayIcon(ui);
    EXPECT_TRUE(Shell().calls.empty());
    EXPECT_TRUE(Shell().balloonsShown.empty());
    EXPECT_TRUE(M().menus.tracked.empty());
    EXPECT_EQ(ui.trayIcon, nullptr);
}

TEST_F(TrayIcon, BalloonCycleBlocksTheMenuUntilTheBalloonEnds) {
    const win::UINT ends[] = {win::NIN_BALLOONTIMEOUT, win::NIN_BALLOONUSERCLICK,
                              win::NIN_BALLOONHIDE};
    AddTrayIcon(ui, window);
    state.trayIconIndex = 1; // the gain changed meanwhile: the restored icon shows it
    // Flips after each round, giving 1, 0, 1, so both the paused and the resumed text are shown.
    int paused = 1;
    for (win::UINT end : ends) {
        SCOPED_TRACE(end);
        state.paused = paused;
        ShowPauseBalloon(ui, window);
        Dispatch(); // NIN_BALLOONSHOW arrives and changes nothing
        ASSERT_FALSE(Shell().balloonsShown.empty());
        const sim::Balloon& shown = Shell().balloonsShown.back();
        EXPECT_EQ(shown.text, paused == 1 ? traytest::kPausedText : traytest::kResumedText);
        EXPECT_EQ(shown.title, traytest::kTitle);
        EXPECT_EQ(shown.infoFlags, win::NIIF_INFO);
        EXPECT_EQ(shown.timeout, 5000u);
        // 0x11 is NIF_MESSAGE (1) with NIF_INFO (0x10): the balloon swaps the callback message but
        // leaves the image and the tip alone.
        EXPECT_EQ(Icon()->lastSent.uFlags, 0x11u);
        EXPECT_EQ(Icon()->callbackMessage, balloonMessage);
        // The kept record is not touched by the balloon.
        EXPECT_EQ(ui.trayIcon->iconData.uCallbackMessage, WM_TRAY_NOTIFY);
        EXPECT_EQ(ui.trayIcon->iconData.szInfo[0], 0);

        // The list of menus grows across the rounds, so each round compares with its own starting
        // count: unchanged while the balloon is up, one more after it has ended.
        std::size_t menus = M().menus.tracked.size();
        RightClick(); // arrives as the balloon message: ignored
        EXPECT_EQ(M().menus.tracked.size(), menus);

        ASSERT_TRUE(Shell().EndBalloon(window, 0, end));
        Dispatch();
        EXPECT_EQ(Icon()->callbackMessage, WM_TRAY_NOTIFY);
        // The icon was added with image 0, so image 1 here shows that the restore picks the image
        // anew from trayIconIndex.
        EXPECT_EQ(Icon()->hIcon, ui.trayIcons[1]);
        EXPECT_EQ(Icon()->tip, traytest::kTitle);
        RightClick();
        EXPECT_EQ(M().menus.tracked.size(), menus + 1);
        paused = 1 - paused;
    }
}

TEST_F(TrayIcon, ImageChangeDuringABalloonPutsTheNormalCallbackBack) {
    AddTrayIcon(ui, window);
    state.paused = 1;
    ShowPauseBalloon(ui, window);
    // The change sends the whole kept record, and that record still holds WM_TRAY_NOTIFY because
    // the balloon never altered it. The menu therefore works again before the balloon has ended.
    ChangeTrayIcon(ui, 1);
    EXPECT_EQ(Icon()->callbackMessage, WM_TRAY_NOTIFY);
    RightClick();
    EXPECT_EQ(M().menus.tracked.size(), 1u);
    // The balloon's end now arrives as WM_TRAY_NOTIFY and is ignored there.
    Shell().EndBalloon(window, 0, win::NIN_BALLOONTIMEOUT);
    Dispatch();
    EXPECT_EQ(M().menus.tracked.size(), 1u);
    EXPECT_EQ(Icon()->hIcon, ui.trayIcons[1]);
}

TEST_F(TrayIcon, BalloonWithoutATextLeavesTheIconAsItIs) {
    WriteTexts(""); // a setting.ini without the balloon texts
    AddTrayIcon(ui, window);
    state.paused = 1;
    // Nothing may be sent without a text. Switching the callback with no balloon to end would
    // leave the menu blocked, as the balloon's end is what brings the normal callback back.
    ShowPauseBalloon(ui, window);
    EXPECT_TRUE(Shell().balloonsShown.empty());
    EXPECT_EQ(Icon()->callbackMessage, WM_TRAY_NOTIFY);
    RightClick();
    EXPECT_EQ(M().menus.tracked.size(), 1u);
}

TEST_F(TrayIcon, LeftClicksAndDoubleClicksDoNothing) {
    AddTrayIcon(ui, window);
    Shell().LeftClick(window);
    Shell().DoubleClick(window);
    // Pressing the right button alone must not open the menu either.
    Shell().Click(window, 0, win::WM_RBUTTONDOWN);
    Dispatch();
    EXPECT_TRUE(M().menus.tracked.empty());
    EXPECT_TRUE(M().input.foregroundCalls.empty());
    // An empty queue shows that no menu request was posted to be handled later.
    EXPECT_EQ(M().windows.QueueLength(), 0u);
}

// With the pause mark, the paused image follows the gain like the plain one, a re-created
// taskbar and the end of a balloon bring back what the pause state shows, and a balloon that is
// up keeps its callback message while the pause state changes.
TEST_F(TrayIcon, ThePauseMarkFollowsTheGainTheTaskbarAndTheBalloon) {
    WriteTexts("IDS_BALLOON_PAUSE=Screen rotation is paused.\r\n"
               "IDS_TIP_PAUSED=Orientix Utility: paused\r\n");
    win::HINSTANCE self = win::GetModuleHandleW(nullptr);
    for (int i = 0; i < 2; ++i) {
        // The tray functions take the paused images and the paused tip from ui, so the test fills
        // both before the mark is switched on.
        ui.pausedIcons[i] = static_cast<win::HICON>(win::LoadImageW(
            self,
            win::MAKEINTRESOURCEW(i == 0 ? IDI_TRAY_PAUSED_LOW_GAIN : IDI_TRAY_PAUSED_HIGH_GAIN),
            win::IMAGE_ICON, 16, 16, win::LR_DEFAULTCOLOR));
        ASSERT_NE(ui.pausedIcons[i], nullptr);
    }
    win::lstrcpynW(ui.pausedTip, u"Orientix Utility: paused", kUiTextSize);
    state.showPauseMark = 1;
    AddTrayIcon(ui, window);
    EXPECT_EQ(Icon()->hIcon, ui.trayIcons[0]);

    state.paused = 1;
    // ShowPauseState takes no pause argument but reads state.paused, which therefore has to be set
    // first.
    ShowPauseState(ui);
    EXPECT_EQ(Icon()->hIcon, ui.pausedIcons[0]);
    EXPECT_EQ(Icon()->tip, u"Orientix Utility: paused");
    ChangeTrayIcon(ui, 1);
    EXPECT_EQ(Icon()->hIcon, ui.pausedIcons[1]);
    EXPECT_EQ(Icon()->tip, u"Orientix Utility: paused");
    // ChangeTrayIcon gets its index as an argument, whereas adding and restoring read it from the
    // state. Without this line the next add would bring back the low-gain image.
    state.trayIconIndex = 1;

    AddTrayIcon(ui, window); // a re-created taskbar
    EXPECT_EQ(Icon()->hIcon, ui.pausedIcons[1]);
    EXPECT_EQ(Icon()->tip, u"Orientix Utility: paused");

    ASSERT_TRUE(ShowPauseBalloon(ui, window));
    state.paused = 0;
    ShowPauseState(ui);
    // Unlike ChangeTrayIcon, ShowPauseState leaves the balloon's callback in place while it
    // updates the image and the tip.
    EXPECT_EQ(Icon()->callbackMessage, balloonMessage);
    EXPECT_EQ(Icon()->hIcon, ui.trayIcons[1]);
    EXPECT_EQ(Icon()->tip, kTitle);
    state.paused = 1;
    // Called directly in place of the balloon's end. The state is paused again, so the paused
    // image and tip return together with the normal callback.
    RestoreTrayIcon(ui, window);
    EXPECT_EQ(Icon()->callbackMessage, WM_TRAY_NOTIFY);
    EXPECT_EQ(Icon()->hIcon, ui.pausedIcons[1]);
    EXPECT_EQ(Icon()->tip, u"Orientix Utility: paused");
}

TEST_F(TrayIcon, WithoutThePauseMarkThePauseStateAsksNothingOfTheShell) {
    AddTrayIcon(ui, window);
    // The add has already made calls, so the test compares with this count instead of expecting
    // none.
    const std::size_t calls = Shell().calls.size();
    state.paused = 1;
    ShowPauseState(ui);
    EXPECT_EQ(Shell().calls.size(), calls);
    RestoreTrayIcon(ui, window);
    // state.paused is still 1 here, yet the plain image and title come back because the mark is
    // off.
    EXPECT_EQ(Icon()->hIcon, ui.trayIcons[0]);
    EXPECT_EQ(Icon()->tip, kTitle);
}

} // namespace
