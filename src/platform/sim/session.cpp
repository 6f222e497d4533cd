/*
 * Keeps the lists of windows that asked for session-change and power-setting messages, and
 * delivers such events when the simulation raises them. The win functions below forward to the
 * Session of the current machine; registering adds to the public lists, which Change and
 * SwitchDisplay then walk to reach the windows. Session events are posted to a window's queue,
 * whereas display changes are sent, because they carry a pointer to a record on the stack.
 */
#include "platform/sim/session.h"

#include "platform/errors.h"
#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
constexpr win::DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
}

Session::Session(WindowManager& windows) : windows_(windows) {}

// The flags stored with a registration do not filter here. A window gets one message per event,
// since Register keeps a single entry for it.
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
    // The window is checked first, so a call with a dead or unknown window does not use up one of
    // the planned refusals.
    if (refusedRegistrations > 0) {
        --refusedRegistrations;
        win::SetLastError(kRpcInvalidBinding);
        return 0;
    }
    // Registering again replaces the window's earlier entry, so the new flags are kept and no
    // event reaches it twice.
    std::erase_if(registrations, [&](const Registration& r) { return r.window == window; });
    registrations.push_back({window, flags});
    return 1;
}

win::BOOL Session::Unregister(win::HWND window) {
    unregistered.push_back(window);
    std::erase_if(registrations, [&](const Registration& r) { return r.window == window; });
    return 1;
}

namespace {

bool SameGuid(const win::GUID& a, const win::GUID& b) {
    return std::memcmp(&a, &b, sizeof(win::GUID)) == 0;
}

} // namespace

void Session::SwitchDisplay(bool on) {
    if (on == displayOn) {
        return;
    }
    displayOn = on;
    // Windows declares Data as a one-byte array that stands for a longer value; the extra bytes
    // make room for the four of the DWORD copied in below.
    struct {
        win::POWERBROADCAST_SETTING head;
        win::BYTE more[3];
    } setting{};
    setting.head.PowerSetting = win::GUID_MONITOR_POWER_ON;
    setting.head.DataLength = sizeof(win::DWORD);
    win::DWORD value = on ? 1 : 0;
    std::memcpy(setting.head.Data, &value, sizeof(value));
    // The recipients are collected before the first send because a window handling the message may
    // register or unregister, which would change the list under the loop. A window with two
    // registrations is sent the message twice.
    std::vector<win::HWND> recipients;
    for (const PowerRegistration& r : powerRegistrations) {
        if (SameGuid(r.setting, win::GUID_MONITOR_POWER_ON)) {
            recipients.push_back(r.window);
        }
    }
    for (win::HWND window : recipients) {
        windows_.Send(window, win::WM_POWERBROADCAST, win::PBT_POWERSETTINGCHANGE,
                      reinterpret_cast<win::LPARAM>(&setting.head));
    }
}

win::HPOWERNOTIFY Session::RegisterPowerSetting(win::HANDLE recipient, const win::GUID* setting,
                                                win::DWORD flags) {
    auto window = static_cast<win::HWND>(recipient);
    const Window* w = windows_.Get(window);
    if (flags != win::DEVICE_NOTIFY_WINDOW_HANDLE || w == nullptr || !w->alive ||
        setting == nullptr) {
        win::SetLastError(flags != win::DEVICE_NOTIFY_WINDOW_HANDLE || setting == nullptr
                              ? win::ERROR_INVALID_PARAMETER
                              : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Unlike Register, this keeps repeated registrations of a window side by side: the first gets
    // 0x7000, the next 0x7004, and each ends by its own handle.
    auto handle = reinterpret_cast<win::HPOWERNOTIFY>(nextPowerHandle_);
    nextPowerHandle_ += 4;
    powerRegistrations.push_back({window, *setting, handle});
    return handle;
}

win::BOOL Session::UnregisterPowerSetting(win::HPOWERNOTIFY handle) {
    auto removed = std::erase_if(powerRegistrations,
                                 [&](const PowerRegistration& r) { return r.handle == handle; });
    if (removed == 0) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        return 0;
    }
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
    // Both pointers are checked before either is written, so a failing call leaves the caller's
    // values alone.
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

HPOWERNOTIFY RegisterPowerSettingNotification(HANDLE recipient, const GUID* setting, DWORD flags) {
    sim::SystemCall call;
    return Ses().RegisterPowerSetting(recipient, setting, flags);
}

BOOL UnregisterPowerSettingNotification(HPOWERNOTIFY handle) {
    sim::SystemCall call;
    return Ses().UnregisterPowerSetting(handle);
}

} // namespace win
