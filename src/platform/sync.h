// Interlocked arithmetic (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

LONG InterlockedIncrement(LONG volatile* addend);
LONG InterlockedDecrement(LONG volatile* addend);

} // namespace win
