/*
 * Forwards window, message loop and timer calls to User32, and thread and process identities to
 * Kernel32. Handles are converted by H on the way in and by Seam on the way out, while records are
 * reinterpreted in place. A caller registers a class, creates its window, then fetches and
 * dispatches messages on the thread that created it.
 */
#include "platform/windows.h"

#include "platform/win32/win32_edge.h"

namespace win {

using win32::W;

namespace {
::HWND H(HWND window) {
    return reinterpret_cast<::HWND>(window);
}
HWND Seam(::HWND window) {
    return reinterpret_cast<HWND>(window);
}
} // namespace

// Windows writes messages straight into the seam's record: 44 bytes of fields and padding, rounded
// up to 48 for the 8-byte handles.
static_assert(sizeof(MSG) == sizeof(::MSG));
static_assert(sizeof(WNDCLASSEXW) == sizeof(::WNDCLASSEXW));

UINT RegisterWindowMessageW(LPCWSTR name) {
    return ::RegisterWindowMessageW(W(name));
}

// lpfnWndProc is called by Windows directly, which works without __stdcall because x64 has a
// single convention. cbSize must be set to the record's size, 80 on x64.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    return ::RegisterClassExW(reinterpret_cast<const ::WNDCLASSEXW*>(windowClass));
}

// The window procedure already runs during this call, with WM_NCCREATE and WM_CREATE, so whatever
// param points to must be ready beforehand.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param) {
    return Seam(::CreateWindowExW(exStyle, W(className), W(windowName), style, x, y, width, height,
                                  H(parent), reinterpret_cast<::HMENU>(menu),
                                  reinterpret_cast<::HINSTANCE>(instance), param));
}

BOOL DestroyWindow(HWND window) {
    return ::DestroyWindow(H(window));
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(H(window), message, wParam, lParam);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    return Seam(::FindWindowW(W(className), W(windowName)));
}

BOOL IsWindow(HWND window) {
    return ::IsWindow(H(window));
}

BOOL ShowWindow(HWND window, int command) {
    return ::ShowWindow(H(window), command);
}

BOOL IsWindowVisible(HWND window) {
    return ::IsWindowVisible(H(window));
}

// insertAfter may be a special value such as HWND_TOPMOST (-1), which H passes on untouched.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return ::SetWindowPos(H(window), H(insertAfter), x, y, width, height, flags);
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    static_assert(sizeof(RECT) == sizeof(::RECT));
    return ::GetWindowRect(H(window), reinterpret_cast<::RECT*>(rect));
}

// A null rect marks the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    return ::InvalidateRect(H(window), reinterpret_cast<const ::RECT*>(rect), erase);
}

int GetSystemMetrics(int index) {
    return ::GetSystemMetrics(index);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(H(window), message, wParam, lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(H(window), message, wParam, lParam);
}

// The answer goes through a local that starts at 0, so *result is 0 if the call fails without
// supplying one. result may be null when only success matters.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, ULONG_PTR* result) {
    ::DWORD_PTR answer = 0;
    ::LRESULT sent =
        ::SendMessageTimeoutW(H(window), message, wParam, lParam, flags, timeoutMs, &answer);
    if (result != nullptr) {
        *result = static_cast<ULONG_PTR>(answer);
    }
    return sent;
}

// The result has three outcomes: positive for a message, 0 for WM_QUIT and -1 for an error. A loop
// that only tests for nonzero would keep running on errors.
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    return ::GetMessageW(reinterpret_cast<::MSG*>(msg), H(window), filterMin, filterMax);
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    return ::PeekMessageW(reinterpret_cast<::MSG*>(msg), H(window), filterMin, filterMax, remove);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
    return ::MsgWaitForMultipleObjectsEx(count, reinterpret_cast<const ::HANDLE*>(handles),
                                         milliseconds, wakeMask, flags);
}

BOOL TranslateMessage(const MSG* msg) {
    return ::TranslateMessage(reinterpret_cast<const ::MSG*>(msg));
}

LRESULT DispatchMessageW(const MSG* msg) {
    return ::DispatchMessageW(reinterpret_cast<const ::MSG*>(msg));
}

void PostQuitMessage(int exitCode) {
    ::PostQuitMessage(exitCode);
}

// With a null window, id does not choose the new timer's identifier; the returned value is the one
// KillTimer needs. timerProc must be null or a function with TIMERPROC's signature, because the
// cast hides a mismatch.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, void* timerProc) {
    return ::SetTimer(H(window), id, elapse, reinterpret_cast<::TIMERPROC>(timerProc));
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    return ::KillTimer(H(window), id);
}

// Returns the thread, or 0 for an invalid window; pid starts at 0, so *processId does not keep an
// old value. processId may be null.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    ::DWORD pid = 0;
    DWORD thread = ::GetWindowThreadProcessId(H(window), &pid);
    if (processId != nullptr) {
        *processId = pid;
    }
    return thread;
}

DWORD GetCurrentThreadId() {
    return ::GetCurrentThreadId();
}

DWORD GetCurrentProcessId() {
    return ::GetCurrentProcessId();
}

} // namespace win
