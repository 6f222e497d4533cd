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

Machine& Machine::Current() {
    if (current == nullptr) {
        static Machine fallback;
        return fallback;
    }
    return *current;
}

} // namespace sim
