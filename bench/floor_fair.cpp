// The fair floor for orientix.exe's figures: floor_tray's hidden window, timer and tray icon,
// plus every platform call that Orientix makes at start-up and in each tick and could not leave
// out without changing what it does, in the same order and with the same arguments: the
// registry reads, the setting.ini and Language.ini reads (each setting read looks the file up
// again, as the settings manager does), the single-instance mutex, the shock sensor's volume
// and drive, the access library's load, binding and enabling, the display interface, the
// images and texts, the user's stored choices and, per tick, one display query, the check of the
// platform state's change notifications (the state itself read at the first tick and after a
// change), the sensor read and the antenna gain step. None of Orientix's own code
// is linked; what Orientix takes beyond this program is what its code adds.
//
// Posting WM_DESTROY to it (class "OrientixBenchFairFloor") removes the icon and ends it with 0.
//
//   floor_fair.exe [/profile <file>]
//
// With /profile it writes, when it ends, one line per start-up step: the step's name, the time
// since the process was created and the step's own time (microseconds), and the private bytes
// after it (KB). Without it no step is measured, so that the timed starts pay nothing for the
// profile.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>
#include <shellapi.h>
#include <winioctl.h>
#include <wtsapi32.h>

#include <cstdlib>
#include <cwchar>
#include <initializer_list>

namespace {

constexpr wchar_t kClassName[] = L"OrientixBenchFairFloor";
// Its own mutex and stored choices, so that it can run beside orientix.exe.
constexpr wchar_t kMutexName[] = L"OrientixBenchFairFloor";
constexpr wchar_t kUserKey[] = L"Software\\Korvane\\OrientixBenchFloor";
constexpr wchar_t kProductKey[] = L"Software\\Korvane\\Orientix";
constexpr wchar_t kCommandStem[] = L"KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3";
constexpr const wchar_t* kSwitches[] = {L"/PP", L"/PR", L"/PT", L"/AE", L"/AD", L"/AT", L"/C"};
constexpr UINT kTrayCallback = WM_APP + 0x64;
// The shock-sensor driver's requests on the physical drive.
constexpr DWORD kSampleRequest = 0x220208;
// EnableSensor sends this once with two register addresses as input and expects no output;
// kSampleRequest takes no input and returns one DWORD.
constexpr DWORD kEnableRequest = 0x22020C;
// EcCommand masks a status it has read down to these three bits before writing it back, so
// whatever else was set is dropped.
constexpr DWORD kEcKeptBits = 0x0007;
constexpr DWORD kEcBusy = 0x0008;
constexpr DWORD kEcHandshake = 0x2000;
// This mask includes kEcHandshake: 0x2000 & 0xE000 is 0x2000. A status that still shows the
// handshake bit once busy has cleared therefore counts as a failed command.
constexpr DWORD kEcErrorBits = 0xE000;

// The access library's entry points that the start-up and the tick call.
using Status = DWORD(__cdecl*)(DWORD*);
using ReadRegister = DWORD(__cdecl*)(DWORD, DWORD*);
using WriteRegister = DWORD(__cdecl*)(DWORD, DWORD);
using SetGain = DWORD(__cdecl*)(DWORD);
// EnableSensor fills these pointers. The first four must resolve or start-up ends; the last three
// may stay null, so their callers test them first.
struct AccessLibrary {
    Status getVersionInfo;
    Status getECDevInfo;
    ReadRegister readECDevAS;
    WriteRegister writeECDevAS;
    Status getCurrentSwitchStatus;
    Status getAntennaGainControlInfo;
    SetGain setAntennaGainControl;
};

using BufferSizes = LONG(WINAPI*)(UINT32, UINT32*, UINT32*);
using QueryConfig = LONG(WINAPI*)(UINT32, UINT32*, DISPLAYCONFIG_PATH_INFO*, UINT32*,
                                  DISPLAYCONFIG_MODE_INFO*, DISPLAYCONFIG_TOPOLOGY_ID*);

// State shared by start-up and the window procedure, filled in a fixed order: the drive, the
// library and sensorReady, the display functions, gainControl, the images and title, and last,
// during WM_CREATE, the interval and the icon. Later steps read what earlier ones stored, so they
// can't be reordered freely.
struct Floor {
    HANDLE drive = INVALID_HANDLE_VALUE;
    AccessLibrary library{};
    bool sensorReady = false;
    BufferSizes getDisplayConfigBufferSizes = nullptr;
    QueryConfig queryDisplayConfig = nullptr;
    bool gainControl = false;
    UINT interval = 500;
    HICON trayImages[2] = {};
    wchar_t title[512] = {};
    // Kept after NIM_ADD because WM_DESTROY passes the same structure, with the same window and
    // icon id, to NIM_DELETE.
    NOTIFYICONDATAW icon{};
};
Floor theFloor;

// The start-up profile: filled only when asked for.
struct Step {
    // Only the pointer is stored, so the text must still exist when WriteProfile runs; the callers
    // pass string literals.
    const char* name;
    LARGE_INTEGER end;
    SIZE_T privateBytes;
};
bool profiling = false;
// A complete start records 13 steps: one in StartProfile, eight in wWinMain and four in WM_CREATE.
// Mark silently drops anything beyond 16, so enlarge this array and the limit in Mark together.
Step steps[16];
int stepCount = 0;
LARGE_INTEGER profileStart;
double msBeforeEntry = 0;

void Mark(const char* name) {
    if (!profiling || stepCount == 16) {
        return;
    }
    Step& step = steps[stepCount++];
    step.name = name;
    // The time is taken before the memory query, so the cost of that query falls into the next
    // step's own time rather than this one's.
    QueryPerformanceCounter(&step.end);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof(memory));
    step.privateBytes = memory.PagefileUsage; // Wine answers 0 for PrivateUsage
}

void StartProfile() {
    // This counter value is the zero point for later steps. Time before it can't be read from the
    // counter, so it is derived below from the process creation time.
    QueryPerformanceCounter(&profileStart);
    FILETIME now;
    FILETIME created;
    FILETIME unused[3];
    GetSystemTimeAsFileTime(&now);
    if (GetProcessTimes(GetCurrentProcess(), &created, &unused[0], &unused[1], &unused[2])) {
        ULARGE_INTEGER a{{now.dwLowDateTime, now.dwHighDateTime}};
        ULARGE_INTEGER b{{created.dwLowDateTime, created.dwHighDateTime}};
        // FILETIME counts units of 100 ns, so 10000 of them make a millisecond: a difference of
        // 250000 gives 25.0. If GetProcessTimes fails, the value stays 0 and the profile starts at
        // entry.
        msBeforeEntry = static_cast<double>(a.QuadPart - b.QuadPart) / 10000.0;
    }
    // This has to be the first Mark, because WriteProfile gives the step at index 0 the time
    // before entry as its own time.
    Mark("process start to entry (loader, DLLs, runtime)");
}

void WriteProfile(const wchar_t* file) {
    HANDLE out = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    auto us = [&](LARGE_INTEGER a, LARGE_INTEGER b) {
        // Multiplying before dividing keeps the fraction: 15000 ticks at 10000000 per second give
        // 1500 microseconds, whereas dividing first would give 0.
        return static_cast<unsigned long>((b.QuadPart - a.QuadPart) * 1000000 / frequency.QuadPart);
    };
    const auto beforeEntry = static_cast<unsigned long>(msBeforeEntry * 1000);
    for (int i = 0; i < stepCount; ++i) {
        char line[256];
        // With 25000 us before entry, step 0 ending 40 us after profileStart and step 1 ending at
        // 1540 us, the rows show 25040 and 25000, then 26540 and 1500 (time since creation, own
        // time).
        unsigned long own = i == 0 ? beforeEntry : us(steps[i - 1].end, steps[i].end);
        int length = wsprintfA(line, "%s\t%lu\t%lu\t%lu\r\n", steps[i].name,
                               beforeEntry + us(profileStart, steps[i].end), own,
                               static_cast<unsigned long>(steps[i].privateBytes / 1024));
        DWORD written = 0;
        WriteFile(out, line, static_cast<DWORD>(length), &written, nullptr);
    }
    CloseHandle(out);
}

// A string value as CcRegistry reads it: its size first, then the data.
void QueryString(HKEY key, const wchar_t* name, wchar_t* text, DWORD size) {
    // The text starts empty and stays so when the value is missing, isn't REG_SZ or is too long.
    // For a MAX_PATH buffer of 520 bytes, a value of 518 bytes is read and one of 520 is refused.
    text[0] = 0;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ && bytes < size * sizeof(wchar_t)) {
        // bytes still holds the size reported by the first call and now serves as the buffer size.
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
    }
}

// One key opened for one value, as most of Orientix's reads are.
bool ReadString(HKEY root, const wchar_t* path, const wchar_t* name, wchar_t* text, DWORD size) {
    text[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    QueryString(key, name, text, size);
    RegCloseKey(key);
    // True means only that the key could be opened. The value may still be missing, which is why
    // OpenSensor also tests for empty text.
    return true;
}

// The fallback covers a missing key, a missing value, another type and data longer than a DWORD. A
// stored value equal to the fallback can't be told apart from these, so callers pick one that is
// invalid for them where it matters.
DWORD ReadDword(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM rights,
                DWORD fallback) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, rights, &key) != ERROR_SUCCESS) {
        return fallback;
    }
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        value = fallback;
    }
    RegCloseKey(key);
    return value;
}

void WriteDword(const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    // Creates the key on first use and opens it afterwards. A failure here is ignored, and the
    // choice is then simply not stored.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
        RegCloseKey(key);
    }
}

// A file beside the executable.
void ModuleFile(const wchar_t* name, wchar_t (&path)[MAX_PATH]) {
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t drive[3];
    wchar_t folder[256];
    // path is both source and destination, so drive and folder are copied out before it is
    // overwritten. The folder part keeps its closing backslash, so no separator is added:
    // C:\Tools\floor_fair.exe with Language.ini gives C:\Tools\Language.ini.
    _wsplitpath_s(path, drive, 3, folder, 256, nullptr, 0, nullptr, 0);
    wsprintfW(path, L"%s%s%s", drive, folder, name);
}

// setting.ini in the folder Language.ini names for the system's language, looked up afresh.
void SettingIni(wchar_t (&path)[MAX_PATH]) {
    wchar_t languageIni[MAX_PATH];
    ModuleFile(L"Language.ini", languageIni);
    wchar_t language[16];
    // The key is the language id as four hexadecimal digits; US English, for example, is looked up
    // as 0x0409.
    wsprintfW(language, L"0x%04x", static_cast<unsigned>(GetSystemDefaultLangID()));
    wchar_t folder[MAX_PATH];
    GetPrivateProfileStringW(L"Folder", language, L"", folder, MAX_PATH, languageIni);
    // A language without an entry falls back to Default. If that is missing too, folder stays
    // empty and the path becomes a setting.ini beside the executable.
    if (folder[0] == 0) {
        GetPrivateProfileStringW(L"Folder", L"Default", L"", folder, MAX_PATH, languageIni);
    }
    // The count is the room left without the terminator: after a folder name of 2 characters, 260
    // - 2 - 1 = 257.
    wcsncat(folder, L"\\setting.ini", MAX_PATH - wcslen(folder) - 1);
    ModuleFile(folder, path);
    // The answer is deliberately dropped. The call is one of those whose cost is being measured,
    // so removing it as unused would lower the floor.
    GetFileAttributesW(path);
}

int Setting(const wchar_t* section, const wchar_t* key) {
    wchar_t ini[MAX_PATH];
    SettingIni(ini);
    wchar_t text[512];
    GetPrivateProfileStringW(section, key, L"", text, 512, ini);
    // -1 stands for a missing or empty entry, while text that isn't a number gives 0. Callers test
    // for == 1 or <= 0, so both cases end in their default.
    return text[0] == 0 ? -1 : _wtoi(text);
}

// One command through the embedded controller's status register.
bool EcCommand(DWORD reg, DWORD value) {
    // The sequence is: read the status, raise the handshake bit beside the kept bits, write the
    // command, wait until busy clears, check for errors, then raise the handshake again. A status
    // of 0x0005, for example, is written back as 0x2005. Any failing register access ends it with
    // false.
    const AccessLibrary& ec = theFloor.library;
    DWORD status = 0;
    if (ec.readECDevAS(1, &status) != 0 ||
        ec.writeECDevAS(1, (status & kEcKeptBits) | kEcHandshake) != 0 ||
        ec.writeECDevAS(reg, value) != 0) {
        return false;
    }
    // At most 50 polls with 100 ms after each busy answer, so a controller that stays busy blocks
    // the calling thread for about 5 seconds before false is returned.
    for (int poll = 0; poll < 50; ++poll) {
        if (ec.readECDevAS(1, &status) != 0) {
            return false;
        }
        if ((status & kEcBusy) != 0) {
            Sleep(100);
            continue;
        }
        if ((status & kEcErrorBits) != 0 || ec.readECDevAS(1, &status) != 0) {
            return false;
        }
        return ec.writeECDevAS(1, (status & kEcKeptBits) | kEcHandshake) == 0;
    }
    return false;
}

bool OpenSensor() {
    wchar_t text[MAX_PATH];
    if (!ReadString(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk",
                    L"DisplayName", text, MAX_PATH) ||
        text[0] == 0) {
        return false;
    }
    // The result isn't used and text isn't read again; the lookup is made for its cost.
    ReadString(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\GLUtility", L"InstPath", text, MAX_PATH);
    wchar_t windows[MAX_PATH];
    wchar_t volume[MAX_PATH];
    wchar_t device[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    GetVolumePathNameW(windows, volume, MAX_PATH);
    wsprintfW(device, L"\\\\.\\%s", volume);
    device[wcslen(device) - 1] = 0;
    // Access 0 is enough for a query of device properties and avoids asking for read rights to the
    // raw volume.
    HANDLE handle = CreateFileW(device, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    VOLUME_DISK_EXTENTS extents{};
    DWORD returned = 0;
    BOOL answered = DeviceIoControl(handle, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0,
                                    &extents, sizeof(extents), &returned, nullptr);
    CloseHandle(handle);
    // The structure has room for one extent. On a volume that spans several disks the call reports
    // failure but can still fill in the first extent; that is accepted, and only an answer shorter
    // than the structure is refused.
    if (!answered && returned < sizeof(extents)) {
        return false;
    }
    wsprintfW(device, L"\\\\.\\PhysicalDrive%lu", extents.Extents[0].DiskNumber);
    // The handle stays open for the life of the process, because ReadSample uses it in the ticks.
    theFloor.drive = CreateFileW(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    return theFloor.drive != INVALID_HANDLE_VALUE;
}

template <typename F>
void Bind(HMODULE module, const char* name, F& entry) {
    // The detour through void (*)() avoids compiler warnings about casting between unrelated
    // function types. A name the module doesn't export leaves entry null.
    entry = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

bool EnableSensor() {
    // Both values from one opening of the key.
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\KVD71A9", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    QueryString(key, L"InstPath", folder, MAX_PATH);
    QueryString(key, L"DllName", name, MAX_PATH);
    RegCloseKey(key);
    wchar_t path[MAX_PATH];
    wsprintfW(path, L"%s\\%s", folder, name);
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // The module is never freed: the pointers in theFloor.library lead into it and are called in
    // every tick with gain control on.
    HMODULE module = LoadLibraryW(path);
    if (module == nullptr) {
        return false;
    }
    AccessLibrary& ec = theFloor.library;
    // Receives entry points that are looked up but not called, so that the number of lookups stays
    // the same.
    void (*unused)() = nullptr;
    Bind(module, "GetVersionInfo", ec.getVersionInfo);
    Bind(module, "GetECDevInfo", ec.getECDevInfo);
    Bind(module, "ReadECDevAS", ec.readECDevAS);
    Bind(module, "WriteECDevAS", ec.writeECDevAS);
    Bind(module, "RegisterNotifyWindowForECDevAS", unused);
    Bind(module, "UnRegisterNotifyWindowForECDevAS", unused);
    Bind(module, "GetCurrentSwitchStatus", ec.getCurrentSwitchStatus);
    Bind(module, "GetAntennaGainControlInfo", ec.getAntennaGainControlInfo);
    Bind(module, "SetAntennaGainControl", ec.setAntennaGainControl);
    Bind(module, "GetAntennaGainControl", unused);
    if (ec.getVersionInfo == nullptr || ec.getECDevInfo == nullptr || ec.readECDevAS == nullptr ||
        ec.writeECDevAS == nullptr) {
        return false;
    }
    DWORD value = 0;
    DWORD register0 = 0;
    // The chain stops at the first failure. Only success counts here: value is overwritten by each
    // call and not used, while register0 is needed for the enable request.
    if (ec.getVersionInfo(&value) != 0 || ec.getECDevInfo(&value) != 0 ||
        ec.readECDevAS(0, &register0) != 0 || !EcCommand(1, 1) || ec.readECDevAS(2, &value) != 0) {
        return false;
    }
    theFloor.sensorReady = true;
    // Two addresses derived from register 0, the base plus 4 first and then the base: 0x1600 would
    // give {0x1604, 0x1600}.
    DWORD input[2] = {register0 + 4, register0};
    DWORD returned = 0;
    DeviceIoControl(theFloor.drive, kEnableRequest, input, sizeof(input), nullptr, 0, &returned,
                    nullptr);
    // Neither the enable request nor this command is checked; from here on the function reports
    // success whatever they answer. The command can still wait as long as EcCommand's polling
    // allows.
    EcCommand(1, 7);
    return true;
}

bool BindDisplay() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    // User32 is already loaded in this process, so this only raises its reference count.
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (user32 == nullptr) {
        return false;
    }
    void (*unused)() = nullptr;
    Bind(user32, "GetDisplayConfigBufferSizes", theFloor.getDisplayConfigBufferSizes);
    Bind(user32, "QueryDisplayConfig", theFloor.queryDisplayConfig);
    Bind(user32, "SetDisplayConfig", unused);
    Bind(user32, "DisplayConfigGetDeviceInfo", unused);
    return theFloor.getDisplayConfigBufferSizes != nullptr &&
           theFloor.queryDisplayConfig != nullptr;
}

// One display query: whether the desktop is on one built-in panel, and its rotation.
bool QueryDisplay(bool& singlePanel, DISPLAYCONFIG_ROTATION& rotation) {
    UINT32 pathCount = 0;
    UINT32 modeCount = 0;
    if (theFloor.getDisplayConfigBufferSizes(QDC_ALL_PATHS, &pathCount, &modeCount) !=
        ERROR_SUCCESS) {
        return false;
    }
    // One extra element keeps the allocation from having size zero when a count is 0.
    auto* paths = static_cast<DISPLAYCONFIG_PATH_INFO*>(
        std::calloc(pathCount + 1, sizeof(DISPLAYCONFIG_PATH_INFO)));
    auto* modes = static_cast<DISPLAYCONFIG_MODE_INFO*>(
        std::calloc(modeCount + 1, sizeof(DISPLAYCONFIG_MODE_INFO)));
    // If the configuration grows between the two calls, the buffers are too small and the query
    // fails, which the tick treats as no answer. Requiring a path makes the reads of paths[0]
    // below valid.
    bool answered = theFloor.queryDisplayConfig(QDC_ALL_PATHS, &pathCount, paths, &modeCount, modes,
                                                nullptr) == ERROR_SUCCESS &&
                    pathCount > 0;
    if (answered) {
        int active = 0;
        // QDC_ALL_PATHS also lists inactive source and target combinations, so the active ones
        // must be counted; pathCount alone says nothing about how many displays are in use.
        for (UINT32 i = 0; i < pathCount; ++i) {
            active += (paths[i].flags & DISPLAYCONFIG_PATH_ACTIVE) != 0 ? 1 : 0;
        }
        singlePanel = active == 1 && paths[0].targetInfo.outputTechnology ==
                                         DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
        rotation = paths[0].targetInfo.rotation;
    }
    std::free(paths);
    std::free(modes);
    // On false the two output arguments are untouched, so the caller must initialise them, as Tick
    // does.
    return answered;
}

bool ReadSample(DWORD& word) {
    DWORD returned = 0;
    return theFloor.drive != INVALID_HANDLE_VALUE &&
           DeviceIoControl(theFloor.drive, kSampleRequest, nullptr, 0, &word, sizeof(word),
                           &returned, nullptr) != 0;
}

// The platform-state reads of a tick: the dock and the tablet-mode switch.
void ReadPlatformState() {
    constexpr wchar_t kButtons[] = L"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters"
                                   L"\\Buttons";
    for (const wchar_t* index : {L"DockBtnIndex", L"RotateBtnIndex"}) {
        DWORD button = ReadDword(HKEY_LOCAL_MACHINE, kButtons, index, KEY_READ, 0xFFFFFFFFu);
        // A missing index and the value 255 both mean there is no such button, so no subkey is
        // read for it.
        if (button == 0xFFFFFFFFu || button == 255) {
            continue;
        }
        wchar_t path[MAX_PATH];
        wsprintfW(path, L"%s\\%lu", kButtons, button);
        for (const wchar_t* value : {L"SwitchReportState", L"SwitchState1", L"SwitchState2"}) {
            // The values are dropped; nothing in this program depends on them. An index of 3 leads
            // to the subkey Buttons\3.
            ReadDword(HKEY_LOCAL_MACHINE, path, value, KEY_READ, 0);
        }
    }
}

// The platform state's keys, watched for changes: read again only when one reports a change.
struct StateWatch {
    const wchar_t* path;
    HKEY key = nullptr;
    HANDLE event = nullptr;
    // True while a notification request is outstanding. A registry notification fires once, so it
    // must be requested again after each change.
    bool armed = false;
};
StateWatch stateWatches[2] = {
    {L"Software\\Korvane\\PXM"},
    {L"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons"}};

void FollowPlatformState() {
    bool changed = false;
    for (StateWatch& w : stateWatches) {
        // A timeout of 0 only polls, so the tick never waits here. The event resets itself when
        // the wait succeeds, leaving it ready for the next request.
        if (w.armed && WaitForSingleObject(w.event, 0) == WAIT_OBJECT_0) {
            w.armed = false;
        }
        if (w.armed) {
            continue;
        }
        // Set for every key that isn't armed, not just one that fired. The first call therefore
        // reads the state, and a key that can't be opened or watched causes a retry and a fresh
        // read at each call.
        changed = true;
        if (w.event == nullptr) {
            w.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        }
        if (w.key == nullptr) {
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, w.path, 0, KEY_NOTIFY, &w.key);
        }
        w.armed = w.key != nullptr &&
                  RegNotifyChangeKeyValue(w.key, TRUE,
                                          REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                          w.event, TRUE) == ERROR_SUCCESS;
    }
    if (changed) {
        // Reading comes after re-arming, so a change made during the read signals the new request
        // and is picked up by the next call.
        ReadPlatformState();
    }
}

void Tick() {
    bool singlePanel = false;
    DISPLAYCONFIG_ROTATION rotation = DISPLAYCONFIG_ROTATION_IDENTITY;
    bool sampled = false;
    DWORD word = 0;
    bool queried = QueryDisplay(singlePanel, rotation); // one query serves the whole tick
    // The sensor and platform state matter only while the built-in panel is the sole display;
    // otherwise a sample is read later, and only if the gain step needs one.
    if (queried && singlePanel) {
        FollowPlatformState();
        sampled = ReadSample(word);
    }
    if (!theFloor.gainControl) {
        return;
    }
    DWORD status = 0;
    bool cradle = theFloor.library.getCurrentSwitchStatus != nullptr &&
                  theFloor.library.getCurrentSwitchStatus(&status) == 0 && (status & 0x200) != 0;
    // In the cradle, or with the display turned by 180 degrees, the gain is passed without a
    // sample. Otherwise a sample is required: the one already read counts, and if a new read fails
    // the gain is left alone.
    if (!cradle && !(queried && rotation == DISPLAYCONFIG_ROTATION_ROTATE180)) {
        if (!sampled && !ReadSample(word)) {
            return;
        }
    }
    if (theFloor.library.setAntennaGainControl != nullptr) {
        theFloor.library.setAntennaGainControl(1);
    }
}

void ReadRunSettings() {
    for (const wchar_t* key : {L"VarexMode", L"DirectioLimit_0", L"DirectioLimit_90",
                               L"DirectioLimit_180", L"DirectioLimit_270", L"EnableBalloonPause"}) {
        Setting(L"System", key);
    }
    for (const wchar_t* key :
         {L"GrvSensitivityTime", L"GrvSensitivityPitch", L"GrvSensitivityRoll"}) {
        Setting(L"DefaultSetting", key);
    }
    DWORD information = 0;
    // Requires EnableSensor to have run. Gain control needs both bit 0 of the library's answer and
    // EnableGainControl equal to 1; a missing entry reads as -1 and leaves it off.
    if (theFloor.sensorReady && theFloor.library.getAntennaGainControlInfo != nullptr &&
        theFloor.library.getAntennaGainControlInfo(&information) == 0 && (information & 1) != 0) {
        theFloor.gainControl = Setting(L"System", L"EnableGainControl") == 1;
        Setting(L"DefaultSetting", L"GainControlRange");
    }
    Setting(L"System", L"HideTTIcon");
    Setting(L"System", L"DisableTTIconColorChange");
}

void LoadImagesAndTexts(HINSTANCE instance) {
    for (int i = 0; i < 2; ++i) {
        theFloor.trayImages[i] = static_cast<HICON>(LoadImageW(
            instance, MAKEINTRESOURCEW(i == 0 ? 108 : 129), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    }
    wchar_t ini[MAX_PATH];
    // The file is located once for all eight texts, unlike Setting, which repeats the lookup for
    // each value.
    SettingIni(ini);
    wchar_t text[512];
    for (const wchar_t* key :
         {L"IDS_APP_TITLE", L"IDS_MENU_PAUSE", L"IDS_MENU_RESUME", L"IDS_MENU_AUTOPAUSE",
          L"IDS_MENU_CALIBRATION", L"IDS_MENU_HELP", L"IDS_MENU_EXIT", L"IDS_MENU_BALLOON_PAUSE"}) {
        GetPrivateProfileStringW(L"Daemon", key, L"", text, 512, ini);
        // The first text that isn't empty becomes the title: normally IDS_APP_TITLE, or the next
        // entry that has text if that one is missing.
        if (theFloor.title[0] == 0) {
            lstrcpynW(theFloor.title, text, 512);
        }
    }
}

// A stored choice, or the setting.ini default when none is stored; written back at once.
void RestoreChoice(const wchar_t* name, const wchar_t* defaultKey) {
    DWORD value = ReadDword(HKEY_CURRENT_USER, kUserKey, name, KEY_ALL_ACCESS, 0xFFFFFFFFu);
    // Only 0 and 1 are valid choices. The missing marker 0xFFFFFFFF and a stray value such as 7
    // both fail this test and are replaced by the default.
    if (value > 1) {
        value = Setting(L"DefaultSetting", defaultKey) == 1 ? 1 : 0;
    }
    WriteDword(name, value);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // WM_CREATE is sent from inside CreateWindowExW, so everything in this case finishes
        // before wWinMain reaches its message loop.
        Mark("window creation up to WM_CREATE (the first window)");
        RestoreChoice(L"Pause", L"Pause");
        RestoreChoice(L"AutoPause", L"AutoPause");
        RestoreChoice(L"BalloonPause", L"ShowBalloonPause");
        Mark("stored choices (registry, setting.ini)");
        WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
        int interval = Setting(L"DefaultSetting", L"ObserveInterval");
        // A missing entry (-1), a zero and text that isn't a number all give 500 ms, so the timer
        // never gets an interval of 0.
        theFloor.interval = interval <= 0 ? 500 : static_cast<UINT>(interval);
        SetTimer(window, 0, theFloor.interval, nullptr);
        Mark("session notification, interval, timer");
        NOTIFYICONDATAW& icon = theFloor.icon;
        icon.cbSize = sizeof(icon);
        icon.hWnd = window;
        icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        icon.uCallbackMessage = kTrayCallback;
        icon.hIcon = theFloor.trayImages[0];
        // The length includes the terminator, so a longer title is cut to 127 characters.
        lstrcpynW(icon.szTip, theFloor.title, 128);
        Shell_NotifyIconW(NIM_ADD, &icon);
        WriteDword(L"InitStatus", 0);
        Mark("tray icon, start-up status");
        return 0;
    }
    case WM_TIMER:
        Tick();
        return 0;
    case WM_DESTROY:
        KillTimer(window, 0);
        WTSUnRegisterSessionNotification(window);
        Shell_NotifyIconW(NIM_DELETE, &theFloor.icon);
        // Makes GetMessageW return 0, which ends the loop in wWinMain; the 0 passed here becomes
        // the exit code.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    // The option needs a space on both sides, and everything after the second one is taken as the
    // file name, including any quotation marks or further arguments.
    const wchar_t* profileFile = wcsstr(GetCommandLineW(), L" /profile ");
    profiling = profileFile != nullptr;
    if (profiling) {
        StartProfile();
    }

    // What Orientix does before its entry point: the library search, the trace level, the
    // taskbar's message and the product type.
    SetDllDirectoryW(L"");
    ReadDword(HKEY_LOCAL_MACHINE, kProductKey, L"DebugLevel", KEY_READ, 0);
    RegisterWindowMessageW(L"TaskbarCreated");
    wchar_t text[MAX_PATH];
    ReadString(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\PXM", L"InstallDir", text, MAX_PATH);
    ReadDword(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\PXM", L"Type", KEY_READ, 0);
    Mark("process-wide objects: trace level, TaskbarCreated, product type");

    InitCommonControls();
    // Has to precede the creation of the thread's first top-level window to take effect.
    ImmDisableIME(GetCurrentThreadId());
    for (const wchar_t* command : kSwitches) {
        wchar_t name[128];
        wsprintfW(name, L"%s%s", kCommandStem, command);
        CharUpperW(name);
        RegisterWindowMessageW(name);
    }
    // The handle is kept until the process ends, so the name exists for as long as the program
    // runs. GetLastError must be read directly after the call; a second instance leaves with 0 and
    // writes no profile.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    Mark("common controls, input method, command messages, mutex");

    if (!OpenSensor()) {
        return 1;
    }
    Mark("sensor: driver key, volume, extents, physical drive");
    if (!EnableSensor()) {
        return 1;
    }
    Mark("access library: load, bind, enable the sensor");
    if (!BindDisplay()) {
        return 1;
    }
    Mark("display interface: version, bind");
    ReadRunSettings();
    // Levels are shut down from high to low and the default is 0x280, so at 0x100 this process is
    // told to close after ordinary programs.
    SetProcessShutdownParameters(0x100, 0);
    Mark("run settings (setting.ini)");
    LoadImagesAndTexts(instance);
    Mark("tray images and texts");

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(107));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kClassName;
    if (RegisterClassExW(&wc) == 0) {
        return 1;
    }
    Mark("window class");
    // WS_VISIBLE is absent and the size is zero, so nothing appears on screen; the window exists
    // to receive timer and tray messages.
    if (CreateWindowExW(0, kClassName, L"", WS_POPUP | WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr,
                        instance, nullptr) == nullptr) {
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (profiling) {
        // The marker is 10 characters long including both spaces, so this points at the first
        // character of the file name.
        WriteProfile(profileFile + 10);
    }
    return static_cast<int>(msg.wParam);
}
