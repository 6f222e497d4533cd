// KVD71A9.dll: a stand-in for the maker's ACPI extras access library on Windows, answering its
// ten entry points with the simulated machine's embedded-controller model. Configured from
// HKEY_LOCAL_MACHINE "Software\OrientixTests\KVD71A9" at every call (README.md beside this file).
#include "platform/registry.h"
#include "platform/sim/embedded_controller.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

using win::DWORD;

constexpr const char16_t* kConfigKey = u"Software\\OrientixTests\\KVD71A9";

struct Config {
    std::u16string logFile;
};

// Writes to value only on success, that is for a REG_DWORD of exactly four bytes. Callers pass the
// model's fields directly, so a value that is absent or of another type leaves the field as it
// was; deleting it from the key does not bring a default back.
bool ReadDword(win::HKEY key, const char16_t* name, DWORD& value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (win::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&data),
                              &size) != win::ERROR_SUCCESS ||
        type != win::REG_DWORD || size != sizeof(data)) {
        return false;
    }
    value = data;
    return true;
}

// Returns an empty string for a value that is absent, of another type or too long for the buffer.
std::u16string ReadString(win::HKEY key, const char16_t* name) {
    char16_t buffer[520] = {};
    DWORD type = 0;
    // One character is held back from the size: the registry may store a string without its
    // terminator, and the zeroed last element then ends it.
    DWORD size = sizeof(buffer) - sizeof(char16_t);
    if (win::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(buffer),
                              &size) != win::ERROR_SUCCESS ||
        type != win::REG_SZ) {
        return {};
    }
    return buffer;
}

sim::EmbeddedController& Model() {
    static sim::EmbeddedController model;
    return model;
}

Config& Settings() {
    static Config config;
    return config;
}

// Applies the configuration key to the model; the model's state (the command in progress, the
// mode bits) carries over from call to call.
sim::EmbeddedController& Configured() {
    sim::EmbeddedController& ec = Model();
    win::HKEY key = nullptr;
    // Without the key, the model and the log file stay as the last successful reading left them.
    if (win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, kConfigKey, 0, win::KEY_READ, &key) !=
        win::ERROR_SUCCESS) {
        return ec;
    }
    DWORD value = 0;
    ReadDword(key, u"Version", ec.version);
    ReadDword(key, u"DevInfo", ec.deviceInfo);
    ReadDword(key, u"SwitchStatus", ec.switchStatus);
    ReadDword(key, u"GainInfo", ec.gainInfo);
    // Registers are set through a method, so the value is read into a local first and applied only
    // if present. This happens again at each call, before the entry point acts on the model.
    if (ReadDword(key, u"Register0", value)) {
        ec.SetRegister(0, value);
    }
    if (ReadDword(key, u"Register2", value)) {
        ec.SetRegister(2, value);
    }
    if (ReadDword(key, u"BusyPolls", value)) {
        // All bits set selects the marker for a command that never finishes. Any other value loses
        // its top bit so that it fits a non-negative int: 0x80000005 becomes 5.
        ec.commandOutcome.busyPolls = value == 0xFFFFFFFFu ? sim::EmbeddedController::kNeverClears
                                                           : static_cast<int>(value & 0x7FFFFFFF);
    }
    ReadDword(key, u"ErrorBits", ec.commandOutcome.errorBits);
    // Unlike the numbers above, a missing value takes effect here: the path becomes empty and
    // logging stops.
    Settings().logFile = ReadString(key, u"LogFile");
    win::RegCloseKey(key);
    return ec;
}

// Uses the path that Configured() stored, so an entry point must call that first. Opening and
// closing the file for each line puts the line on disk at once and lets other writers append in
// between.
void Log(const char* format, ...) {
    const std::u16string& file = Settings().logFile;
    if (file.empty()) {
        return;
    }
    std::FILE* out = _wfopen(reinterpret_cast<const wchar_t*>(file.c_str()), L"a");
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

// Lets the entry points log a result without testing the pointer; a logged 0 can therefore also
// mean that the caller passed null.
DWORD Out(const DWORD* value) {
    return value == nullptr ? 0 : *value;
}

} // namespace

// C linkage keeps the exported names free of C++ mangling, so that they can be looked up by their
// plain names.
#define KVD71A9_EXPORT extern "C" __declspec(dllexport)

#ifdef KVD71A9_NEEDS_COMPANION
extern "C" __declspec(dllimport) DWORD KVCompanionVersion();
#endif

KVD71A9_EXPORT DWORD GetVersionInfo(DWORD* version) {
#ifdef KVD71A9_NEEDS_COMPANION
    // The import that makes the loader look for KVCompanion.dll.
    if (KVCompanionVersion() != 1) {
        // Leaves before the configuration is read, so this outcome is not logged.
        return 1;
    }
#endif
    // The other entry points follow the same order: configure, ask the model, log, return the
    // model's answer unchanged.
    DWORD status = Configured().GetVersionInfo(version);
    Log("GetVersionInfo -> %u 0x%08X", status, Out(version));
    return status;
}

KVD71A9_EXPORT DWORD GetECDevInfo(DWORD* information) {
    DWORD status = Configured().GetECDevInfo(information);
    Log("GetECDevInfo -> %u 0x%08X", status, Out(information));
    return status;
}

KVD71A9_EXPORT DWORD ReadECDevAS(DWORD reg, DWORD* value) {
    DWORD status = Configured().ReadECDevAS(reg, value);
    Log("ReadECDevAS %u -> %u 0x%08X", reg, status, Out(value));
    return status;
}

KVD71A9_EXPORT DWORD WriteECDevAS(DWORD reg, DWORD value) {
    DWORD status = Configured().WriteECDevAS(reg, value);
    // Arguments stand before the arrow and the result after it: writing 1 to register 2 with
    // result 0 logs "WriteECDevAS 2 0x00000001 -> 0".
    Log("WriteECDevAS %u 0x%08X -> %u", reg, value, status);
    return status;
}

KVD71A9_EXPORT DWORD RegisterNotifyWindowForECDevAS(win::HWND window, DWORD value) {
    DWORD status = Configured().RegisterNotifyWindowForECDevAS(window, value);
    Log("RegisterNotifyWindowForECDevAS %p %u -> %u", static_cast<void*>(window), value, status);
    return status;
}

KVD71A9_EXPORT DWORD UnRegisterNotifyWindowForECDevAS(win::HWND window) {
    DWORD status = Configured().UnRegisterNotifyWindowForECDevAS(window);
    Log("UnRegisterNotifyWindowForECDevAS %p -> %u", static_cast<void*>(window), status);
    return status;
}

KVD71A9_EXPORT DWORD GetCurrentSwitchStatus(DWORD* status) {
    // The parameter already has the name status, so the return code is called result here.
    DWORD result = Configured().GetCurrentSwitchStatus(status);
    Log("GetCurrentSwitchStatus -> %u 0x%08X", result, Out(status));
    return result;
}

KVD71A9_EXPORT DWORD GetAntennaGainControlInfo(DWORD* information) {
    DWORD status = Configured().GetAntennaGainControlInfo(information);
    Log("GetAntennaGainControlInfo -> %u 0x%08X", status, Out(information));
    return status;
}

KVD71A9_EXPORT DWORD SetAntennaGainControl(DWORD gain) {
    DWORD status = Configured().SetAntennaGainControl(gain);
    Log("SetAntennaGainControl %u -> %u", gain, status);
    return status;
}

KVD71A9_EXPORT DWORD GetAntennaGainControl() {
    // There is no output pointer: the returned number is the only answer, and the log line has
    // nothing beside it.
    DWORD status = Configured().GetAntennaGainControl();
    Log("GetAntennaGainControl -> %u", status);
    return status;
}
