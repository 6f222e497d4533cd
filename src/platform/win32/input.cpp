/*
 * Forwards cursor, foreground window, input queue and IME calls to Windows, converting window
 * handles and points.
 */
#include "platform/input.h"

#include "platform/win32/win32_edge.h"

#include <imm.h>

namespace win {

static_assert(sizeof(POINT) == sizeof(::POINT));

namespace {
::HWND H(HWND window) {
    return reinterpret_cast<::HWND>(window);
}
} // namespace

BOOL GetCursorPos(POINT* point) {
    return ::GetCursorPos(reinterpret_cast<::POINT*>(point));
}

HWND GetForegroundWindow() {
    return reinterpret_cast<HWND>(::GetForegroundWindow());
}

BOOL SetForegroundWindow(HWND window) {
    return ::SetForegroundWindow(H(window));
}

BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach) {
    return ::AttachThreadInput(idAttach, idAttachTo, attach);
}

// param goes through unconverted, so what it points to must already have the Windows layout that
// action expects.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* param, UINT winIni) {
    return ::SystemParametersInfoW(action, uiParam, param, winIni);
}

// The setting must be made before the thread creates its first top-level window.
BOOL ImmDisableIME(DWORD threadId) {
    return ::ImmDisableIME(threadId);
}

} // namespace win
