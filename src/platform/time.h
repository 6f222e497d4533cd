// Local time, waiting and the tick count (Kernel32). On sim all of them run on a virtual clock.
#pragma once

#include "platform/types.h"

namespace win {

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

void GetLocalTime(SYSTEMTIME* time);
void Sleep(DWORD milliseconds);
DWORD GetTickCount();

} // namespace win
