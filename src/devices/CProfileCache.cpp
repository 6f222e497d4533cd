#include "devices/CProfileCache.h"

#include "devices/CKeypanelLink.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/time.h"

namespace {

constexpr win::DWORD kFilter = win::REG_NOTIFY_CHANGE_NAME | win::REG_NOTIFY_CHANGE_LAST_SET;

// The key, or while it is absent the nearest key above it (never the hive itself): a key that
// is created shows as a change below the one watched.
bool OpenKeyOrAncestor(const win::WCHAR* path, win::HKEY& key) {
    win::WCHAR part[win::MAX_PATH];
    if (win::StringCchCopyW(part, win::MAX_PATH, path) != 0) {
        return false;
    }
    for (;;) {
        if (win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, part, 0, win::KEY_NOTIFY, &key) ==
            win::ERROR_SUCCESS) {
            return true;
        }
        int cut = win::lstrlenW(part);
        while (cut > 0 && part[cut - 1] != u'\\') {
            --cut;
        }
        if (cut <= 1) {
            return false;
        }
        part[cut - 1] = 0;
    }
}

} // namespace

CProfileCache::~CProfileCache() {
    for (Watch& watch : watches) {
        Close(watch);
        if (watch.event != nullptr) {
            win::CloseHandle(watch.event);
            watch.event = nullptr;
        }
    }
}

void CProfileCache::Close(Watch& watch) {
    if (watch.key != nullptr) {
        win::RegCloseKey(watch.key);
        watch.key = nullptr;
    }
    watch.armed = false;
}

bool CProfileCache::Arm(Watch& watch) {
    if (watch.armed) {
        return true;
    }
    if (watch.event == nullptr) {
        watch.event = win::CreateEventW(nullptr, 0, 0, nullptr);
        if (watch.event == nullptr) {
            return false;
        }
    }
    if (watch.key == nullptr && !OpenKeyOrAncestor(watch.path, watch.key)) {
        watch.key = nullptr;
        return false;
    }
    // The Buttons key's values live in its numbered subkeys: the whole tree is watched.
    if (win::RegNotifyChangeKeyValue(watch.key, 1, kFilter, watch.event, 1) != win::ERROR_SUCCESS) {
        Close(watch); // deleted, or refused: opened afresh at the next try
        return false;
    }
    watch.armed = true;
    return true;
}

bool CProfileCache::TakeChange(Watch& watch) {
    if (!watch.armed || win::WaitForSingleObject(watch.event, 0) != win::WAIT_OBJECT_0) {
        return false;
    }
    watch.armed = false;
    return true;
}

bool CProfileCache::IsWatching() const {
    for (const Watch& watch : watches) {
        if (!watch.armed) {
            return false;
        }
    }
    return true;
}

std::size_t CProfileCache::WaitHandles(win::HANDLE* handles, std::size_t room) const {
    std::size_t count = 0;
    for (const Watch& watch : watches) {
        if (watch.armed && count < room) {
            handles[count++] = watch.event;
        }
    }
    return count;
}

bool CProfileCache::TakeSignal(win::HANDLE event) {
    for (Watch& watch : watches) {
        if (watch.armed && watch.event == event) {
            watch.armed = false;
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
    for (Watch& watch : watches) {
        if (TakeChange(watch)) {
            stale = true;
        }
        watching = watching && watch.armed;
    }
    if (!stale && !watching && win::GetTickCount() - readTick >= kRereadMs) {
        stale = true;
    }
    if (!stale) {
        return profile;
    }
    // Armed before the values are read: a change while they are read shows at the next tick.
    watching = true;
    for (Watch& watch : watches) {
        watching = Arm(watch) && watching;
    }
    profile = keypanel.GetPcProfile(varexMode);
    readVarexMode = varexMode;
    valid = true;
    readTick = watching ? 0 : win::GetTickCount();
    return profile;
}
