// Painting on the simulated machine: a window's device context is its handle; what is drawn
// into it is kept on the window (Window::drawn), brushes and pens among its GDI objects.
#include "platform/painting.h"

#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

namespace win {

namespace {

// The context GetDC gives for a null window. It must not be null, or GetDeviceCaps and
// SelectObject would refuse it.
constexpr std::uintptr_t kScreenDc = 0x5C0;

// What is selected into a device context; one paint at a time, as the program paints.
struct Selection {
    DWORD brushColour = 0;
    DWORD penColour = 0;
};
// One selection is shared by all device contexts and all machines, so two paints must not overlap.
// BeginPaint resets it.
Selection selected;

sim::WindowManager& Wm() {
    return sim::Machine::Current().windows;
}

// Turns a context back into its window, the reverse of the cast in BeginPaint and GetDC.
sim::Window* Painted(HDC dc) {
    return Wm().Mutable(reinterpret_cast<HWND>(dc));
}

} // namespace

// Starts a fresh record of the window's drawing; with an unknown window or null paint it returns
// before changing anything.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    sim::SystemCall call;
    sim::Window* w = Wm().Mutable(window);
    if (w == nullptr || paint == nullptr) {
        return nullptr;
    }
    w->needsPaint = false;
    // Drawings would otherwise pile up from one paint to the next.
    w->drawn.clear();
    *paint = PAINTSTRUCT{};
    paint->hdc = reinterpret_cast<HDC>(window);
    // The whole window is to be painted, moved to the origin: a window at 100, 50 to 300, 200
    // gives 0, 0 to 200, 150.
    paint->rcPaint = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    selected = Selection{};
    return paint->hdc;
}

// Nothing is left to do, since BeginPaint has already cleared needsPaint; what was drawn stays on
// the window.
BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    sim::SystemCall call;
    return 1;
}

HDC GetDC(HWND window) {
    sim::SystemCall call;
    return window == nullptr ? reinterpret_cast<HDC>(kScreenDc) : reinterpret_cast<HDC>(window);
}

int ReleaseDC(HWND, HDC dc) {
    sim::SystemCall call;
    return dc != nullptr ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
    sim::SystemCall call;
    if (dc == nullptr) {
        return 0;
    }
    return index == LOGPIXELSX || index == LOGPIXELSY ? Wm().dpi : 0;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    sim::SystemCall call;
    // The counter is raised first and its new value is the handle, so a deleted object's handle is
    // not given out again by these functions.
    std::uintptr_t handle = Wm().nextGdiObject += 0x10;
    Wm().gdiObjects[handle] = {false, colour};
    return reinterpret_cast<HBRUSH>(handle);
}

HPEN CreatePen(int, int, COLORREF colour) {
    sim::SystemCall call;
    std::uintptr_t handle = Wm().nextGdiObject += 0x10;
    Wm().gdiObjects[handle] = {true, colour};
    return reinterpret_cast<HPEN>(handle);
}

// Copies the object's colour into the selection, as pen or brush, and keeps no link to the object.
// Deleting it afterwards leaves the selected colour as it is.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    sim::SystemCall call;
    auto found = Wm().gdiObjects.find(reinterpret_cast<std::uintptr_t>(object));
    if (dc == nullptr || found == Wm().gdiObjects.end()) {
        return nullptr;
    }
    (found->second.pen ? selected.penColour : selected.brushColour) = found->second.colour;
    return object; // stands for the one it replaced; the program puts that back the same way
}

BOOL DeleteObject(HGDIOBJ object) {
    sim::SystemCall call;
    return Wm().gdiObjects.erase(reinterpret_cast<std::uintptr_t>(object)) != 0 ? 1 : 0;
}

// Uses the brush it is given, not the selected one, and records the rectangle as two points: top
// left, then bottom right.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    sim::SystemCall call;
    sim::Window* w = Painted(dc);
    auto found = Wm().gdiObjects.find(reinterpret_cast<std::uintptr_t>(brush));
    if (w == nullptr || rect == nullptr || found == Wm().gdiObjects.end()) {
        return 0;
    }
    w->drawn.push_back({false,
                        true,
                        found->second.colour,
                        {{rect->left, rect->top}, {rect->right, rect->bottom}}});
    return 1;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    sim::SystemCall call;
    sim::Window* w = Painted(dc);
    if (w == nullptr || points == nullptr || count < 2) {
        return 0;
    }
    // Only the brush colour is recorded; the selected pen leaves no trace for the outline.
    w->drawn.push_back({true, true, selected.brushColour, {points, points + count}});
    return 1;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    sim::SystemCall call;
    sim::Window* w = Painted(dc);
    if (w == nullptr || points == nullptr || count < 2) {
        return 0;
    }
    // The points are read up to points + count, so the caller's array must hold at least count of
    // them.
    w->drawn.push_back({false, false, selected.penColour, {points, points + count}});
    return 1;
}

} // namespace win
