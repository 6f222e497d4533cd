/*
 * Answers the system language query from the current machine's locale settings.
 */
#include "platform/sim/locale.h"

#include "platform/sim/machine.h"

namespace win {

LANGID GetSystemDefaultLangID() {
    return sim::Machine::Current().locale.systemDefaultLangID;
}

} // namespace win
