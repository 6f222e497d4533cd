#include "alloc_counter.h"

#include <atomic>
#include <cstddef>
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

// Every block carries its size and whether it was counted in front of it, so that its release
// takes back what its allocation added to the held bytes, on whichever thread it happens. The
// header keeps the block aligned as malloc's own blocks are.
struct alignas(std::max_align_t) Header {
    std::size_t size;
    bool counted;
};
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> heldBlocks{0};

void* Allocate(std::size_t size) {
    bool counted = counting > 0 && !InSimulatedSystemCall();
    if (counted) {
        ++allocations;
    }
    void* raw = std::malloc(sizeof(Header) + (size == 0 ? 1 : size));
    if (raw == nullptr) {
        return nullptr;
    }
    auto* header = static_cast<Header*>(raw);
    header->size = size;
    header->counted = counted;
    if (counted) {
        heldBytes += size;
        ++heldBlocks;
    }
    return header + 1;
}

void Release(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(p) - 1;
    if (header->counted) {
        heldBytes -= header->size;
        --heldBlocks;
    }
    std::free(header);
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
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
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

std::size_t HeldBytes() {
    return heldBytes;
}

std::size_t HeldBlocks() {
    return heldBlocks;
}

} // namespace harness
