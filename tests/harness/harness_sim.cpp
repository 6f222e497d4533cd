// The sim side of the harness: a fresh simulated machine per test.
#include "harness.h"

#include "platform/sim/machine.h"

namespace harness {

struct PlatformTest::Impl {
    sim::Machine machine;
};

void PlatformTest::SetUp() {
    // Constructed before the test body, so code that asks for the current machine there finds this
    // one. The shared_ptr keeps the deleter of the complete Impl, which test programs see only as
    // a declaration.
    impl_ = std::make_shared<Impl>();
}

void PlatformTest::TearDown() {
    impl_.reset();
}

struct DebugCapture::Impl {
    // An index into the machine's output, not a copy: with 3 lines at the start and 5 now, Lines
    // answers the last 2.
    std::size_t start = sim::Machine::Current().debugOutput.Count();
};

DebugCapture::DebugCapture() : impl_(std::make_unique<Impl>()) {}
DebugCapture::~DebugCapture() = default;

std::vector<std::u16string> DebugCapture::Lines() {
    auto all = sim::Machine::Current().debugOutput.Lines();
    return std::vector<std::u16string>(all.begin() + static_cast<std::ptrdiff_t>(impl_->start),
                                       all.end());
}

void DebugCapture::Clear() {
    impl_->start = sim::Machine::Current().debugOutput.Count();
}

std::size_t DebugCapture::Limit() {
    return static_cast<std::size_t>(-1);
}

} // namespace harness
