/*
 * Keeps the last profile read and decides on each call whether it still holds. A change reaches
 * the next GetPcProfile either through TakeSignal, when a wait ended on a watch's event, or
 * through the TakeChange poll there. A re-read arms the watches first, then stores the values with
 * the mode they were read for.
 */
#include "devices/CProfileCache.h"

#include "devices/CKeypanelLink.h"
#include "platform/time.h"

bool CProfileCache::IsWatching() const {
    for (const CKeyWatch& watch : watches) {
        if (!watch.IsArmed()) {
            return false;
        }
    }
    return true;
}

std::size_t CProfileCache::WaitHandles(win::HANDLE* handles, std::size_t room) const {
    std::size_t count = 0;
    for (const CKeyWatch& watch : watches) {
        if (watch.IsArmed() && count < room) {
            handles[count++] = watch.WaitHandle();
        }
    }
    return count;
}

bool CProfileCache::TakeSignal(win::HANDLE event) {
    for (CKeyWatch& watch : watches) {
        if (watch.TakeSignal(event)) {
            valid = false;
            return true;
        }
    }
    return false;
}

PcProfile CProfileCache::GetPcProfile(int varexMode) {
    // Without the platform's data nothing is read from the registry: nothing to keep.
    if (keypanel.IsDetected() == 0) {
        return keypanel.GetPcProfile(varexMode);
    }
    bool stale = !valid || varexMode != readVarexMode;
    bool watching = true;
    for (CKeyWatch& watch : watches) {
        if (watch.TakeChange()) {
            stale = true;
        }
        watching = watching && watch.IsArmed();
    }
    if (!stale && !watching && win::GetTickCount() - readTick >= kRereadMs) {
        stale = true;
    }
    if (!stale) {
        return profile;
    }
    // Armed before the values are read: a change while they are read shows at the next tick.
    watching = true;
    // Arm stands left of && so that the second watch is armed even when the first one failed.
    for (CKeyWatch& watch : watches) {
        watching = watch.Arm() && watching;
    }
    profile = keypanel.GetPcProfile(varexMode);
    readVarexMode = varexMode;
    valid = true;
    // The tick matters only while a watch is not armed; the unsigned difference taken from it
    // stays right when the tick count wraps.
    readTick = watching ? 0 : win::GetTickCount();
    return profile;
}
