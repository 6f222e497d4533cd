/*
 * Lets code that loads the access library at run time drive the simulated machine's embedded
 * controller. Each exported function opens a SystemCall, fetches the current machine's controller
 * through Ec, which counts the call, and passes its arguments and the result straight through. The
 * export table pairs these functions with their names, and installing registers that table under
 * the library's path and records the folder and file name in the registry.
 */
#include "platform/sim/access_library.h"

#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

namespace sim {

namespace {

using win::DWORD;

// Only the entry points reach the controller through here: each is one call of the library.
EmbeddedController& Ec() {
    // Looked up afresh on each call, so the exports keep no state and follow whichever machine is
    // current.
    EmbeddedController& ec = Machine::Current().embeddedController;
    // Counted before the controller answers, so a call that it refuses counts as well.
    ++ec.libraryCalls;
    return ec;
}

DWORD GetVersionInfo(DWORD* version) {
    // Declared first so that it is alive before the controller is fetched and until it has
    // answered; the other exports keep the same order.
    SystemCall call;
    return Ec().GetVersionInfo(version);
}
DWORD GetECDevInfo(DWORD* information) {
    SystemCall call;
    return Ec().GetECDevInfo(information);
}
DWORD ReadECDevAS(DWORD reg, DWORD* value) {
    SystemCall call;
    return Ec().ReadECDevAS(reg, value);
}
DWORD WriteECDevAS(DWORD reg, DWORD value) {
    SystemCall call;
    return Ec().WriteECDevAS(reg, value);
}
DWORD RegisterNotifyWindowForECDevAS(win::HWND window, DWORD value) {
    SystemCall call;
    return Ec().RegisterNotifyWindowForECDevAS(window, value);
}
DWORD UnRegisterNotifyWindowForECDevAS(win::HWND window) {
    SystemCall call;
    return Ec().UnRegisterNotifyWindowForECDevAS(window);
}
DWORD GetCurrentSwitchStatus(DWORD* status) {
    SystemCall call;
    return Ec().GetCurrentSwitchStatus(status);
}
DWORD GetAntennaGainControlInfo(DWORD* information) {
    SystemCall call;
    return Ec().GetAntennaGainControlInfo(information);
}
DWORD SetAntennaGainControl(DWORD gain) {
    SystemCall call;
    return Ec().SetAntennaGainControl(gain);
}
DWORD GetAntennaGainControl() {
    SystemCall call;
    return Ec().GetAntennaGainControl();
}

// An export's address as GetProcAddress hands it out; the caller casts it back.
template <typename F>
win::FARPROC Export(F* function) {
    // The address loses its signature here, so the caller must cast it back to the exact type
    // before calling.
    return reinterpret_cast<win::FARPROC>(reinterpret_cast<void (*)()>(function));
}

} // namespace

// A new export must be added here as well, since callers find functions by these strings.
Modules::Exports AccessLibraryExports() {
    return {
        {"GetVersionInfo", Export(&GetVersionInfo)},
        {"GetECDevInfo", Export(&GetECDevInfo)},
        {"ReadECDevAS", Export(&ReadECDevAS)},
        {"WriteECDevAS", Export(&WriteECDevAS)},
        {"RegisterNotifyWindowForECDevAS", Export(&RegisterNotifyWindowForECDevAS)},
        {"UnRegisterNotifyWindowForECDevAS", Export(&UnRegisterNotifyWindowForECDevAS)},
        {"GetCurrentSwitchStatus", Export(&GetCurrentSwitchStatus)},
        {"GetAntennaGainControlInfo", Export(&GetAntennaGainControlInfo)},
        {"SetAntennaGainControl", Export(&SetAntennaGainControl)},
        {"GetAntennaGainControl", Export(&GetAntennaGainControl)},
    };
}

std::u16string InstallAccessLibrary(Machine& machine, std::u16string_view folder,
                                    std::u16string_view dllName) {
    std::u16string path = JoinPath(folder, dllName);
    machine.modules.Register(path, AccessLibraryExports());
    // Folder and file name are stored apart, so a reader has to join them to get the registered
    // path.
    machine.registry.SetString(win::HKEY_LOCAL_MACHINE, kAccessLibraryKey, u"InstPath", folder);
    machine.registry.SetString(win::HKEY_LOCAL_MACHINE, kAccessLibraryKey, u"DllName", dllName);
    return path;
}

} // namespace sim
