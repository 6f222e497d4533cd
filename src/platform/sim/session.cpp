#include "platform/sim/session.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

#include <algorithm>

namespace sim {

namespace {
constexpr win::DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
}

Session::Session(WindowManager& windows) : windows_(windows) {}

void Session::Change(win::WPARAM event, win::DWORD sessionId) {
    for (const Registration& r : registrations) {
        windows_.Post(r.window, win::WM_WTSSESSION_CHANGE, event, sessionId);
    }
}

namespace {
constexpr win::DWORD kRpcInvalidBinding = 1702; // RPC_S_INVALID_BINDING
} // namespace

win::BOOL Session::Register(win::HWND window, win::DWORD flags) {
    const Window* w = windows_.Get(window);
    if (w == nullptr || !w->alive) {
        win::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (refusedRegistrations > 0) {
        --refusedRegistrations;
        win::SetLastError(kRpcInvalidBinding);
        return 0;
    }
    std::erase_if(registrations, [&](const Registration& r) { return r.window == window; });
    registrations.push_back({window, flags});
    return 1;
}

win::BOOL Session::Unregister(win::HWND window) {
    unregistered.push_back(window);
    std::erase_if(registrations, [&](const Registration& r) { return r.window == window; });
    return 1;
}

} // namespace sim

namespace win {

namespace {
sim::Session& Ses() {
    return sim::Machine::Current().session;
}
} // namespace

BOOL WTSRegisterSessionNotification(HWND window, DWORD flags) {
    sim::SystemCall call;
    return Ses().Register(window, flags);
}

BOOL WTSUnRegisterSessionNotification(HWND window) {
    sim::SystemCall call;
    return Ses().Unregister(window);
}

BOOL SetProcessShutdownParameters(DWORD level, DWORD flags) {
    sim::SystemCall call;
    Ses().shutdownLevel = level;
    Ses().shutdownFlags = flags;
    return 1;
}

BOOL GetProcessShutdownParameters(DWORD* level, DWORD* flags) {
    sim::SystemCall call;
    if (level == nullptr || flags == nullptr) {
        SetLastError(998); // ERROR_NOACCESS
        return 0;
    }
    *level = Ses().shutdownLevel;
    *flags = Ses().shutdownFlags;
    return 1;
}

void InitCommonControls() {
    sim::SystemCall call;
    ++Ses().commonControlsInitialised;
}

} // namespace win
