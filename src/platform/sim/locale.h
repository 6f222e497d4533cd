// The language settings of the simulated machine.
#pragma once

#include "platform/locale.h"

namespace sim {

struct Locale {
    // What GetSystemDefaultLangID answers: English (United States) unless the test sets another.
    win::LANGID systemDefaultLangID = 0x0409;
};

} // namespace sim
