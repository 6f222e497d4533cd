// The debugger output channel (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

void OutputDebugStringW(LPCWSTR text);

} // namespace win
