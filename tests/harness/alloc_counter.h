// Counts heap allocations made by the current thread while a CountAllocations object lives.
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

} // namespace harness
