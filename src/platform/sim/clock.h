// The virtual clock: Sleep, GetTickCount and GetLocalTime run on it, so waits cost no real time
// and happen in a known order.
#pragma once

#include "platform/time.h"

#include <cstdint>

namespace sim {

class Clock {
public:
    Clock();

    // Milliseconds since the machine started.
    std::uint64_t Now() const { return now_; }
    void Advance(std::uint64_t milliseconds) { now_ += milliseconds; }

    // The local wall-clock time at the machine's start; GetLocalTime adds the elapsed time.
    void SetLocalTime(const win::SYSTEMTIME& time);
    win::SYSTEMTIME LocalTime() const;

private:
    std::uint64_t now_ = 0;
    std::int64_t startMs_ = 0; // local time at start, in ms since 1970-01-01
};

} // namespace sim
