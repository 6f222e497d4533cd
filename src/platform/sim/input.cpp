/*
 * Decides whether the simulated machine lets this process change the foreground window, and logs
 * each foreground, attach and parameter request with its result, refused or not. The win functions
 * at the end pass their calls to the Input of the current Machine. SetForeground asks Granted,
 * which weighs the chosen lock rule against state that the other calls change: Attach edits the
 * set of attached thread pairs, and Parameters sets the lock time-out. A caller that attaches its
 * input or zeroes the time-out first can therefore be granted what was refused before.
 */
#include "platform/sim/input.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

namespace sim {

namespace {
constexpr win::DWORD ERROR_NOACCESS = 998;
constexpr win::DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

// Puts the ids in ascending order, which makes attachment symmetric: (9, 4) and (4, 9) both become
// (4, 9), so a pair attached one way round can be queried or detached the other way round.
std::pair<win::DWORD, win::DWORD> Pair(win::DWORD a, win::DWORD b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}
} // namespace

Input::Input(WindowManager& windows) : windows_(windows) {}

bool Input::Attached(win::DWORD a, win::DWORD b) const {
    return attached_.count(Pair(a, b)) != 0;
}

// A thread other than this one is known only through a window it owns, so a test must add such a
// window before Attach accepts the id.
bool Input::KnownThread(win::DWORD thread) const {
    if (thread == kThisThreadId) {
        return true;
    }
    for (const Window* w : windows_.Windows()) {
        if (w->threadId == thread) {
            return true;
        }
    }
    return false;
}

bool Input::Granted() const {
    const Window* owner = foreground == nullptr ? nullptr : windows_.Get(foreground);
    bool ownsForeground = owner != nullptr && owner->alive && owner->processId == kThisProcessId;
    // A foreground handle whose window has died counts as no foreground at all.
    bool noForeground = owner == nullptr || !owner->alive;
    switch (lock) {
    case ForegroundLock::Off:
        return true;
    case ForegroundLock::AttachOrZero:
        // The order matters: noForeground is tested first, so owner is not null when its threadId
        // is read.
        return noForeground || ownsForeground || lockTimeout == 0 ||
               Attached(kThisThreadId, owner->threadId);
    case ForegroundLock::ZeroOnly:
        return noForeground || ownsForeground || lockTimeout == 0;
    case ForegroundLock::Always:
        return false;
    }
    return false;
}

// Only a missing or dead window sets the last error; a refusal by the lock returns 0 and leaves
// the error as it was.
win::BOOL Input::SetForeground(win::HWND window) {
    win::BOOL result = 0;
    const Window* w = windows_.Get(window);
    if (w == nullptr || !w->alive) {
        win::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    } else if (Granted()) {
        foreground = window;
        result = 1;
    }
    foregroundCalls.push_back({window, result});
    return result;
}

win::BOOL Input::Attach(win::DWORD idAttach, win::DWORD idAttachTo, win::BOOL attach) {
    win::BOOL result = 0;
    if (idAttach == idAttachTo) {
        win::SetLastError(win::ERROR_ACCESS_DENIED);
    } else if (!KnownThread(idAttach) || !KnownThread(idAttachTo)) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
    } else if (attach) {
        // The set keeps one entry per pair: attaching twice succeeds twice, but a single detach
        // undoes both.
        attached_.insert(Pair(idAttach, idAttachTo));
        result = 1;
    } else if (attached_.erase(Pair(idAttach, idAttachTo)) != 0) {
        result = 1;
    } else {
        win::SetLastError(win::ERROR_ACCESS_DENIED); // not attached
    }
    attachCalls.push_back({idAttach, idAttachTo, attach, result});
    return result;
}

win::BOOL Input::Parameters(win::UINT action, win::UINT uiParam, void* param, win::UINT winIni) {
    win::BOOL result = 0;
    // A set carries its number in the pointer itself, so a null param there means a time-out of 0,
    // while for a get it is an error.
    auto value = reinterpret_cast<win::ULONG_PTR>(param);
    if (action == win::SPI_GETFOREGROUNDLOCKTIMEOUT) {
        if (param == nullptr) {
            win::SetLastError(ERROR_NOACCESS);
        } else if (!lockTimeoutReadable) {
            win::SetLastError(win::ERROR_ACCESS_DENIED);
        } else {
            *static_cast<win::DWORD*>(param) = lockTimeout;
            result = 1;
        }
    } else if (action == win::SPI_SETFOREGROUNDLOCKTIMEOUT) {
        lockTimeout = static_cast<win::DWORD>(value);
        // Without this flag only the value in force changes: after setting 0, lockTimeout is 0 and
        // the profile still holds 200000.
        if ((winIni & win::SPIF_UPDATEINIFILE) != 0) {
            lockTimeoutInProfile = lockTimeout;
        }
        result = 1;
    } else {
        win::SetLastError(win::ERROR_INVALID_PARAMETER); // not simulated
    }
    parameterCalls.push_back({action, uiParam, value, winIni, result});
    return result;
}

} // namespace sim

namespace win {

namespace {
sim::Input& In() {
    return sim::Machine::Current().input;
}
} // namespace

BOOL GetCursorPos(POINT* point) {
    sim::SystemCall call;
    if (point == nullptr) {
        return 0;
    }
    *point = In().cursor;
    return 1;
}

HWND GetForegroundWindow() {
    sim::SystemCall call;
    const sim::Window* w = sim::Machine::Current().windows.Get(In().foreground);
    return w != nullptr && w->alive ? w->hwnd : nullptr;
}

BOOL SetForegroundWindow(HWND window) {
    sim::SystemCall call;
    return In().SetForeground(window);
}

BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach) {
    sim::SystemCall call;
    return In().Attach(idAttach, idAttachTo, attach);
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* param, UINT winIni) {
    sim::SystemCall call;
    return In().Parameters(action, uiParam, param, winIni);
}

BOOL ImmDisableIME(DWORD threadId) {
    sim::SystemCall call;
    In().imeDisabled.push_back(threadId);
    return 1;
}

} // namespace win
