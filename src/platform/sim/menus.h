// Pop-up menus of the simulated machine. Tracking a menu runs a modal loop that keeps
// dispatching the thread's messages, records what the menu held when it opened, and takes the
// user's choice from a queue that the test or scenario fills: an item's identifier, or
// dismissal, with code that runs while the menu is open.
#pragma once

#include "platform/menus.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

class Input;
class WindowManager;

struct MenuItem {
    win::UINT flags = 0;
    win::UINT_PTR id = 0;
    std::u16string text; // empty for a separator
};

struct MenuChoice {
    win::UINT_PTR id = 0; // 0: the user dismisses the menu
    // Runs while the menu is open, inside its modal loop.
    std::function<void()> whileOpen;
};

struct TrackedMenu {
    win::HMENU menu = nullptr;
    std::vector<MenuItem> items; // as they were when the menu opened
    win::UINT flags = 0;
    int x = 0;
    int y = 0;
    win::HWND owner = nullptr;
    win::HWND foreground = nullptr; // the foreground window when the menu opened
    win::UINT_PTR chosen = 0;       // 0 when dismissed
};

class Menus {
public:
    Menus(WindowManager& windows, Input& input);

    void Choose(win::UINT_PTR id, std::function<void()> whileOpen = {}) {
        choices.push_back({id, std::move(whileOpen)});
    }
    void Dismiss(std::function<void()> whileOpen = {}) {
        choices.push_back({0, std::move(whileOpen)});
    }

    // Taken front first; a menu without a scripted choice is dismissed. A choice that names no
    // enabled item of the menu cannot be clicked, so it dismisses the menu as well.
    std::deque<MenuChoice> choices;
    std::vector<TrackedMenu> tracked; // every menu that opened, in order
    int open = 0;                     // menus being tracked now

    const std::vector<MenuItem>* Items(win::HMENU menu) const; // null for no live menu
    std::size_t LiveMenus() const { return menus_.size(); }    // created, not destroyed

    // The seam's operations.
    win::HMENU Create();
    win::BOOL Append(win::HMENU menu, win::UINT flags, win::UINT_PTR id, const char16_t* text);
    win::BOOL Track(win::HMENU menu, win::UINT flags, int x, int y, win::HWND owner);
    win::BOOL Destroy(win::HMENU menu);

private:
    WindowManager& windows_;
    Input& input_;
    std::map<win::HMENU, std::vector<MenuItem>> menus_;
    std::uintptr_t nextHandle_ = 0x30010;
};

} // namespace sim
