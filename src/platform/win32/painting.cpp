/*
 * Forwards painting calls to User32 and GDI. Records and point arrays are reinterpreted in place,
 * not copied, which the size assertions below support. Handles stay the caller's to give back:
 * BeginPaint pairs with EndPaint, GetDC with ReleaseDC, and created brushes and pens with
 * DeleteObject.
 */
#include "platform/painting.h"

#include "platform/win32/win32_edge.h"

namespace win {

namespace {
::HWND H(HWND window) {
    return reinterpret_cast<::HWND>(window);
}
::HDC D(HDC dc) {
    return reinterpret_cast<::HDC>(dc);
}
} // namespace

static_assert(sizeof(PAINTSTRUCT) == sizeof(::PAINTSTRUCT));
static_assert(sizeof(RECT) == sizeof(::RECT));
static_assert(sizeof(POINT) == sizeof(::POINT));

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    return reinterpret_cast<HDC>(::BeginPaint(H(window), reinterpret_cast<::PAINTSTRUCT*>(paint)));
}

// Takes the record that BeginPaint filled for the same window.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    return ::EndPaint(H(window), reinterpret_cast<const ::PAINTSTRUCT*>(paint));
}

HDC GetDC(HWND window) {
    return reinterpret_cast<HDC>(::GetDC(H(window)));
}

int ReleaseDC(HWND window, HDC dc) {
    return ::ReleaseDC(H(window), D(dc));
}

int GetDeviceCaps(HDC dc, int index) {
    return ::GetDeviceCaps(D(dc), index);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    return reinterpret_cast<HBRUSH>(::CreateSolidBrush(colour));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    return reinterpret_cast<HPEN>(::CreatePen(style, width, colour));
}

// Returns the object that was selected before. Select it back before deleting the new one, since
// GDI objects must not be deleted while selected.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    return reinterpret_cast<HGDIOBJ>(::SelectObject(D(dc), reinterpret_cast<::HGDIOBJ>(object)));
}

BOOL DeleteObject(HGDIOBJ object) {
    return ::DeleteObject(reinterpret_cast<::HGDIOBJ>(object));
}

// The right and bottom edges are not painted.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return ::FillRect(D(dc), reinterpret_cast<const ::RECT*>(rect),
                      reinterpret_cast<::HBRUSH>(brush));
}

// points is read as a packed array of 8-byte elements, so three points occupy 24 bytes.
BOOL Polygon(HDC dc, const POINT* points, int count) {
    return ::Polygon(D(dc), reinterpret_cast<const ::POINT*>(points), count);
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    return ::Polyline(D(dc), reinterpret_cast<const ::POINT*>(points), count);
}

} // namespace win
