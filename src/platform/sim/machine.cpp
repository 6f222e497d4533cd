/*
 * Keeps the current machine as a stack threaded through previous_: the constructor puts itself on
 * top and the destructor restores what was below, so machines must be destroyed in reverse order
 * of construction. RunProcess and ExitThisProcess leave that stack alone, so the same machine
 * serves the next process.
 */
#include "platform/sim/machine.h"

namespace sim {

namespace {
Machine* current = nullptr;
}

Machine::Machine() : previous_(current) {
    current = this;
}

Machine::~Machine() {
    current = previous_;
}

void Machine::ExitThisProcess() {
    windows.ExitThisProcess();
    auto ours = [this](win::HWND window) {
        const Window* w = windows.Get(window);
        return w != nullptr && w->processId == kThisProcessId;
    };
    // The shell drops the icons of windows that are gone (on Windows, at the next mouse move).
    std::erase_if(notificationArea.icons, [&](const NotifyIcon& icon) { return ours(icon.hWnd); });
    std::erase_if(session.registrations,
                  [&](const Session::Registration& r) { return ours(r.window); });
    session.shutdownLevel = 0x280;
    session.shutdownFlags = 0;
    if (ours(input.foreground)) {
        input.foreground = nullptr;
    }
    kernel.ExitThisProcess();
    deviceIo.ExitThisProcess();
    modules.ExitThisProcess();
}

int Machine::RunProcess(std::u16string_view commandLine, const std::function<int()>& main) {
    kernel.commandLine = std::u16string(commandLine);
    int code = main();
    // An exception from main skips both the exit and the recorded code.
    ExitThisProcess();
    exitCodes.push_back(code);
    return code;
}

Machine& Machine::Current() {
    if (current == nullptr) {
        // Constructing the fallback also makes it current, so later calls take the return below,
        // and a Machine constructed afterwards goes back to it when destroyed.
        static Machine fallback;
        return fallback;
    }
    return *current;
}

} // namespace sim
