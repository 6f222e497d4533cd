/*
 * Wraps the application as a process that the player can start, and gives the timeline a view into
 * it while it runs. The run and attach functions share one cell that points to the live
 * application, so the probes can be attached before there is one and simply answer with nothing.
 */
#include "program.h"

#include "engine/GravityDirection.h"
#include "platform/resources.h"
#include "platform/sim/machine.h"
#include "shell/Application.h"
#include "shell/Startup.h"

#include <memory>

namespace vt {

Program OrientixProgram() {
    // The application of the process that runs now, for the timeline's look into it.
    auto running = std::make_shared<Application*>(nullptr);
    Program program;
    // Captures the shared cell by value, which keeps it alive as long as any of the functions
    // exists.
    program.run = [running](const std::u16string& tail) {
        sim::Machine& machine = sim::Machine::Current();
        // Quoted, so that a space in the path does not split the program's name.
        std::u16string commandLine = u"\"" + machine.files.executablePath + u"\"";
        if (!tail.empty()) {
            commandLine += u" " + tail;
        }
        return machine.RunProcess(commandLine, [running] {
            Application app;
            *running = &app;
            int code = OrientixMain(app, win::GetModuleHandleW(nullptr), win::GetCommandLineW());
            *running = nullptr;
            return code;
        });
    };
    program.attach = [running](ProgramProbe& probe) {
        probe.paused = [running]() -> std::optional<bool> {
            // Until the main window exists the state is not reported at all, rather than as a
            // false.
            if (*running == nullptr || (*running)->mainWindow == nullptr) {
                return std::nullopt;
            }
            return (*running)->state.paused != 0;
        };
        probe.autoPaused = [running]() -> std::optional<bool> {
            if (*running == nullptr || (*running)->mainWindow == nullptr) {
                return std::nullopt;
            }
            return (*running)->engine.observation.autoPaused != 0;
        };
        probe.sessionActive = [running]() -> std::optional<bool> {
            if (*running == nullptr || (*running)->mainWindow == nullptr) {
                return std::nullopt;
            }
            return (*running)->state.sessionActive != 0;
        };
        probe.gravity = [running](const Reading& r) -> std::optional<int> {
            // Needs just the two thresholds, so it does not wait for the window.
            if (*running == nullptr) {
                return std::nullopt;
            }
            const AppState& state = (*running)->state;
            return ClassifyGravity(r.x, r.y, state.pitchThreshold, state.rollThreshold);
        };
    };
    return program;
}

} // namespace vt
