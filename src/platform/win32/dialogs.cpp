/*
 * Shows a modal message box through User32 and returns the pressed button's identifier, or 0 on
 * failure.
 */
#include "platform/dialogs.h"

#include "platform/win32/win32_edge.h"

namespace win {

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return ::MessageBoxW(reinterpret_cast<::HWND>(owner), win32::W(text), win32::W(caption), type);
}

} // namespace win
