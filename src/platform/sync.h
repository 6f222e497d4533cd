// Interlocked arithmetic and events (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

struct SECURITY_ATTRIBUTES;

LONG InterlockedIncrement(LONG volatile* addend);
LONG InterlockedDecrement(LONG volatile* addend);

// Unnamed events only; WaitForSingleObject (process.h) waits for them, CloseHandle closes them.
// An auto-reset event (manualReset 0) is reset by the wait it ends.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

} // namespace win
