// orientix.exe imports these two functions from WTSAPI32.dll; a Wine DLL override that prefers
// the program folder's WTSAPI32.dll is how the tablet stand-in enters the program's process.
// The calls themselves go on to Wine's own wtsapi32, loaded by its full path.
#include <windows.h>

namespace {

HMODULE Self() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Self), &self);
    return self;
}

// Wine's wtsapi32 from the system folder, or null; never this DLL again, which would only call
// itself.
HMODULE Wine() {
    static HMODULE wine = [] {
        wchar_t path[MAX_PATH];
        UINT n = GetSystemDirectoryW(path, MAX_PATH - 16);
        if (n == 0 || n >= MAX_PATH - 16) {
            return HMODULE{};
        }
        lstrcatW(path, L"\\wtsapi32.dll");
        HMODULE module = LoadLibraryW(path);
        return module == Self() ? HMODULE{} : module;
    }();
    return wine;
}

template <typename Function>
Function Real(const char* name) {
    HMODULE wine = Wine();
    return wine == nullptr ? nullptr
                           : reinterpret_cast<Function>(
                                 reinterpret_cast<void (*)()>(GetProcAddress(wine, name)));
}

} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI
    WTSRegisterSessionNotification(HWND window, DWORD flags) {
    auto real = Real<BOOL(WINAPI*)(HWND, DWORD)>("WTSRegisterSessionNotification");
    if (real == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return real(window, flags);
}

extern "C" __declspec(dllexport) BOOL WINAPI WTSUnRegisterSessionNotification(HWND window) {
    auto real = Real<BOOL(WINAPI*)(HWND)>("WTSUnRegisterSessionNotification");
    if (real == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return real(window);
}
