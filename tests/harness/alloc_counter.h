// Counts heap allocations made by the current thread while a CountAllocations object lives, keeps
// the bytes they hold until released, and makes chosen ones fail.
// On sim, the simulated Windows' own work inside its entry points is not counted.
// Linked into the test programs that prove a path allocates nothing.
#pragma once

#include <cstddef>

namespace harness {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

    std::size_t Count() const;

private:
    std::size_t start_;
};

// What the counted allocations hold now: the bytes asked for and the blocks, of every
// allocation made while a CountAllocations lived and not yet released.
std::size_t HeldBytes();
std::size_t HeldBlocks();

// While it lives, every non-throwing allocation of exactly this many bytes on the current
// thread fails, as when memory runs out: for the paths that must survive a failed allocation.
class RefuseNothrowAllocations {
public:
    explicit RefuseNothrowAllocations(std::size_t size);
    ~RefuseNothrowAllocations();
    RefuseNothrowAllocations(const RefuseNothrowAllocations&) = delete;
    RefuseNothrowAllocations& operator=(const RefuseNothrowAllocations&) = delete;

private:
    std::size_t previous_;
};

} // namespace harness
