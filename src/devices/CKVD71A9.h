// CKVD71A9: finds the maker's KVD71A9 ACPI extras access library through the registry, loads it
// and binds its ten entry points. Each entry point answers a 32-bit status, 0 for success.
#pragma once

#include "platform/modules.h"

#include <memory>

class CKVD71A9 {
public:
    using GetVersionInfoProc = win::DWORD (*)(win::DWORD* version);
    using GetECDevInfoProc = win::DWORD (*)(win::DWORD* information);
    using ReadECDevASProc = win::DWORD (*)(win::DWORD reg, win::DWORD* value);
    using WriteECDevASProc = win::DWORD (*)(win::DWORD reg, win::DWORD value);
    using RegisterNotifyWindowForECDevASProc = win::DWORD (*)(win::HWND window, win::DWORD value);
    using UnRegisterNotifyWindowForECDevASProc = win::DWORD (*)(win::HWND window);
    using GetCurrentSwitchStatusProc = win::DWORD (*)(win::DWORD* status);
    using GetAntennaGainControlInfoProc = win::DWORD (*)(win::DWORD* information);
    using SetAntennaGainControlProc = win::DWORD (*)(win::DWORD gain);
    using GetAntennaGainControlProc = win::DWORD (*)();

    // The longest joined path that is taken.
    static constexpr int kMaxPathLength = 520;

    CKVD71A9() = default;
    CKVD71A9(const CKVD71A9&) = delete;
    CKVD71A9& operator=(const CKVD71A9&) = delete;
    virtual ~CKVD71A9();

    // HKEY_LOCAL_MACHINE "SOFTWARE\Korvane\KVD71A9": "InstPath", a backslash, "DllName".
    // 1 when a path was found and stored in libraryPath, else 0.
    virtual int ReadLibraryPath();
    // 1 when the library is loaded and the six required entry points are bound, else 0.
    int Load();

    win::HMODULE libraryModule = nullptr;
    std::unique_ptr<win::WCHAR[]> libraryPath;

    // Null while not bound. The last four may be missing from a library that is still usable.
    GetVersionInfoProc GetVersionInfo = nullptr;
    GetECDevInfoProc GetECDevInfo = nullptr;
    ReadECDevASProc ReadECDevAS = nullptr;
    WriteECDevASProc WriteECDevAS = nullptr;
    RegisterNotifyWindowForECDevASProc RegisterNotifyWindowForECDevAS = nullptr;
    UnRegisterNotifyWindowForECDevASProc UnRegisterNotifyWindowForECDevAS = nullptr;
    GetCurrentSwitchStatusProc GetCurrentSwitchStatus = nullptr;
    GetAntennaGainControlInfoProc GetAntennaGainControlInfo = nullptr;
    SetAntennaGainControlProc SetAntennaGainControl = nullptr;
    GetAntennaGainControlProc GetAntennaGainControl = nullptr;

private:
    bool RequiredBound() const;
};
