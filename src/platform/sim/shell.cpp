/*
 * Acts as the shell's side of Shell_NotifyIconW. Notify logs the call, Answer either spends a
 * planned refusal or adds, changes or removes an entry in icons, and Apply copies the fields that
 * the call's flags select. Events go back through Tell, which posts them to the icon's window, so
 * they wait in its queue and are not handled inside the call. The user's actions and a restart of
 * the taskbar work on the same icon list.
 */
#include "platform/sim/shell.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

#include <algorithm>

namespace sim {

namespace {

// What the shell leaves as the last-error code when it refuses a call on its own (an icon that
// is not there, or is there already); a successful call clears it.
constexpr win::DWORD kShellFailure = 0x80004005; // E_FAIL

// The text of a fixed field, up to its first zero or its end (a field need not be terminated).
template <std::size_t N>
std::u16string Text(const win::WCHAR (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != 0) {
        ++n;
    }
    return std::u16string(field, n);
}

win::HWND AddTrayWindow(WindowManager& windows) {
    return windows.AddForeignWindow(u"Shell_TrayWnd", u"", kShellProcessId);
}

} // namespace

// trayWindow is declared before windows_ and so is initialised first; it has to use the parameter,
// as the windows_ reference is not bound yet.
NotificationArea::NotificationArea(WindowManager& windows)
    : trayWindow(AddTrayWindow(windows)), windows_(windows) {}

void NotificationArea::Refuse(win::DWORD message, win::DWORD error, int times) {
    faults_.push_back({message, error, times});
}

NotifyIcon* NotificationArea::Lookup(win::HWND window, win::UINT id) {
    for (NotifyIcon& icon : icons) {
        if (icon.hWnd == window && icon.uID == id) {
            return &icon;
        }
    }
    return nullptr;
}

const NotifyIcon* NotificationArea::Find(win::HWND window, win::UINT id) const {
    return const_cast<NotificationArea*>(this)->Lookup(window, id);
}

void NotificationArea::Tell(const NotifyIcon& icon, win::UINT event) {
    if (icon.callbackMessage != 0) {
        windows_.Post(icon.hWnd, icon.callbackMessage, icon.uID, static_cast<win::LPARAM>(event));
    }
}

// The callback message is taken over before the balloon is handled, so a call that sets both
// reports the balloon to the new message. Fields without their flag keep their earlier values.
void NotificationArea::Apply(NotifyIcon& icon, const win::NOTIFYICONDATAW& data) {
    icon.lastSent = data;
    if ((data.uFlags & win::NIF_MESSAGE) != 0) {
        icon.callbackMessage = data.uCallbackMessage;
    }
    if ((data.uFlags & win::NIF_ICON) != 0) {
        icon.hIcon = data.hIcon;
    }
    if ((data.uFlags & win::NIF_TIP) != 0) {
        icon.tip = Text(data.szTip);
    }
    if ((data.uFlags & win::NIF_STATE) != 0) {
        // Bits outside the mask are kept: state 3 with mask 1 and dwState 2 gives (3 & ~1) | (2 &
        // 1) = 2.
        icon.state = (icon.state & ~data.dwStateMask) | (data.dwState & data.dwStateMask);
    }
    if ((data.uFlags & win::NIF_INFO) != 0) {
        std::u16string text = Text(data.szInfo);
        if (text.empty()) {
            if (icon.balloon) { // an empty text takes the balloon down
                icon.balloon.reset();
                Tell(icon, win::NIN_BALLOONHIDE);
            }
            return;
        }
        Balloon balloon;
        balloon.hWnd = icon.hWnd;
        balloon.uID = icon.uID;
        balloon.text = std::move(text);
        balloon.title = Text(data.szInfoTitle);
        balloon.infoFlags = data.dwInfoFlags;
        balloon.timeout = data.uTimeout;
        // A balloon that is already up is replaced without a NIN_BALLOONHIDE; balloonsShown keeps
        // both.
        icon.balloon = balloon;
        balloonsShown.push_back(balloon);
        Tell(icon, win::NIN_BALLOONSHOW);
    }
}

win::BOOL NotificationArea::Answer(const win::NOTIFYICONDATAW* data, win::DWORD message) {
    // Refusals come before the lookup, so a refused call leaves the icons untouched. Those for one
    // message are used up in the order planned: two with one error, then one with another, fail
    // three calls, and the fourth gets through. Spent entries stay in the list and are skipped.
    for (Fault& fault : faults_) {
        if (fault.message == message && fault.remaining > 0) {
            if (fault.remaining != kEveryCall) {
                --fault.remaining;
            }
            win::SetLastError(fault.error);
            return 0;
        }
    }
    NotifyIcon* icon = Lookup(data->hWnd, data->uID);
    switch (message) {
    case win::NIM_ADD:
        if (icon != nullptr) {
            return 0;
        }
        icons.push_back({});
        // Apply may post a balloon event using the icon's own window and uID, so both are set
        // before it runs.
        icons.back().hWnd = data->hWnd;
        icons.back().uID = data->uID;
        Apply(icons.back(), *data);
        return 1;
    case win::NIM_MODIFY:
        if (icon == nullptr) {
            return 0;
        }
        Apply(*icon, *data);
        return 1;
    case win::NIM_DELETE:
        if (icon == nullptr) {
            return 0;
        }
        if (icon->balloon) {
            Tell(*icon, win::NIN_BALLOONHIDE);
        }
        icons.erase(icons.begin() + (icon - icons.data()));
        return 1;
    case win::NIM_SETFOCUS:
        return icon != nullptr ? 1 : 0;
    case win::NIM_SETVERSION:
        if (icon == nullptr) {
            return 0;
        }
        icon->version = data->uVersion;
        return 1;
    default:
        return 0;
    }
}

win::BOOL NotificationArea::Notify(win::DWORD message, const win::NOTIFYICONDATAW* data) {
    NotifyCall call;
    call.message = message;
    if (data == nullptr) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        call.error = win::ERROR_INVALID_PARAMETER;
        calls.push_back(call);
        return 0;
    }
    call.data = *data;
    // Set in advance so that Answer can return 0 without naming an error; a planned refusal
    // overwrites it, and success clears it.
    win::SetLastError(kShellFailure);
    call.result = Answer(data, message);
    if (call.result) {
        win::SetLastError(0);
    }
    call.error = win::GetLastError();
    calls.push_back(call);
    return call.result;
}

bool NotificationArea::Click(win::HWND window, win::UINT id, win::UINT mouseMessage) {
    NotifyIcon* icon = Lookup(window, id);
    if (icon == nullptr || icon->callbackMessage == 0) {
        return false;
    }
    Tell(*icon, mouseMessage);
    return true;
}

bool NotificationArea::RightClick(win::HWND window, win::UINT id) {
    return Click(window, id, win::WM_RBUTTONDOWN) && Click(window, id, win::WM_RBUTTONUP);
}

bool NotificationArea::LeftClick(win::HWND window, win::UINT id) {
    return Click(window, id, win::WM_LBUTTONDOWN) && Click(window, id, win::WM_LBUTTONUP);
}

bool NotificationArea::DoubleClick(win::HWND window, win::UINT id) {
    return LeftClick(window, id) && Click(window, id, win::WM_LBUTTONDBLCLK) &&
           Click(window, id, win::WM_LBUTTONUP);
}

bool NotificationArea::EndBalloon(win::HWND window, win::UINT id, win::UINT how) {
    NotifyIcon* icon = Lookup(window, id);
    if (icon == nullptr || !icon->balloon) {
        return false;
    }
    icon->balloon.reset();
    Tell(*icon, how);
    return true;
}

// The icons go without balloon events, while the call log, the balloon history and the planned
// refusals stay. The new taskbar window exists before the message is posted, so a window that
// reacts finds it, and has to add its icon again with NIM_ADD because NIM_MODIFY now fails.
void NotificationArea::RecreateTaskbar() {
    icons.clear();
    windows_.CloseForeignWindow(trayWindow);
    trayWindow = AddTrayWindow(windows_);
    win::UINT taskbarCreated = windows_.RegisterMessage(u"TaskbarCreated");
    for (const Window* w : windows_.Windows()) {
        if (w->processId == kThisProcessId) {
            windows_.Post(w->hwnd, taskbarCreated, 0, 0);
        }
    }
}

} // namespace sim

namespace win {

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    sim::SystemCall call;
    return sim::Machine::Current().notificationArea.Notify(message, data);
}

} // namespace win
