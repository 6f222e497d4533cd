// Debugger output, time and interlocked arithmetic.
#include "platform/debug.h"
#include "platform/sync.h"
#include "platform/time.h"

#include "platform/win32/win32_edge.h"

namespace {

// InterlockedIncrement and InterlockedDecrement are macros in the Windows headers; call them
// here, before the names are freed for the seam's own functions below.
LONG NativeIncrement(LONG volatile* addend) {
    return InterlockedIncrement(addend);
}
LONG NativeDecrement(LONG volatile* addend) {
    return InterlockedDecrement(addend);
}

} // namespace

#undef InterlockedIncrement
#undef InterlockedDecrement

namespace win {

static_assert(sizeof(SYSTEMTIME) == sizeof(::SYSTEMTIME));
static_assert(sizeof(LONG) == sizeof(::LONG));

void OutputDebugStringW(LPCWSTR text) {
    ::OutputDebugStringW(win32::W(text));
}

void GetLocalTime(SYSTEMTIME* time) {
    ::GetLocalTime(reinterpret_cast<::SYSTEMTIME*>(time));
}

void Sleep(DWORD milliseconds) {
    ::Sleep(milliseconds);
}

DWORD GetTickCount() {
    return ::GetTickCount();
}

LONG InterlockedIncrement(LONG volatile* addend) {
    return NativeIncrement(reinterpret_cast<::LONG volatile*>(addend));
}

LONG InterlockedDecrement(LONG volatile* addend) {
    return NativeDecrement(reinterpret_cast<::LONG volatile*>(addend));
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                    LPCWSTR name) {
    return ::CreateEventW(reinterpret_cast<LPSECURITY_ATTRIBUTES>(security), manualReset,
                          initialState, win32::W(name));
}

BOOL SetEvent(HANDLE event) {
    return ::SetEvent(event);
}

BOOL ResetEvent(HANDLE event) {
    return ::ResetEvent(event);
}

} // namespace win
