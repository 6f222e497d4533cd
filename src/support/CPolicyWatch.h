// CPolicyWatch: Orientix's policy values, machine's and user's, as last seen, and when Group
// Policy has changed them. Both keys are watched (through the nearest key above while one is
// absent, as Group Policy creates and deletes them); a reported change counts only when a value of
// the settings' table differs from the last look, so that changes elsewhere under a watched key
// above cost one read and nothing else. While a key cannot be watched it is looked at every few
// seconds.
#pragma once

#include "platform/types.h"
#include "support/CKeyWatch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CPolicyWatch {
public:
    CPolicyWatch();
    CPolicyWatch(const CPolicyWatch&) = delete;
    CPolicyWatch& operator=(const CPolicyWatch&) = delete;

    // Starts watching and takes the values the start-up reads.
    void Start();
    // Whether a policy value differs from the last look (then taken as the new one).
    bool TakeChange();
    // Looks at the values again now, whatever was reported.
    void Refresh();

    // The value of the table's row as last seen: of the local machine (scope 0) or the current
    // user (1); kAbsent, kNotANumber, or the REG_DWORD.
    static constexpr std::int64_t kAbsent = -1;
    static constexpr std::int64_t kNotANumber = -2;
    std::int64_t Value(std::size_t row, int scope) const;
    // The events a change signals, for a loop that waits on them (null before Start).
    win::HANDLE WaitHandle(int index) const { return watches[index].WaitHandle(); }
    static constexpr int kWaitHandleCount = 2;
    bool IsWatching() const { return watches[0].IsArmed() && watches[1].IsArmed(); }
    // The armed watches' events, for the loop's wait; their count (at most kWaitHandleCount).
    std::size_t WaitHandles(win::HANDLE* handles, std::size_t room) const;
    // The loop's wait woke on `handle`: whether it is one of these watches' (the next
    // TakeChange then looks).
    bool TakeSignal(win::HANDLE handle);

    static constexpr std::uint32_t kRetryMs = 2000;

private:
    std::vector<std::int64_t> Look() const;

    CKeyWatch watches[kWaitHandleCount];
    bool started = false;
    bool signalled = false;
    std::vector<std::int64_t> values;
    std::uint32_t lastLook = 0;
};
