// The simulated API's own allocations are not the program's: a test that counts the program's
// heap allocations sees none from inside the simulated entry points, and every one outside.
#include "alloc_counter.h"
#include "harness.h"

#include "platform/registry.h"
#include "platform/sim/machine.h"

namespace {

class SimHeapAccounting : public harness::PlatformTest {};

TEST_F(SimHeapAccounting, SimulatedRegistryWorkIsNotCounted) {
    const char16_t* path = u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";
    sim::Machine::Current().registry.SetDword(win::HKEY_LOCAL_MACHINE, path, u"RotateBtnIndex", 3);
    harness::CountAllocations counter;
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, path, 0, win::KEY_READ, &key),
              win::ERROR_SUCCESS);
    win::DWORD value = 0;
    win::DWORD size = sizeof(value);
    ASSERT_EQ(win::RegQueryValueExW(key, u"RotateBtnIndex", nullptr, nullptr,
                                    reinterpret_cast<win::BYTE*>(&value), &size),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(counter.Count(), 0u);

    void* own = ::operator new(32); // a call, not a new-expression: never elided
    ::operator delete(own);
    EXPECT_EQ(counter.Count(), 1u);
}

} // namespace
