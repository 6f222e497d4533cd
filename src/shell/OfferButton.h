// The button that offers a turn ([Offer] AskBeforeTurn): a fingertip-sized square at the edge of
// the screen that the turn would make the top, showing the turn's arrow. It is a topmost tool
// window that never activates, so the program in front keeps the focus and the keyboard while
// the button is shown and when it is tapped (pen and touch arrive as mouse messages on Windows
// 7). A tap takes the offer; the button goes by itself after [Offer] OfferSeconds.
#pragma once

#include "engine/TurnOffer.h"
#include "platform/painting.h"

class CDebugTrace;
struct AppState;
struct RotationEngine;

inline constexpr const win::WCHAR* kOfferClassName = u"OrientixOffer";

// The button's side in pixels at a DPI: 10 mm, so never under the 9 mm of a fingertip target.
int OfferButtonSide(int dpi);
// Where the button stands on a screen of that size (pixels, as it is now, before the turn) for a
// turn from rotation `from` to `to`: centred on the edge that becomes the top, a quarter of its
// side in from it. A rotation turns the picture clockwise on the panel (90: the tablet held with
// its left edge down, the picture's top at the panel's right edge), so a turn by 90 makes
// today's right edge the top, by 180 the bottom, by 270 the left.
win::RECT OfferButtonRect(int screenWidth, int screenHeight, int dpi, Direction from, Direction to);
// The arrow of the turn inside a button of that side: a bent shaft (points along an arc, the
// first `shaftCount` of `points`) and its head (the last three), clockwise for a turn by 90,
// anticlockwise for one by 270, a half circle clockwise for 180. Answers the number of points.
inline constexpr int kArrowPointsMost = 32;
int OfferArrowPoints(int side, Direction from, Direction to, win::POINT (&points)[kArrowPointsMost],
                     int& shaftCount);

class OfferButton : public OfferSwitch {
public:
    explicit OfferButton(RotationEngine& engine) : engine_(engine) {}
    ~OfferButton() override;
    OfferButton(const OfferButton&) = delete;
    OfferButton& operator=(const OfferButton&) = delete;

    void ShowOffer(Direction from, Direction to) override;
    void HideOffer() override;
    // The window goes (with the main window); the next offer makes it again.
    void Destroy();

    win::HWND Window() const { return window_; }
    win::LRESULT Handle(win::HWND window, win::UINT message, win::WPARAM wParam,
                        win::LPARAM lParam);

private:
    bool MakeWindow();
    void Paint(win::HWND window);

    RotationEngine& engine_;
    win::HWND window_ = nullptr;
    bool classRegistered_ = false;
    Direction from_ = 0;
    Direction to_ = 0;
    int dpi_ = 96;
};
