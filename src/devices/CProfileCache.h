// CProfileCache: the machine's profile as CKeypanelLink finds it, kept from one observing tick to
// the next. The dock and switch states change only when the system manager or the button driver
// writes its registry values, so the values are read again only when the registry reports a
// change under those keys (a CKeyWatch per key, which also sees a key deleted or created), and
// every few seconds while a key's changes cannot be watched (the notification refused). A change
// shows at the next tick, as when every tick read the values.
#pragma once

#include "devices/CKeypanelLink.h"
#include "devices/DeviceTypes.h"
#include "platform/registry.h"
#include "platform/types.h"
#include "support/CKeyWatch.h"

#include <cstddef>
#include <cstdint>

class CProfileCache {
public:
    explicit CProfileCache(CKeypanelLink& keypanel) : keypanel(keypanel) {}
    CProfileCache(const CProfileCache&) = delete;
    CProfileCache& operator=(const CProfileCache&) = delete;

    // What CKeypanelLink::GetPcProfile answers now, read again only when it may have changed.
    PcProfile GetPcProfile(int varexMode);
    // The next GetPcProfile reads the values again (a resume: changes while asleep may not
    // have been reported).
    void Invalidate() { valid = false; }
    // Whether every key the profile is read from is watched now (no periodic re-read).
    bool IsWatching() const;
    // The events of the watches set up now, for a wait that also ends on a change (at most
    // kWaitHandles); their count.
    static constexpr std::size_t kWaitHandles = 2;
    std::size_t WaitHandles(win::HANDLE* handles, std::size_t room) const;
    // A wait ended on one of those events (and so took its signal): the change is kept for the
    // next GetPcProfile. False for any other handle.
    bool TakeSignal(win::HANDLE event);

    // How often the values are read again while a key cannot be watched.
    static constexpr std::uint32_t kRereadMs = 2000;

private:
    CKeypanelLink& keypanel;
    // The Buttons key's values live in its numbered subkeys: the whole tree is watched.
    CKeyWatch watches[2] = {{win::HKEY_LOCAL_MACHINE, CKeypanelLink::kSystemManagerKey, true},
                            {win::HKEY_LOCAL_MACHINE, CKeypanelLink::kButtonsKey, true}};
    bool valid = false;
    int readVarexMode = 0;
    PcProfile profile = PROFILE_UNKNOWN;
    std::uint32_t readTick = 0;
};
