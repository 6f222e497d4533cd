// What the offer button relies on of a topmost tool window that never activates, its paint
// cycle and the screen's size and DPI, on the sim and under Wine alike.
#include "harness.h"

#include "platform/input.h"
#include "platform/painting.h"
#include "platform/windows.h"

namespace {

// Bounds RunUntilPainted: if no paint ever arrives, this timer ends the loop, so a failure shows
// as gaveUp instead of a test that hangs in GetMessageW.
constexpr win::UINT_PTR kGiveUpTimer = 7;
// Both results live at file level because the window procedure is a free function; SetUp clears
// them so that no test sees the counts of the one before.
int paints = 0;
bool gaveUp = false;

win::LRESULT CALLBACK_Offer(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                            win::LPARAM lParam) {
    if (message == win::WM_PAINT) {
        win::PAINTSTRUCT paint{};
        // BeginPaint also validates the window's update region. Without it the system would go on
        // producing WM_PAINT for the same region.
        win::HDC dc = win::BeginPaint(hwnd, &paint);
        if (dc != nullptr) {
            ++paints;
            win::HBRUSH brush = win::CreateSolidBrush(win::RGB(32, 32, 32));
            win::RECT all{0, 0, 20, 20};
            win::FillRect(dc, &all, brush);
            // The brush was passed to FillRect and never selected into the context, so it can be
            // deleted at once.
            win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(brush));
            win::EndPaint(hwnd, &paint);
        }
        // Posted even when BeginPaint gave no context: the loop still ends, and paints staying 0
        // reports the failure.
        win::PostQuitMessage(0);
        return 0;
    }
    if (message == win::WM_TIMER && wParam == kGiveUpTimer) {
        gaveUp = true;
        win::PostQuitMessage(0);
        return 0;
    }
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

class OfferWindowContract : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        paints = 0;
        gaveUp = false;
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = CALLBACK_Offer;
        wc.lpszClassName = u"OrientixContractOffer";
        win::RegisterClassExW(&wc); // a class already registered by an earlier test is fine
        // Created without WS_VISIBLE and with no size, so each test starts from a hidden window
        // and gives it a place itself.
        window =
            win::CreateWindowExW(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE,
                                 u"OrientixContractOffer", u"", win::WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        win::DestroyWindow(window);
        PlatformTest::TearDown();
    }
    // The messages until the first paint (or the give-up timer).
    void RunUntilPainted() {
        win::SetTimer(window, kGiveUpTimer, 5000, nullptr);
        win::MSG msg{};
        // GetMessageW gives 0 for WM_QUIT and -1 for an error, so "> 0" stops on both. Taking
        // WM_QUIT off the queue here also keeps it from ending a later loop.
        while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            win::DispatchMessageW(&msg);
        }
        // After a successful paint the timer is still running and has to be stopped.
        win::KillTimer(window, kGiveUpTimer);
    }
    win::HWND window = nullptr;
};

TEST_F(OfferWindowContract, ShownWithoutActivationItStaysOutOfTheForegroundAndIsPainted) {
    win::HWND before = win::GetForegroundWindow();
    EXPECT_TRUE(win::SetWindowPos(window, win::HWND_TOPMOST, 40, 50, 38, 38, win::SWP_NOACTIVATE));
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // succeeded.
    EXPECT_EQ(win::ShowWindow(window, win::SW_SHOWNOACTIVATE), 0) << "was hidden";
    EXPECT_TRUE(win::IsWindowVisible(window));
    EXPECT_EQ(win::GetForegroundWindow(), before);
    win::RECT r{};
    ASSERT_TRUE(win::GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    // Right and bottom are exclusive edges: 40 + 38 = 78 and 50 + 38 = 88.
    EXPECT_EQ(r.right, 78);
    EXPECT_EQ(r.bottom, 88);
    RunUntilPainted();
    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(paints, 1);

    EXPECT_NE(win::ShowWindow(window, win::SW_HIDE), 0) << "was visible";
    EXPECT_FALSE(win::IsWindowVisible(window));
    EXPECT_EQ(win::GetForegroundWindow(), before);
}

TEST_F(OfferWindowContract, TheScreenHasASizeAndADpi) {
    EXPECT_GT(win::GetSystemMetrics(win::SM_CXSCREEN), 0);
    EXPECT_GT(win::GetSystemMetrics(win::SM_CYSCREEN), 0);
    win::HDC screen = win::GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_GE(win::GetDeviceCaps(screen, win::LOGPIXELSX), 96);
    EXPECT_EQ(win::GetDeviceCaps(screen, win::LOGPIXELSY),
              win::GetDeviceCaps(screen, win::LOGPIXELSX));
    EXPECT_EQ(win::ReleaseDC(nullptr, screen), 1);
}

TEST_F(OfferWindowContract, BrushesAndPensAreMadeSelectedAndDeleted) {
    win::HDC dc = win::GetDC(window);
    ASSERT_NE(dc, nullptr);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 4, win::RGB(255, 255, 255));
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(255, 255, 255));
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(brush, nullptr);
    // SelectObject hands back the object it replaces. It is kept because the context must get it
    // back before the new pen and brush may be deleted.
    win::HGDIOBJ oldPen = win::SelectObject(dc, reinterpret_cast<win::HGDIOBJ>(pen));
    win::HGDIOBJ oldBrush = win::SelectObject(dc, reinterpret_cast<win::HGDIOBJ>(brush));
    EXPECT_NE(oldPen, nullptr);
    EXPECT_NE(oldBrush, nullptr);
    // Polyline draws the two segments between these points and stays open; Polygon also closes the
    // line from (5, 8) to (1, 1) and fills the inside with the selected brush.
    const win::POINT points[] = {{1, 1}, {10, 1}, {5, 8}};
    EXPECT_TRUE(win::Polyline(dc, points, 3));
    EXPECT_TRUE(win::Polygon(dc, points, 3));
    win::SelectObject(dc, oldPen);
    win::SelectObject(dc, oldBrush);
    EXPECT_TRUE(win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(pen)));
    EXPECT_TRUE(win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(brush)));
    EXPECT_FALSE(win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(brush))) << "already gone";
    win::ReleaseDC(window, dc);
}

} // namespace
