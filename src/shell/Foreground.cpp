#include "shell/Foreground.h"

#include "platform/input.h"
#include "platform/windows.h"

win::BOOL ForceForegroundWindow(win::HWND window) {
    if (window == nullptr || !win::IsWindow(window)) {
        return 0;
    }
    win::HWND foreground = win::GetForegroundWindow();
    if (foreground == nullptr) {
        return win::SetForegroundWindow(window);
    }
    if (foreground == window) {
        return 1;
    }

    // A thread whose input is attached to the foreground thread's may take the foreground.
    win::DWORD foregroundThread = win::GetWindowThreadProcessId(foreground, nullptr);
    win::DWORD ownThread = win::GetWindowThreadProcessId(window, nullptr);
    bool attached = false;
    if (foregroundThread != ownThread) {
        attached = win::AttachThreadInput(ownThread, foregroundThread, 1) != 0;
    }
    win::BOOL result = win::SetForegroundWindow(window);
    if (attached) {
        win::AttachThreadInput(ownThread, foregroundThread, 0);
    }
    if (win::GetForegroundWindow() == window) {
        return result;
    }

    // Last, with the foreground lock lifted for the one call, for this session only (the user
    // profile is not written). A lock time-out that cannot be read could not be put back, so
    // it is left alone.
    win::DWORD lockTimeout = 0;
    if (!win::SystemParametersInfoW(win::SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lockTimeout, 0)) {
        return result;
    }
    win::SystemParametersInfoW(win::SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    result = win::SetForegroundWindow(window);
    win::SystemParametersInfoW(win::SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                               reinterpret_cast<void*>(static_cast<win::ULONG_PTR>(lockTimeout)),
                               0);
    return result;
}
