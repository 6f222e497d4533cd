/*
 * Keeps the simulated date and time as an offset, startMs_, added to the running millisecond
 * counter now_. Setting the local time changes only the offset, so tick counts do not jump. The
 * Windows time functions at the end all work on the current machine's clock, with Sleep advancing
 * it.
 */
#include "platform/sim/clock.h"

#include "platform/sim/machine.h"

namespace sim {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: 18 December gives 275 + 17 = 292, and 2026-12-18 comes out as day 20805.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 9 becomes December and 10 January, which moves the year on.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

} // namespace

Clock::Clock() {
    win::SYSTEMTIME start{};
    start.wYear = 2026;
    start.wMonth = 12;
    start.wDay = 18;
    start.wHour = 9;
    SetLocalTime(start);
}

void Clock::SetLocalTime(const win::SYSTEMTIME& time) {
    std::int64_t days = DaysFromCivil(time.wYear, time.wMonth, time.wDay);
    // Still in seconds here; the next line scales it.
    std::int64_t ms = ((days * 24 + time.wHour) * 60 + time.wMinute) * 60 + time.wSecond;
    startMs_ = ms * 1000 + time.wMilliseconds - static_cast<std::int64_t>(now_);
}

win::SYSTEMTIME Clock::LocalTime() const {
    std::int64_t ms = startMs_ + static_cast<std::int64_t>(now_);
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    // Division truncates towards zero, so before 1970 a remainder of -1 becomes 86399999 on the
    // previous day.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days, y, m, d);
    win::SYSTEMTIME t{};
    t.wYear = static_cast<win::WORD>(y);
    t.wMonth = static_cast<win::WORD>(m);
    t.wDay = static_cast<win::WORD>(d);
    // Adding 11 keeps the sum positive for negative days; day 20805 gives (1 + 11) % 7 = 5,
    // Friday.
    t.wDayOfWeek = static_cast<win::WORD>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    t.wHour = static_cast<win::WORD>(rest / 3600000);
    t.wMinute = static_cast<win::WORD>(rest / 60000 % 60);
    t.wSecond = static_cast<win::WORD>(rest / 1000 % 60);
    t.wMilliseconds = static_cast<win::WORD>(rest % 1000);
    return t;
}

} // namespace sim

namespace win {

void GetLocalTime(SYSTEMTIME* time) {
    *time = sim::Machine::Current().clock.LocalTime();
}

void Sleep(DWORD milliseconds) {
    sim::Machine::Current().clock.Advance(milliseconds);
}

DWORD GetTickCount() {
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(sim::Machine::Current().clock.Now());
}

} // namespace win
