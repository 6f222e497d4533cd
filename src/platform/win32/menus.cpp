/*
 * Builds, shows and destroys popup menus through User32, converting handles at each call.
 */
#include "platform/menus.h"

#include "platform/win32/win32_edge.h"

namespace win {

static_assert(sizeof(TPMPARAMS) == sizeof(::TPMPARAMS));

namespace {
::HMENU H(HMENU menu) {
    return reinterpret_cast<::HMENU>(menu);
}
} // namespace

HMENU CreatePopupMenu() {
    return reinterpret_cast<HMENU>(::CreatePopupMenu());
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
    return ::AppendMenuW(H(menu), flags, idNewItem, win32::W(newItem));
}

// With TPM_RETURNCMD in flags the result is the chosen item's identifier, not a truth value, so it
// is returned unchanged. The const_cast is there because User32 declares the parameter without
// const.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
    return ::TrackPopupMenuEx(
        H(menu), flags, x, y, reinterpret_cast<::HWND>(owner),
        const_cast<::LPTPMPARAMS>(reinterpret_cast<const ::TPMPARAMS*>(params)));
}

BOOL DestroyMenu(HMENU menu) {
    return ::DestroyMenu(H(menu));
}

} // namespace win
