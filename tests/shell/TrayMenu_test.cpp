// The tray icon's pop-up menu on the simulated machine: its items for each state, how it is
// opened and tracked, and how the choice comes back.
#include "tray_fixture.h"

#include "platform/input.h"
#include "shell/TrayMenu.h"

namespace {

using traytest::TrayTest;

// Checks the tray menu by driving the tray code on the simulated machine and reading back the
// menus it recorded as tracked. The first test sets the shared state and calls ShowTrayMenu
// directly. The others script the user's answer with Choose or Dismiss and then click the icon, so
// the messages pass through the fixture's window procedure. The answer has to be scripted before
// the click, because the menu opens and closes within RightClick.
struct Item {
    win::UINT flags;
    win::UINT_PTR id;
    std::u16string text;
    // Compares flags, id and text together, and lets whole vectors of items be compared in one
    // expectation.
    bool operator==(const Item&) const = default;
};

// Reduces the machine's record to the three compared fields, keeping the menu's order, so a wrong
// order fails like a wrong item.
std::vector<Item> Items(const sim::TrackedMenu& menu) {
    std::vector<Item> items;
    for (const sim::MenuItem& item : menu.items) {
        items.push_back({item.flags, item.id, item.text});
    }
    return items;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Item.
void PrintTo(const Item& item, std::ostream* os) {
    *os << "{" << item.flags << ", " << item.id << ", " << harness::Narrow(item.text) << "}";
}

class TrayMenu : public TrayTest {
protected:
    void SetUp() override {
        TrayTest::SetUp();
        AddTrayIcon(ui, window);
        // ShowTrayMenu is given no position; the menu is expected at this cursor point.
        M().input.cursor = {812, 740};
    }
};

TEST_F(TrayMenu, ItemsFollowTheStateInTheirFixedOrder) {
    const Item pause{0, IDM_PAUSE, u"&Pause Rotation"};
    // Shares its id with the pause item: the text alone shows which way the command will switch.
    const Item resume{0, IDM_PAUSE, u"&Resume Rotation"};
    const Item autoOff{0, IDM_AUTOPAUSE, u"&Auto Pause"};
    // A switched-on item differs from its switched-off twin in the flags, 8 against 0; id and text
    // stay the same.
    const Item autoOn{8, IDM_AUTOPAUSE, u"&Auto Pause"};
    const Item balloonOff{0, IDM_BALLOON_PAUSE, u"Show &Balloon on Pause"};
    const Item balloonOn{8, IDM_BALLOON_PAUSE, u"Show &Balloon on Pause"};
    const Item separator{0x800, 0, u""};
    const Item calibration{0, IDM_CALIBRATION, u"&Calibrate Sensor..."};
    const Item help{0, IDM_HELP, u"&Help"};
    const Item exit{0, IDM_EXIT, u"E&xit"};
    struct Case {
        std::int32_t balloonPauseAvailable, paused, autoPauseEnabled, balloonOnPause;
        std::vector<Item> items;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {pause, autoOff, separator, calibration, separator, help, exit}},
        {0, 1, 1, 0, {resume, autoOn, separator, calibration, separator, help, exit}},
        // Balloon on pause chosen earlier, but not offered on this machine.
        {0, 0, 1, 1, {pause, autoOn, separator, calibration, separator, help, exit}},
        {1,
         0,
         0,
         1,
         {pause, autoOff, separator, balloonOn, separator, calibration, separator, help, exit}},
        {1,
         1,
         1,
         0,
         {resume, autoOn, separator, balloonOff, separator, calibration, separator, help, exit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "available " << c.balloonPauseAvailable << " paused " << c.paused
                     << " auto " << c.autoPauseEnabled << " balloon " << c.balloonOnPause);
        // Every case sets all four fields, since the state and the window carry over from the case
        // before.
        state.balloonPauseAvailable = c.balloonPauseAvailable;
        state.paused = c.paused;
        state.autoPauseEnabled = c.autoPauseEnabled;
        state.balloonOnPause = c.balloonOnPause;
        EXPECT_EQ(ShowTrayMenu(ui, window), 0);
        // Stops here when nothing was tracked, because back() on an empty vector is undefined.
        ASSERT_FALSE(M().menus.tracked.empty());
        // The record outlives the menu, so its items can still be compared although no live menu
        // may remain.
        const sim::TrackedMenu& menu = M().menus.tracked.back();
        EXPECT_EQ(Items(menu), c.items);
        EXPECT_EQ(menu.flags, 0u);
        EXPECT_EQ(menu.x, 812);
        EXPECT_EQ(menu.y, 740);
        EXPECT_EQ(menu.owner, window);
        EXPECT_EQ(M().menus.LiveMenus(), 0u);
        EXPECT_EQ(ui.trayMenu, nullptr);
    }
}

TEST_F(TrayMenu, RightClickOpensItOwnedByTheForegroundWindowAndTheChoiceArrivesAsACommand) {
    // Another program has the foreground; ours may take it only with the lock lifted.
    win::HWND editor = M().windows.AddForeignWindow(u"Notepad", u"notes.txt", 0x3000);
    M().input.foreground = editor;
    M().input.lock = sim::ForegroundLock::ZeroOnly;
    win::SetTimer(window, 0, 500, nullptr);
    bool menuWhileOpen = false;
    // Starts at a value other than the expected 0, so the check below fails if the callback never
    // runs.
    std::size_t commandsWhileOpen = 99;
    M().menus.Choose(IDM_AUTOPAUSE, [&] {
        menuWhileOpen = ui.trayMenu != nullptr && M().menus.Items(ui.trayMenu) != nullptr;
        commandsWhileOpen = commands.size();
        M().windows.RunFor(1000); // the menu stays open a second: the timer goes on ticking
    });

    RightClick();
    ASSERT_EQ(M().menus.tracked.size(), 1u);
    EXPECT_EQ(M().menus.tracked[0].foreground, window);
    EXPECT_TRUE(menuWhileOpen);
    // A 500 ms timer over the 1000 ms the menu stays open fires at 500 and at 1000, hence two
    // ticks.
    EXPECT_EQ(ticks, 2);
    // The taskbar is made the foreground window before the main window.
    std::vector<win::HWND> asked;
    for (const auto& call : M().input.foregroundCalls) {
        asked.push_back(call.window);
    }
    // Guards the indexing below. The last request is read with back(), so further requests in
    // between are allowed.
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[0], window); // on the click itself
    EXPECT_EQ(asked[1], Shell().trayWindow);
    EXPECT_EQ(asked.back(), window);

    // The choice is posted once the menu has closed.
    EXPECT_EQ(commandsWhileOpen, 0u);
    EXPECT_EQ(commands, std::vector<win::WPARAM>{IDM_AUTOPAUSE});
    EXPECT_EQ(M().menus.LiveMenus(), 0u);
    EXPECT_EQ(ui.trayMenu, nullptr);
    // The lock timeout must read 200000 again once the menu has closed.
    EXPECT_EQ(M().input.lockTimeout, 200000u);
}

TEST_F(TrayMenu, DismissedMenuSendsNothing) {
    M().menus.Dismiss();
    RightClick();
    Dispatch();
    // Shows that the menu did open; without this, the empty command list would prove nothing.
    EXPECT_EQ(M().menus.tracked.size(), 1u);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(M().menus.LiveMenus(), 0u);
}

TEST_F(TrayMenu, ASecondRightClickWhileTheMenuIsOpenLeavesNothingBehind) {
    // The callback runs while the first menu is open, so this click is dispatched inside the outer
    // one.
    M().menus.Choose(IDM_HELP, [&] { RightClick(); });
    RightClick();
    Dispatch();
    EXPECT_EQ(M().menus.LiveMenus(), 0u);
    EXPECT_EQ(ui.trayMenu, nullptr);
    RightClick(); // and the menu opens again afterwards
    // Three clicks give two tracked menus, the first and this one: the nested click must not have
    // opened its own.
    EXPECT_EQ(M().menus.tracked.size(), 2u);
}

} // namespace
