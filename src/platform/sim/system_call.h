// Work done inside the simulated Windows. On Windows the API keeps its bookkeeping in memory of
// its own and never calls the program's operator new; the simulation's containers do. Each
// entry point of the simulated API that the system calls in its steady work holds a SystemCall
// while it runs, so that a test counting the program's own heap allocations can leave the
// simulation's out, as they would be on Windows.
#pragma once

namespace sim {

class SystemCall {
public:
    SystemCall() noexcept { ++depth_; }
    ~SystemCall() { --depth_; }
    SystemCall(const SystemCall&) = delete;
    SystemCall& operator=(const SystemCall&) = delete;

    static bool Active() noexcept { return depth_ > 0; }

private:
    static inline thread_local int depth_ = 0;
};

} // namespace sim
