#include "engine/LandscapeWithKeyboard.h"

#include "devices/CDisplayMgr.h"
#include "engine/RotationEngine.h"
#include "support/CDebugTrace.h"

namespace {

constexpr win::DWORD kLevel = 1;

bool InTabletMode(PcProfile profile) {
    return profile == PROFILE_CONVERTIBLE_UNDOCKED_TABLET ||
           profile == PROFILE_CONVERTIBLE_DOCKED_TABLET;
}

} // namespace

// A slate in its portrait cradle stays as it is: that cradle holds it upright on purpose. The
// first profile of a run (the previous one unknown) is no change of the machine's use.
bool KeyboardCameBack(PcProfile previous, PcProfile profile) {
    switch (profile) {
    case PROFILE_CONVERTIBLE_UNDOCKED_NOTE:
    case PROFILE_CONVERTIBLE_DOCKED_NOTE:
        return InTabletMode(previous);
    case PROFILE_SLATE_DOCKED_LANDSCAPE:
        return previous == PROFILE_SLATE_UNDOCKED;
    default:
        return false;
    }
}

void LandscapeWhenKeyboardBack(RotationEngine& engine, PcProfile previous, PcProfile profile) {
    if (engine.state.landscapeWithKeyboard == 0 || !KeyboardCameBack(previous, profile)) {
        return;
    }
    const CDebugTrace& trace = engine.trace;
    Direction display = -1;
    if (engine.display.GetRotation(display) == 0) {
        trace.Trace(u"* Get Display Dir Failed", kLevel);
        return;
    }
    if (display == 0) {
        return;
    }
    // Once only: a refusal is not tried again until the keyboard comes back again.
    trace.Trace(u"# Landscape With Keyboard = Keyboard back", kLevel);
    trace.TraceValue(u"- Rotation Dir : ", 0, kLevel);
    if (engine.display.SetRotation(0) == 0) {
        trace.Trace(u"* Change Display Dir Failed", kLevel);
    }
}
