// The tablet under Wine, for the end-to-end tests (tests/e2e/README.md). Loaded into orientix.exe
// in place of WTSAPI32.dll (wtsapi32.cpp), it rebinds a few of the program's imports so that the
// program finds what a tablet has and Wine has not: the shock-sensor driver answering on the
// physical drive, and a built-in panel that turns; and, when asked, a desktop that refuses timers.
// Configured and observed through HKEY_LOCAL_MACHINE "Software\OrientixTests\Tablet", read at
// every call; every call that it does not answer itself goes on to Wine unchanged. Test-only:
// never installed.
#include "import_patch.h"

#include <shellapi.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kConfigKey[] = L"Software\\OrientixTests\\Tablet";

// The shock-sensor driver's two requests on the physical drive.
constexpr DWORD kSensorReadSample = 0x220208;
constexpr DWORD kSensorEnable = 0x22020C;

std::optional<DWORD> Setting(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kConfigKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

void Store(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kConfigKey, name, REG_DWORD, &value, sizeof(value));
}

// One line per call to the "LogFile" named in the key; the access library's stand-in can write
// to the same file, so that one record shows the machine's side in order.
void Log(const char* format, ...) {
    wchar_t file[MAX_PATH] = {};
    DWORD size = sizeof(file);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kConfigKey, L"LogFile", RRF_RT_REG_SZ, nullptr, file,
                     &size) != ERROR_SUCCESS) {
        return;
    }
    std::FILE* out = _wfopen(file, L"a");
    if (out == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fputc('\n', out);
    std::fclose(out);
}

// --- The shock-sensor driver --------------------------------------------------------------
// It answers on the physical drives only: the handles opened on "\\.\PhysicalDriveN".

std::vector<HANDLE>& Drives() {
    static std::vector<HANDLE> drives;
    return drives;
}

bool IsDrive(HANDLE handle) {
    for (HANDLE drive : Drives()) {
        if (drive == handle) {
            return true;
        }
    }
    return false;
}

HANDLE WINAPI HookCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE templateFile) {
    HANDLE handle = CreateFileW(name, access, share, security, disposition, flags, templateFile);
    if (handle != INVALID_HANDLE_VALUE && name != nullptr &&
        _wcsnicmp(name, L"\\\\.\\PhysicalDrive", 17) == 0) {
        Drives().push_back(handle);
    }
    return handle;
}

BOOL WINAPI HookCloseHandle(HANDLE handle) {
    std::vector<HANDLE>& drives = Drives();
    for (auto it = drives.begin(); it != drives.end(); ++it) {
        if (*it == handle) {
            drives.erase(it);
            break;
        }
    }
    return CloseHandle(handle);
}

BOOL Refuse(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL WINAPI HookDeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped) {
    if (!IsDrive(device) || (code != kSensorEnable && code != kSensorReadSample)) {
        return DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
    }
    // Windows cannot report the byte count of a synchronous request without somewhere to put it.
    if (returned == nullptr && overlapped == nullptr) {
        Log("DeviceIoControl 0x%08lX in=%lu out=%lu -> 0 no byte count", code, inSize, outSize);
        return Refuse(ERROR_INVALID_PARAMETER);
    }
    if (code == kSensorEnable) {
        if (in == nullptr || inSize < 8) {
            Log("DeviceIoControl 0x%08lX in=%lu out=%lu -> 0", code, inSize, outSize);
            return Refuse(ERROR_INVALID_PARAMETER);
        }
        DWORD words[2];
        std::memcpy(words, in, sizeof(words));
        if (returned != nullptr) {
            *returned = 0;
        }
        Log("DeviceIoControl 0x%08lX in=%lu out=%lu -> 1 0x%08lX 0x%08lX", code, inSize, outSize,
            words[0], words[1]);
        return TRUE;
    }
    std::optional<DWORD> sample = Setting(L"Sample");
    if (!sample) { // no sample set: no driver, as Wine has it
        return DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
    }
    if (out == nullptr || outSize < sizeof(DWORD)) {
        Log("DeviceIoControl 0x%08lX in=%lu out=%lu -> 0", code, inSize, outSize);
        return Refuse(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(out, &*sample, sizeof(DWORD));
    if (returned != nullptr) {
        *returned = sizeof(DWORD);
    }
    Log("DeviceIoControl 0x%08lX in=%lu out=%lu -> 1 0x%08lX", code, inSize, outSize, *sample);
    return TRUE;
}

// --- The built-in panel -------------------------------------------------------------------
// The first active path Wine reports becomes the built-in panel, turned as "Rotation" says (a
// DISPLAYCONFIG_ROTATION value). Applying a configuration sets "Rotation" from that path; a
// test sets it to stand for a turn by hand in the display settings.

DISPLAYCONFIG_PATH_INFO* Panel(DISPLAYCONFIG_PATH_INFO* paths, UINT32 count) {
    for (UINT32 i = 0; paths != nullptr && i < count; ++i) {
        if ((paths[i].flags & DISPLAYCONFIG_PATH_ACTIVE) != 0) {
            return &paths[i];
        }
    }
    return nullptr;
}

LONG WINAPI HookQueryDisplayConfig(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths,
                                   UINT32* modeCount, DISPLAYCONFIG_MODE_INFO* modes,
                                   DISPLAYCONFIG_TOPOLOGY_ID* topology) {
    LONG result = QueryDisplayConfig(flags, pathCount, paths, modeCount, modes, topology);
    if (result != ERROR_SUCCESS || pathCount == nullptr) {
        return result;
    }
    if (DISPLAYCONFIG_PATH_INFO* panel = Panel(paths, *pathCount)) {
        panel->targetInfo.outputTechnology = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
        if (std::optional<DWORD> rotation = Setting(L"Rotation")) {
            panel->targetInfo.rotation = static_cast<DISPLAYCONFIG_ROTATION>(*rotation);
        }
    }
    return result;
}

// "SetDisplayConfigResult", when set and not 0, refuses every configuration with that code
// without asking Wine.
LONG WINAPI HookSetDisplayConfig(UINT32 pathCount, DISPLAYCONFIG_PATH_INFO* paths, UINT32 modeCount,
                                 DISPLAYCONFIG_MODE_INFO* modes, UINT32 flags) {
    const DISPLAYCONFIG_PATH_INFO* panel = Panel(paths, pathCount);
    unsigned rotation = panel != nullptr ? static_cast<unsigned>(panel->targetInfo.rotation) : 0;
    LONG result = static_cast<LONG>(Setting(L"SetDisplayConfigResult").value_or(0));
    if (result == ERROR_SUCCESS) {
        result = SetDisplayConfig(pathCount, paths, modeCount, modes, flags);
    }
    if (result == ERROR_SUCCESS && panel != nullptr && (flags & SDC_APPLY) != 0) {
        Store(L"Rotation", rotation);
    }
    Log("SetDisplayConfig paths=%u modes=%u flags=0x%08X rotation=%u -> %ld", pathCount, modeCount,
        flags, rotation, result);
    return result;
}

// --- The window timers ----------------------------------------------------------------------
// A desktop whose user objects are spent refuses new timers. "RefusedTimerStarts" refuses that
// many more starts of the observing timer, "RefusedRetryTimerStarts" of the timer that retries
// it; each refusal counts the value down. The ids are the program's own (src/shell/MainWindow.h).

constexpr UINT_PTR kObservingTimerId = 0;
constexpr UINT_PTR kStartRetryTimerId = 1;

// Takes one refusal from the named count, if any is left.
bool TakeRefusal(const wchar_t* name) {
    std::optional<DWORD> left = Setting(name);
    if (!left || *left == 0) {
        return false;
    }
    Store(name, *left - 1);
    return true;
}

UINT_PTR WINAPI HookSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC function) {
    const wchar_t* count = id == kObservingTimerId    ? L"RefusedTimerStarts"
                           : id == kStartRetryTimerId ? L"RefusedRetryTimerStarts"
                                                      : nullptr;
    if (count != nullptr && TakeRefusal(count)) {
        Log("SetTimer %llu %u -> 0 %lu", static_cast<unsigned long long>(id), elapse,
            static_cast<unsigned long>(ERROR_NO_SYSTEM_RESOURCES));
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return 0;
    }
    UINT_PTR result = SetTimer(window, id, elapse, function);
    Log("SetTimer %llu %u -> %llu", static_cast<unsigned long long>(id), elapse,
        static_cast<unsigned long long>(result));
    return result;
}

// --- The notification area ----------------------------------------------------------------
// Wine's tray is not on the screen under Xvfb (no tray manager there), so the image the program
// hands over is recorded instead: its size and a digest (FNV-1a) of its colour pixels, 32-bit
// BGRA, top row first, which a test compares with the image drawn for that size.

std::optional<std::string> IconRecord(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return std::nullopt;
    }
    std::optional<std::string> record;
    BITMAP bitmap{};
    if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap) != 0) {
        const int width = bitmap.bmWidth;
        const int height = bitmap.bmHeight;
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height; // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        HDC screen = GetDC(nullptr);
        int rows = GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(),
                             &format, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        if (rows == height) {
            std::uint32_t digest = 2166136261u;
            for (unsigned char byte : pixels) {
                digest = (digest ^ byte) * 16777619u;
            }
            char text[64];
            std::snprintf(text, sizeof(text), "%dx%d %08X", width, height, digest);
            record = text;
        }
    }
    if (info.hbmColor != nullptr) {
        DeleteObject(info.hbmColor);
    }
    if (info.hbmMask != nullptr) {
        DeleteObject(info.hbmMask);
    }
    return record;
}

BOOL WINAPI HookShell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    if (data != nullptr && (data->uFlags & NIF_ICON) != 0) {
        std::optional<std::string> icon = IconRecord(data->hIcon);
        Log("Shell_NotifyIconW %lu icon %s", static_cast<unsigned long>(message),
            icon ? icon->c_str() : "unreadable");
    }
    return Shell_NotifyIconW(message, data);
}

// --- Binding ------------------------------------------------------------------------------

// A hook as the tables hold it; through void(*)(), the type that stands for any function.
template <typename Function>
FARPROC Entry(Function* hook) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(hook));
}

// Functions the program binds by name at run time, from User32.dll.
struct Bound {
    const char* function;
    FARPROC hook;
};

const Bound kBound[] = {
    {"QueryDisplayConfig", Entry(&HookQueryDisplayConfig)},
    {"SetDisplayConfig", Entry(&HookSetDisplayConfig)},
};

FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name) {
    FARPROC function = GetProcAddress(module, name);
    if (function == nullptr || IS_INTRESOURCE(name) || module != GetModuleHandleW(L"user32.dll")) {
        return function;
    }
    for (const Bound& bound : kBound) {
        if (std::strcmp(name, bound.function) == 0) {
            return bound.hook;
        }
    }
    return function;
}

// The program's own imports, rebound when it loads; the DLL names as its import table spells them.
struct Import {
    const char* dll;
    const char* function;
    FARPROC hook;
};

const Import kImports[] = {
    {"KERNEL32.dll", "CreateFileW", Entry(&HookCreateFileW)},
    {"KERNEL32.dll", "CloseHandle", Entry(&HookCloseHandle)},
    {"KERNEL32.dll", "DeviceIoControl", Entry(&HookDeviceIoControl)},
    {"KERNEL32.dll", "GetProcAddress", Entry(&HookGetProcAddress)},
    {"USER32.dll", "SetTimer", Entry(&HookSetTimer)},
    {"SHELL32.dll", "Shell_NotifyIconW", Entry(&HookShell_NotifyIconW)},
};

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    // The loader has bound the program's imports before it attaches its DLLs, and the program's
    // own code runs only after: every call it makes goes through the patched table.
    HMODULE program = GetModuleHandleW(nullptr);
    std::string missing;
    for (const Import& import : kImports) {
        if (PatchImport(program, import.dll, import.function,
                        reinterpret_cast<void*>(import.hook)) == nullptr) {
            missing += std::string(" ") + import.function;
        }
    }
    if (missing.empty()) {
        Log("Attached");
    } else {
        Log("Attached, not imported:%s", missing.c_str());
    }
    return TRUE;
}
