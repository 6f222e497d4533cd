// The simulated Windows machine that the sim backend of the platform seam runs on.
//
// A test or scenario constructs a Machine; while it lives it is the current machine, and every
// win:: operation acts on it. Machines nest: the previous one is current again when it is
// destroyed. Without any, a default machine serves (as for the virtual tablet's own start).
#pragma once

#include "platform/sim/clock.h"
#include "platform/sim/debug_output.h"
#include "platform/sim/device_io.h"
#include "platform/sim/dialogs.h"
#include "platform/sim/display.h"
#include "platform/sim/embedded_controller.h"
#include "platform/sim/files.h"
#include "platform/sim/input.h"
#include "platform/sim/kernel_objects.h"
#include "platform/sim/locale.h"
#include "platform/sim/menus.h"
#include "platform/sim/modules.h"
#include "platform/sim/registry.h"
#include "platform/sim/resources.h"
#include "platform/sim/session.h"
#include "platform/sim/shell.h"
#include "platform/sim/shock_sensor_driver.h"
#include "platform/sim/version.h"
#include "platform/sim/windows.h"

#include <functional>
#include <string_view>
#include <vector>

namespace sim {

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    static Machine& Current();

    // This process exits as on Windows: its windows, classes, timers and queued messages are gone
    // without a message to any procedure, and its handles are closed. A later start on the same
    // machine finds what a new process would: the registry, the files and the other processes.
    void ExitThisProcess();
    // Runs `main` as this process with that command line (what GetCommandLineW answers), then
    // exits the process. The result is main's, the process's exit code.
    int RunProcess(std::u16string_view commandLine, const std::function<int()>& main);
    // The exit codes of the processes run so far, in order.
    std::vector<int> exitCodes;

    // Each simulated part of Windows, grouped by concern. Later parts may refer to earlier ones.
    Clock clock;
    Registry registry;
    DebugOutput debugOutput;
    FileSystem files;
    Modules modules{files};
    OsVersion version;
    Display display{files, modules};
    WindowManager windows{clock};
    Dialogs dialogs;
    Locale locale;
    EmbeddedController embeddedController; // behind the access library (access_library.h)
    ShockSensorDriver shockSensorDriver{registry, clock};
    DeviceIo deviceIo{files, shockSensorDriver};
    Input input{windows};
    NotificationArea notificationArea{windows};
    Menus menus{windows, input};
    Resources resources;
    Session session{windows};
    KernelObjects kernel{clock, windows, files};
    win::DWORD lastError = 0;

private:
    Machine* previous_;
};

} // namespace sim
