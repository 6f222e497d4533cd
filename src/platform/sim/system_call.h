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

    // The program's own code called back from inside the simulated Windows (a window
    // procedure run by a modal loop or a sent message) is the program's again.
    class Outside {
    public:
        Outside() noexcept : saved_(depth_) { depth_ = 0; }
        ~Outside() { depth_ = saved_; }
        Outside(const Outside&) = delete;
        Outside& operator=(const Outside&) = delete;

    private:
        int saved_;
    };

private:
    static inline thread_local int depth_ = 0;
};

} // namespace sim
