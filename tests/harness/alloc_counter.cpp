#include "alloc_counter.h"

#include <cstdlib>
#include <new>

#if defined(ORIENTIX_BACKEND_SIM)
#include "platform/sim/system_call.h"
#endif

namespace {

// The simulated Windows' own allocations are not the program's: on Windows they would not go
// through operator new at all.
bool InSimulatedSystemCall() {
#if defined(ORIENTIX_BACKEND_SIM)
    return sim::SystemCall::Active();
#else
    return false;
#endif
}

thread_local int counting = 0;
thread_local std::size_t allocations = 0;
thread_local std::size_t refusedSize = 0; // 0: none refused

void* Allocate(std::size_t size) {
    if (counting > 0 && !InSimulatedSystemCall()) {
        ++allocations;
    }
    if (size == 0) {
        size = 1;
    }
    return std::malloc(size);
}

} // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size == refusedSize ? nullptr : Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return size == refusedSize ? nullptr : Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace harness {

RefuseNothrowAllocations::RefuseNothrowAllocations(std::size_t size) : previous_(refusedSize) {
    refusedSize = size;
}

RefuseNothrowAllocations::~RefuseNothrowAllocations() {
    refusedSize = previous_;
}

CountAllocations::CountAllocations() : start_(allocations) {
    ++counting;
}

CountAllocations::~CountAllocations() {
    --counting;
}

std::size_t CountAllocations::Count() const {
    return allocations - start_;
}

} // namespace harness
