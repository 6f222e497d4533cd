/*
 * Passes notification area icon requests to the shell, with the record reinterpreted in place.
 */
#include "platform/shell.h"

#include "platform/win32/win32_edge.h"

#include <shellapi.h>

#include <cstddef>

namespace win {

// The seam's record is handed to the shell as it is, so it must be the shell's own layout.
static_assert(sizeof(NOTIFYICONDATAW) == sizeof(::NOTIFYICONDATAW));
// The last field, hBalloonIcon, starts at 968 and takes 8 bytes. The literal fixes the full x64
// record, whose size the caller states in cbSize.
static_assert(sizeof(NOTIFYICONDATAW) == 976);
static_assert(offsetof(NOTIFYICONDATAW, hWnd) == offsetof(::NOTIFYICONDATAW, hWnd));
static_assert(offsetof(NOTIFYICONDATAW, uCallbackMessage) ==
              offsetof(::NOTIFYICONDATAW, uCallbackMessage));
static_assert(offsetof(NOTIFYICONDATAW, szTip) == offsetof(::NOTIFYICONDATAW, szTip));
// szTip's 128 characters and two 4-byte state fields come first, so szInfo sits at 40 + 256 + 8 =
// 304. A wrong text length would shift everything after it.
static_assert(offsetof(NOTIFYICONDATAW, szInfo) == offsetof(::NOTIFYICONDATAW, szInfo));
static_assert(offsetof(NOTIFYICONDATAW, uTimeout) == offsetof(::NOTIFYICONDATAW, uTimeout));
static_assert(offsetof(NOTIFYICONDATAW, szInfoTitle) == offsetof(::NOTIFYICONDATAW, szInfoTitle));
static_assert(offsetof(NOTIFYICONDATAW, dwInfoFlags) == offsetof(::NOTIFYICONDATAW, dwInfoFlags));
static_assert(offsetof(NOTIFYICONDATAW, guidItem) == offsetof(::NOTIFYICONDATAW, guidItem));
static_assert(offsetof(NOTIFYICONDATAW, hBalloonIcon) == offsetof(::NOTIFYICONDATAW, hBalloonIcon));
static_assert(sizeof(GUID) == sizeof(::GUID));

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    return ::Shell_NotifyIconW(message, reinterpret_cast<::NOTIFYICONDATAW*>(data));
}

} // namespace win
