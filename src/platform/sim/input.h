// The foreground window, the cursor and the input method of the simulated machine.
//
// The foreground lock decides whether SetForegroundWindow is granted, as Windows decides it for
// a process that did not receive the last input: a test picks the rule, so every way of
// bringing a window forward can be exercised.
#pragma once

#include "platform/input.h"

#include <set>
#include <utility>
#include <vector>

namespace sim {

class WindowManager;

enum class ForegroundLock {
    Off,          // every request is granted
    AttachOrZero, // granted when this thread's input is attached to the foreground thread, or
                  // the lock time-out is 0
    ZeroOnly,     // granted only when the lock time-out is 0
    Always,       // never granted
};

class Input {
public:
    explicit Input(WindowManager& windows);

    win::HWND foreground = nullptr;
    win::POINT cursor{0, 0};

    // Under AttachOrZero and ZeroOnly a request is also granted when there is no foreground
    // window or this process already owns it.
    ForegroundLock lock = ForegroundLock::Off;
    win::DWORD lockTimeout = 200000;          // in force now (the Windows default)
    win::DWORD lockTimeoutInProfile = 200000; // what the user profile holds
    bool lockTimeoutReadable = true;          // false: reading it fails

    struct ForegroundCall {
        win::HWND window;
        win::BOOL result;
    };
    struct AttachCall {
        win::DWORD idAttach;
        win::DWORD idAttachTo;
        win::BOOL attach;
        win::BOOL result;
    };
    struct ParameterCall {
        win::UINT action;
        win::UINT uiParam;
        win::ULONG_PTR param; // the value for a set, the pointer for a get
        win::UINT winIni;
        win::BOOL result;
    };
    std::vector<ForegroundCall> foregroundCalls;
    std::vector<AttachCall> attachCalls;
    std::vector<ParameterCall> parameterCalls;
    std::vector<win::DWORD> imeDisabled; // ImmDisableIME's thread ids, in order

    bool Attached(win::DWORD a, win::DWORD b) const;

    // The seam's operations.
    win::BOOL SetForeground(win::HWND window);
    win::BOOL Attach(win::DWORD idAttach, win::DWORD idAttachTo, win::BOOL attach);
    win::BOOL Parameters(win::UINT action, win::UINT uiParam, void* param, win::UINT winIni);

private:
    bool KnownThread(win::DWORD thread) const;
    bool Granted() const;

    WindowManager& windows_;
    std::set<std::pair<win::DWORD, win::DWORD>> attached_; // (lower id, higher id)
};

} // namespace sim
