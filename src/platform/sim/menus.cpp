/*
 * Models pop-up menus as item lists keyed by handle, and plays the user's part when one is
 * tracked. Track checks the menu, the owner and that no other menu is open, copies the items into
 * a TrackedMenu, takes the next scripted choice, and dispatches window messages before and after
 * that choice's own code. The win:: functions forward to the current machine's Menus. Items have
 * to be appended before Track, since later ones do not reach the record.
 */
#include "platform/sim/menus.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"
#include "platform/windows.h"

namespace sim {

namespace {
constexpr win::DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr win::DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr win::DWORD ERROR_POPUP_ALREADY_ACTIVE = 1446;
} // namespace

Menus::Menus(WindowManager& windows, Input& input) : windows_(windows), input_(input) {}

const std::vector<MenuItem>* Menus::Items(win::HMENU menu) const {
    auto it = menus_.find(menu);
    return it == menus_.end() ? nullptr : &it->second;
}

win::HMENU Menus::Create() {
    auto menu = reinterpret_cast<win::HMENU>(nextHandle_);
    nextHandle_ += 0x10;
    // Indexing inserts an empty list, so a menu without items already counts as live.
    menus_[menu];
    return menu;
}

win::BOOL Menus::Append(win::HMENU menu, win::UINT flags, win::UINT_PTR id, const char16_t* text) {
    auto it = menus_.find(menu);
    if (it == menus_.end()) {
        win::SetLastError(ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    MenuItem item;
    item.flags = flags;
    item.id = id;
    if ((flags & win::MF_SEPARATOR) == 0 && text != nullptr) {
        item.text = text;
    }
    it->second.push_back(std::move(item));
    return 1;
}

win::BOOL Menus::Track(win::HMENU menu, win::UINT flags, int x, int y, win::HWND owner) {
    auto it = menus_.find(menu);
    if (it == menus_.end()) {
        win::SetLastError(ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    const Window* w = windows_.Get(owner);
    if (w == nullptr || !w->alive) {
        win::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The count is raised while messages and whileOpen run, so a Track called from inside either
    // fails here, before it takes a choice or leaves a record.
    if (open > 0) {
        win::SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return 0;
    }
    TrackedMenu record;
    record.menu = menu;
    record.items = it->second;
    record.flags = flags;
    record.x = x;
    record.y = y;
    record.owner = owner;
    record.foreground = input_.foreground;
    // The quit message ends a menu as it ends every modal loop: nothing is chosen, and the
    // message stays posted for the loop outside.
    if (windows_.QuitPosted()) {
        // This path returns before choices is read, so the scripted choice stays queued for the
        // next menu.
        tracked.push_back(std::move(record));
        return (flags & win::TPM_RETURNCMD) != 0 ? 0 : 1;
    }
    MenuChoice choice;
    if (!choices.empty()) {
        choice = std::move(choices.front());
        choices.pop_front();
    }
    for (const MenuItem& item : record.items) {
        bool clickable = (item.flags & (win::MF_SEPARATOR | win::MF_GRAYED | win::MF_DISABLED |
                                        win::MF_POPUP)) == 0;
        // Identifier 0 stands for dismissal and matches no item. A choice of 7 when item 7 is
        // grayed leaves chosen at 0 too.
        if (choice.id != 0 && item.id == choice.id && clickable) {
            record.chosen = choice.id;
        }
    }
    std::size_t index = tracked.size();
    tracked.push_back(std::move(record));

    ++open;
    windows_.DispatchPending();
    if (choice.whileOpen && !windows_.QuitPosted()) {
        choice.whileOpen();
    }
    windows_.DispatchPending();
    --open;
    // A quit posted while the menu was open cancels a choice that had already matched.
    if (windows_.QuitPosted()) {
        tracked[index].chosen = 0;
    }

    win::UINT_PTR chosen = tracked[index].chosen;
    // With TPM_RETURNCMD the caller gets the identifier, say 7, and no message is posted. Without
    // it the owner is posted WM_COMMAND with 7 and the caller gets 1, which it also gets after a
    // dismissal.
    if ((flags & win::TPM_RETURNCMD) != 0) {
        return static_cast<win::BOOL>(chosen);
    }
    if (chosen != 0) {
        windows_.Post(owner, win::WM_COMMAND, chosen, 0);
    }
    return 1;
}

win::BOOL Menus::Destroy(win::HMENU menu) {
    if (menus_.erase(menu) == 0) {
        win::SetLastError(ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    return 1;
}

} // namespace sim

namespace win {

namespace {
sim::Menus& Mn() {
    return sim::Machine::Current().menus;
}
} // namespace

HMENU CreatePopupMenu() {
    sim::SystemCall call;
    return Mn().Create();
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
    sim::SystemCall call;
    return Mn().Append(menu, flags, idNewItem, newItem);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
    sim::SystemCall call;
    return Mn().Track(menu, flags, x, y, owner);
}

BOOL DestroyMenu(HMENU menu) {
    sim::SystemCall call;
    return Mn().Destroy(menu);
}

} // namespace win
