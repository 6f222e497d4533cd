// The thread's last-error code (Kernel32).
#pragma once

#include "platform/types.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD error);

} // namespace win
