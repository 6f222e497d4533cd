/*
 * Puts the question of a turn on the screen and reports the answer to the engine. ShowOffer makes
 * the window on first use, places it by the turn's direction and starts a timer; from then on
 * OfferWndProc passes messages to Handle, which paints, or reports a tap or the end of the time.
 * The procedure finds its object through the single pointer boundButton, so one button at a time
 * gets messages. HideOffer keeps the window for the next offer, while Destroy gives it up.
 */
#include "shell/OfferButton.h"

#include "engine/AppState.h"
#include "engine/RotationEngine.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/windows.h"
#include "support/CDebugTrace.h"

#include <cmath>
#include <numbers>

namespace {

constexpr win::UINT_PTR kOfferTimerId = 1;
constexpr win::COLORREF kBackground = win::RGB(32, 32, 32);
constexpr win::COLORREF kArrow = win::RGB(255, 255, 255);

OfferButton* boundButton = nullptr;

win::LRESULT OfferWndProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                          win::LPARAM lParam) {
    if (boundButton == nullptr) {
        return win::DefWindowProcW(window, message, wParam, lParam);
    }
    return boundButton->Handle(window, message, wParam, lParam);
}

// The clockwise turn, 0 to 359 degrees. In C++ % keeps the sign, so 360 is added before the second
// one: from 270 to 0 gives -270, then 90.
int TurnBy(Direction from, Direction to) {
    return ((to - from) % 360 + 360) % 360;
}

int ScreenDpi() {
    win::HDC screen = win::GetDC(nullptr);
    int dpi = screen != nullptr ? win::GetDeviceCaps(screen, win::LOGPIXELSX) : 0;
    if (screen != nullptr) {
        win::ReleaseDC(nullptr, screen);
    }
    // A DPI of 0 would give a button of side 0, hence 96 when the screen cannot be asked.
    return dpi > 0 ? dpi : 96;
}

} // namespace

// An inch is 25.4 mm, so 10 mm is dpi * 100 / 254 pixels; adding 253 rounds up: 96 DPI gives 9853
// / 254 = 38.
int OfferButtonSide(int dpi) {
    return (dpi * 100 + 253) / 254; // 10 mm, rounded up
}

// At 96 DPI the side is 38 and the gap 9. On 1280 by 800 a turn by 90 puts x at 1280 - 9 - 38 =
// 1233 and y at (800 - 38) / 2 = 381.
win::RECT OfferButtonRect(int screenWidth, int screenHeight, int dpi, Direction from,
                          Direction to) {
    const int side = OfferButtonSide(dpi);
    const int gap = side / 4;
    const int midX = (screenWidth - side) / 2;
    const int midY = (screenHeight - side) / 2;
    int x = midX;
    int y = gap; // the top stays the top (no turn): never offered, but a sane place
    switch (TurnBy(from, to)) {
    case 90:
        x = screenWidth - gap - side;
        y = midY;
        break;
    case 180:
        y = screenHeight - gap - side;
        break;
    case 270:
        x = gap;
        y = midY;
        break;
    default:
        break;
    }
    return win::RECT{x, y, x + side, y + side};
}

// A turn by 90 starts 0.4 radians before the top and sweeps 270 degrees; for 270 both signs flip,
// which mirrors the arrow; for 180 it runs from the left over the top to the right.
int OfferArrowPoints(int side, Direction from, Direction to, win::POINT (&points)[kArrowPointsMost],
                     int& shaftCount) {
    const int turn = TurnBy(from, to);
    const double sign = turn == 270 ? -1.0 : 1.0; // screen y grows downwards: + is clockwise
    const double sweep = (turn == 180 ? 180.0 : 270.0) * std::numbers::pi / 180.0;
    const double start = turn == 180 ? std::numbers::pi : -std::numbers::pi / 2.0 - sign * 0.4;
    const double centre = side / 2.0;
    const double radius = side * 0.28;
    const double head = side * 0.16;
    shaftCount = kArrowPointsMost - 3;
    auto at = [&](double angle, double r) {
        return win::POINT{static_cast<win::LONG>(std::lround(centre + r * std::cos(angle))),
                          static_cast<win::LONG>(std::lround(centre + r * std::sin(angle)))};
    };
    for (int i = 0; i < shaftCount; ++i) {
        // Dividing by shaftCount - 1 puts the last of the 29 points exactly on the end angle,
        // where the head begins.
        points[i] = at(start + sign * sweep * i / (shaftCount - 1), radius);
    }
    // The head: a triangle across the shaft's end, its tip further along the circle.
    const double end = start + sign * sweep;
    // Arc length over radius is an angle: 0.16 / 0.28, about 0.57 radians, whatever the side.
    const double tipAngle = end + sign * head / radius;
    points[shaftCount] = at(end, radius - head);
    points[shaftCount + 1] = at(end, radius + head);
    points[shaftCount + 2] = at(tipAngle, radius);
    return kArrowPointsMost;
}

OfferButton::~OfferButton() {
    Destroy();
}

// Does nothing the second time. The pointer is cleared last, since DestroyWindow still sends
// messages through Handle, and only if it is this button's own, so another one bound since stays
// bound.
void OfferButton::Destroy() {
    if (window_ != nullptr) {
        win::KillTimer(window_, kOfferTimerId);
        win::DestroyWindow(window_);
        window_ = nullptr;
    }
    if (boundButton == this) {
        boundButton = nullptr;
    }
}

bool OfferButton::MakeWindow() {
    if (window_ != nullptr) {
        return true;
    }
    // Bound before the window exists, because CreateWindowExW sends the first messages before it
    // returns.
    boundButton = this;
    win::HINSTANCE instance = win::GetModuleHandleW(nullptr);
    if (!classRegistered_) {
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = OfferWndProc;
        wc.hInstance = instance;
        wc.hCursor = win::LoadCursorW(nullptr, win::IDC_ARROW);
        wc.lpszClassName = kOfferClassName;
        // A class left from an earlier button of this process serves as well.
        classRegistered_ = win::RegisterClassExW(&wc) != 0 ||
                           win::GetLastError() == win::ERROR_CLASS_ALREADY_EXISTS;
    }
    window_ = win::CreateWindowExW(
        win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE, kOfferClassName, u"",
        win::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr) {
        engine_.trace.TraceValue(u"* Offer Button Create Failed : Error =",
                                 static_cast<int>(win::GetLastError()), 1);
        return false;
    }
    return true;
}

void OfferButton::ShowOffer(Direction from, Direction to) {
    if (!MakeWindow()) {
        return; // no button: the turn is not taken, as when the owner lets the offer pass
    }
    from_ = from;
    to_ = to;
    // Kept for Paint, which must draw at the same side as the window was given here.
    dpi_ = ScreenDpi();
    win::RECT r = OfferButtonRect(win::GetSystemMetrics(win::SM_CXSCREEN),
                                  win::GetSystemMetrics(win::SM_CYSCREEN), dpi_, from, to);
    win::SetWindowPos(window_, win::HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      win::SWP_NOACTIVATE);
    win::InvalidateRect(window_, nullptr, 1);
    win::ShowWindow(window_, win::SW_SHOWNOACTIVATE);
    // The same id replaces a running timer, so a new offer over a shown one starts its time
    // afresh.
    win::SetTimer(window_, kOfferTimerId,
                  static_cast<win::UINT>(engine_.state.offerSeconds) * 1000u, nullptr);
}

// The timer repeats until killed; left running, it would call OfferTimedOut for a button no longer
// shown.
void OfferButton::HideOffer() {
    if (window_ == nullptr) {
        return;
    }
    win::KillTimer(window_, kOfferTimerId);
    win::ShowWindow(window_, win::SW_HIDE);
}

void OfferButton::Paint(win::HWND window) {
    win::PAINTSTRUCT paint{};
    win::HDC dc = win::BeginPaint(window, &paint);
    if (dc == nullptr) {
        return;
    }
    const int side = OfferButtonSide(dpi_);
    win::RECT all{0, 0, side, side};
    win::HBRUSH background = win::CreateSolidBrush(kBackground);
    win::FillRect(dc, &all, background);
    win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(background));

    win::POINT points[kArrowPointsMost];
    int shaft = 0;
    int count = OfferArrowPoints(side, from_, to_, points, shaft);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, side / 10 > 1 ? side / 10 : 1, kArrow);
    win::HBRUSH brush = win::CreateSolidBrush(kArrow);
    win::HGDIOBJ oldPen = win::SelectObject(dc, reinterpret_cast<win::HGDIOBJ>(pen));
    win::HGDIOBJ oldBrush = win::SelectObject(dc, reinterpret_cast<win::HGDIOBJ>(brush));
    win::Polyline(dc, points, shaft);
    win::Polygon(dc, points + shaft, count - shaft);
    // GDI objects must not be deleted while selected, so the old pen and brush go back first.
    win::SelectObject(dc, oldPen);
    win::SelectObject(dc, oldBrush);
    win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(pen));
    win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(brush));
    win::EndPaint(window, &paint);
}

win::LRESULT OfferButton::Handle(win::HWND window, win::UINT message, win::WPARAM wParam,
                                 win::LPARAM lParam) {
    switch (message) {
    case win::WM_MOUSEACTIVATE:
        return win::MA_NOACTIVATE; // the program in front keeps the focus
    case win::WM_LBUTTONDOWN:
        TakeOffer(engine_); // hides the button
        return 0;
    case win::WM_TIMER:
        if (wParam == kOfferTimerId) {
            OfferTimedOut(engine_);
        }
        return 0;
    case win::WM_PAINT:
        Paint(window);
        return 0;
    default:
        return win::DefWindowProcW(window, message, wParam, lParam);
    }
}
