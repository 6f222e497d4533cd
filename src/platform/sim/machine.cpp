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
    kernel.ExitThisProcess();
    deviceIo.ExitThisProcess();
    modules.ExitThisProcess();
}

Machine& Machine::Current() {
    if (current == nullptr) {
        static Machine fallback;
        return fallback;
    }
    return *current;
}

} // namespace sim
