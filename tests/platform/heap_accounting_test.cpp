// The simulated API's own allocations are not the program's: a test that counts the program's
// heap allocations sees none from inside the simulated entry points, and every one outside.
#include "alloc_counter.h"
#include "harness.h"

#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "platform/windows.h"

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

namespace {

// The soak compares what the program holds from day to day: a block counts from its allocation
// to its release, and what the simulated registry keeps for a new value is not the program's.
TEST_F(SimHeapAccounting, HeldBytesFollowTheProgramsBlocksOnly) {
    std::size_t before = harness::HeldBytes();
    std::size_t blocksBefore = harness::HeldBlocks();
    void* own = nullptr;
    {
        harness::CountAllocations counter;
        own = ::operator new(48);
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyExW(win::HKEY_CURRENT_USER, u"Software\\OrientixTests", 0,
                                       nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  win::ERROR_SUCCESS);
        win::DWORD value = 1;
        ASSERT_EQ(win::RegSetValueExW(key, u"Held", 0, win::REG_DWORD,
                                      reinterpret_cast<const win::BYTE*>(&value), sizeof(value)),
                  win::ERROR_SUCCESS);
        win::RegCloseKey(key);
    }
    EXPECT_EQ(harness::HeldBytes() - before, 48u);
    EXPECT_EQ(harness::HeldBlocks() - blocksBefore, 1u);
    ::operator delete(own); // released after the counter ended: still taken back
    EXPECT_EQ(harness::HeldBytes(), before);
    EXPECT_EQ(harness::HeldBlocks(), blocksBefore);
}

} // namespace

namespace {

constexpr win::UINT kAllocateMessage = win::WM_USER + 7;

win::LRESULT AllocatingProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                            win::LPARAM lParam) {
    if (message == kAllocateMessage) {
        ::operator delete(::operator new(16));
        return 1;
    }
    return win::DefWindowProcW(window, message, wParam, lParam);
}

// A window procedure is the program's own code even when the simulated Windows runs it (a sent
// message, a modal loop): what it allocates counts, what the window manager keeps does not.
TEST_F(SimHeapAccounting, TheProgramsWindowProcedureCountsInsideTheSystem) {
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = AllocatingProc;
    wc.lpszClassName = u"HeapAccountingTest";
    ASSERT_NE(win::RegisterClassExW(&wc), 0);
    win::HWND window = win::CreateWindowExW(0, u"HeapAccountingTest", u"", 0, 0, 0, 0, 0, nullptr,
                                            nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    harness::CountAllocations counter;
    EXPECT_EQ(win::SendMessageW(window, kAllocateMessage, 0, 0), 1);
    EXPECT_EQ(counter.Count(), 1u);
    ASSERT_NE(win::PostMessageW(window, kAllocateMessage, 0, 0), 0);
    win::MSG msg{};
    ASSERT_EQ(win::GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(win::DispatchMessageW(&msg), 1);
    EXPECT_EQ(counter.Count(), 2u);
}

} // namespace
