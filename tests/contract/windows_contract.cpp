// What the shell relies on of windows, messages and timers, on the sim and under Wine alike.
#include "harness.h"

#include "platform/dialogs.h"
#include "platform/windows.h"

#ifdef ORIENTIX_BACKEND_SIM
#include "platform/sim/machine.h"
#endif

#include <vector>

namespace {

std::vector<win::UINT> seen;
// A message that makes the window's procedure post the quit message, as WM_DESTROY does.
constexpr win::UINT kQuitWhenSeen = win::WM_APP + 7;
win::HWND created = nullptr;

win::LRESULT CALLBACK_Record(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam) {
    if (message == win::WM_CREATE) {
        created = hwnd;
    }
    if (message == win::WM_CREATE || message == win::WM_DESTROY || message == win::WM_TIMER ||
        message >= win::WM_APP) {
        seen.push_back(message);
    }
    if (message == kQuitWhenSeen) {
        win::PostQuitMessage(0);
    }
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

class WindowsContract : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        seen.clear();
        created = nullptr;
    }

    win::HWND MakeWindow(const char16_t* className) {
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = CALLBACK_Record;
        wc.lpszClassName = className;
        win::RegisterClassExW(&wc); // a class already registered by an earlier test is fine
        return win::CreateWindowExW(0, className, u"", win::WS_POPUP | win::WS_DISABLED, 0, 0, 0, 0,
                                    nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WindowsContract, RegisteredMessagesAgreeByNameWithoutRegardToCase) {
    win::UINT a = win::RegisterWindowMessageW(u"OrientixContract/PP");
    win::UINT b = win::RegisterWindowMessageW(u"ORIENTIXCONTRACT/PP");
    win::UINT c = win::RegisterWindowMessageW(u"OrientixContract/PR");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(WindowsContract, HiddenWindowIsCreatedFoundAndDestroyed) {
    win::HWND hwnd = MakeWindow(u"OrientixContractWindow");
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(created, hwnd); // WM_CREATE arrives before CreateWindowExW returns
    EXPECT_EQ(win::FindWindowW(u"OrientixContractWindow", nullptr), hwnd);
    EXPECT_EQ(win::FindWindowW(u"orientixcontractwindow", nullptr), hwnd);
    EXPECT_TRUE(win::IsWindow(hwnd));
    win::DWORD pid = 0;
    EXPECT_EQ(win::GetWindowThreadProcessId(hwnd, &pid), win::GetCurrentThreadId());
    EXPECT_EQ(pid, win::GetCurrentProcessId());
    EXPECT_TRUE(win::DestroyWindow(hwnd));
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(win::FindWindowW(u"OrientixContractWindow", nullptr), nullptr);
    EXPECT_EQ(seen, (std::vector<win::UINT>{win::WM_CREATE, win::WM_DESTROY}));
}

TEST_F(WindowsContract, PostedMessagesArriveInOrderThenTheQuitMessage) {
    win::HWND hwnd = MakeWindow(u"OrientixContractQueue");
    ASSERT_NE(hwnd, nullptr);
    seen.clear();
    win::PostMessageW(hwnd, win::WM_APP + 1, 0, 0);
    win::PostMessageW(hwnd, win::WM_APP + 2, 0, 0);
    win::PostQuitMessage(7);
    win::PostMessageW(hwnd, win::WM_APP + 3, 0, 0); // posted after the quit: still delivered first
    win::MSG msg{};
    int loops = 0;
    while (win::GetMessageW(&msg, nullptr, 0, 0) > 0 && ++loops < 10) {
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.message, win::WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(seen, (std::vector<win::UINT>{win::WM_APP + 1, win::WM_APP + 2, win::WM_APP + 3}));
    win::DestroyWindow(hwnd);
}

TEST_F(WindowsContract, TimerTicksUntilKilled) {
    win::HWND hwnd = MakeWindow(u"OrientixContractTimer");
    ASSERT_NE(hwnd, nullptr);
    seen.clear();
    EXPECT_NE(win::SetTimer(hwnd, 0, 20, nullptr), 0u);
    win::MSG msg{};
    int ticks = 0;
    while (ticks < 3 && win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == win::WM_TIMER && msg.hwnd == hwnd) {
            EXPECT_EQ(msg.wParam, 0u);
            ++ticks;
        }
        win::DispatchMessageW(&msg);
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(win::KillTimer(hwnd, 0));
    EXPECT_FALSE(win::KillTimer(hwnd, 0));
    win::DestroyWindow(hwnd);
}

// The session may end unless a window objects: a window that leaves the question to the default
// procedure agrees.
TEST_F(WindowsContract, DefaultProcedureLetsTheSessionEnd) {
    win::HWND hwnd = MakeWindow(u"OrientixContractSession");
    ASSERT_NE(hwnd, nullptr);
    EXPECT_NE(win::SendMessageW(hwnd, win::WM_QUERYENDSESSION, 0, 0), 0);
    win::DestroyWindow(hwnd);
}

TEST_F(WindowsContract, PostingToNoWindowFails) {
    win::HWND hwnd = MakeWindow(u"OrientixContractGone");
    ASSERT_NE(hwnd, nullptr);
    win::DestroyWindow(hwnd);
    EXPECT_FALSE(win::PostMessageW(hwnd, win::WM_APP, 0, 0));
    EXPECT_EQ(win::SendMessageW(hwnd, win::WM_APP, 0, 0), 0);
}

} // namespace

namespace {

// Measured under Wine: the quit message ends a message box's modal loop with the answer OK and
// is posted again for the loop outside, so every box shown later answers OK at once as well.
// A program that repeats while the answer is OK must look for its end itself.
TEST_F(WindowsContract, TheQuitMessageEndsMessageBoxesWithOkAndStaysPosted) {
    win::HWND hwnd = MakeWindow(u"OrientixContractQuitWindow");
    ASSERT_NE(hwnd, nullptr);
    // Posted before the box opens, handled inside its loop.
    ASSERT_TRUE(win::PostMessageW(hwnd, kQuitWhenSeen, 0, 0));
#ifdef ORIENTIX_BACKEND_SIM
    // The simulated user would cancel both: the quit message decides all the same.
    sim::Machine::Current().dialogs.Answer(win::IDCANCEL);
    sim::Machine::Current().dialogs.Answer(win::IDCANCEL);
#endif
    EXPECT_EQ(win::MessageBoxW(nullptr, u"Ended by the quit message", u"Orientix contract",
                               win::MB_OKCANCEL),
              win::IDOK);
    EXPECT_EQ(win::MessageBoxW(nullptr, u"Shown after the quit message", u"Orientix contract",
                               win::MB_OKCANCEL),
              win::IDOK);
    win::MSG msg{};
    EXPECT_EQ(win::GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, win::WM_QUIT);
    win::DestroyWindow(hwnd);
}

} // namespace
