// The first steps of every start of the executable: the command line decides whether this
// process steers the running copy, ends it, or may become the resident copy itself, which the
// single-instance mutex then decides.
#pragma once

#include "platform/types.h"
#include "shell/CommandLine.h"

class CDebugTrace;

struct InstanceDecision {
    // This process is the resident copy: start-up goes on. Otherwise it ends with exitCode.
    bool resident = false;
    int exitCode = 0;
    // The mutex, owned by the resident copy until the process ends; never closed before.
    win::HANDLE mutex = nullptr;
};

inline constexpr int kMutexRetries = 120;
inline constexpr win::DWORD kMutexRetryIntervalMs = 1000;
// How long the end switch waits for the previous copy's process to end.
inline constexpr win::DWORD kPreviousInstanceWaitMs = 12000;

// Registers the command messages into `commandMessages` and handles the tail (the command line
// without the program name): a command switch is posted to the resident window, the end switch
// ends the resident copy.
InstanceDecision StartInstance(const CDebugTrace& trace, CommandMessages& commandMessages,
                               const win::WCHAR* tail);
