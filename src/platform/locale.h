// The machine's language (Kernel32). On sim the test or scenario sets it.
#pragma once

#include "platform/types.h"

namespace win {

// Primary language in the low 10 bits, sub-language in the high 6 (0x0409 English (US),
// 0x0407 German, 0x0411 Japanese).
LANGID GetSystemDefaultLangID();

} // namespace win
