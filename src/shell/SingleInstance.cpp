/*
 * Finds out what this start is for, in a fixed order. A command switch comes first and is only
 * posted to the running copy, without touching the mutex; then the mutex shows whether a copy
 * runs, and the end switch acts on that answer. Only a start that creates the mutex itself and
 * carries neither switch becomes resident.
 */
#include "shell/SingleInstance.h"

#include "platform/errors.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/time.h"
#include "platform/windows.h"
#include "support/CDebugTrace.h"

namespace {

// Tries at most 121 times, over about two minutes; another error gives null at once. StartInstance
// reads the last error right after this returns, so no call that could change it may come between.
win::HANDLE CreateSingleInstanceMutex() {
    win::HANDLE mutex = win::CreateMutexW(nullptr, 1, kResidentName);
    // Access denied: a copy of another user's session ending, or one starting with a stricter
    // descriptor; it goes away, so wait for it a while.
    for (int retry = 0; mutex == nullptr &&
                        win::GetLastError() == static_cast<win::DWORD>(win::ERROR_ACCESS_DENIED) &&
                        retry < kMutexRetries;
         ++retry) {
        win::Sleep(kMutexRetryIntervalMs);
        mutex = win::CreateMutexW(nullptr, 1, kResidentName);
    }
    return mutex;
}

void EndPreviousInstance(const CDebugTrace& trace) {
    win::HWND previous = win::FindWindowW(kResidentName, nullptr);
    if (previous == nullptr) {
        trace.Trace(u"Preivous window not found (abnormal)", 1);
        return;
    }
    win::DWORD processId = 0;
    win::GetWindowThreadProcessId(previous, &processId);
    // Opened before the message is posted: afterwards the process might be gone and its id reused.
    // Null skips the wait.
    win::HANDLE process = win::OpenProcess(win::SYNCHRONIZE, 0, processId);
    win::PostMessageW(previous, win::WM_DESTROY, 0, 0);
    if (process != nullptr) {
        // Whether it ended or the time ran out, this start is done.
        win::WaitForSingleObject(process, kPreviousInstanceWaitMs);
        win::CloseHandle(process);
    }
    trace.Trace(u"Kill preivous window : noraml end", 1);
}

} // namespace

InstanceDecision StartInstance(const CDebugTrace& trace, CommandMessages& commandMessages,
                               const win::WCHAR* tail) {
    trace.Trace(u"Application Start", 1);
    win::InitCommonControls();
    win::ImmDisableIME(win::GetCurrentThreadId());
    RegisterCommandMessages(commandMessages);
    trace.TraceText(u"Command line option", tail, 1);

    const bool endSwitch = IsEndSwitch(tail);
    const int command = MatchCommandSwitch(tail);
    if (command >= 0) {
        win::HWND resident = win::FindWindowW(kResidentName, nullptr);
        // With no resident window the command is dropped, and this start ends with exit code 0
        // either way.
        if (resident != nullptr) {
            win::PostMessageW(resident, commandMessages.number[command], 0, 0);
        }
        return {};
    }

    win::HANDLE mutex = CreateSingleInstanceMutex();
    if (mutex == nullptr) {
        trace.Trace(u"Mutex create failed (application abnormal terminate)", 1);
        return {};
    }
    if (win::GetLastError() == static_cast<win::DWORD>(win::ERROR_ALREADY_EXISTS)) {
        trace.Trace(u"Second Instance", 1);
        if (endSwitch) {
            trace.Trace(u"Terminate the preivous instance", 1);
            // Closed before the wait, so that this handle does not keep the mutex alive once the
            // other copy has gone.
            win::CloseHandle(mutex);
            EndPreviousInstance(trace);
        }
        trace.Trace(u"Exit", 1);
        return {};
    }
    if (endSwitch) {
        trace.Trace(u"Exit", 1); // nothing was running to be ended
        return {};
    }
    return {true, 0, mutex};
}
