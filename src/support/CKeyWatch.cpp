#include "support/CKeyWatch.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/sync.h"

#include <initializer_list>

namespace {

constexpr win::DWORD kFilter = win::REG_NOTIFY_CHANGE_NAME | win::REG_NOTIFY_CHANGE_LAST_SET;

// Cuts the last name off the path; false when nothing would be left (the hive itself).
bool CutLastName(win::WCHAR* part) {
    int cut = win::lstrlenW(part);
    while (cut > 0 && part[cut - 1] != u'\\') {
        --cut;
    }
    if (cut <= 1) {
        return false;
    }
    part[cut - 1] = 0;
    return true;
}

} // namespace

CKeyWatch::~CKeyWatch() {
    Close();
    if (event != nullptr) {
        win::CloseHandle(event);
        event = nullptr;
    }
}

void CKeyWatch::Close() {
    for (win::HKEY* handle : {&key, &above}) {
        if (*handle != nullptr) {
            win::RegCloseKey(*handle);
            *handle = nullptr;
        }
    }
    armed = false;
    onKey = false;
}

bool CKeyWatch::Arm() {
    if (armed) {
        return true;
    }
    if (event == nullptr) {
        event = win::CreateEventW(nullptr, 0, 0, nullptr);
        if (event == nullptr) {
            return false;
        }
    }
    Close();
    // Closing a watched handle signals its event: that is no change.
    win::ResetEvent(event);
    win::WCHAR part[win::MAX_PATH];
    if (win::StringCchCopyW(part, win::MAX_PATH, path) != 0) {
        return false;
    }
    onKey = true;
    while (win::RegOpenKeyExW(root, part, 0, win::KEY_NOTIFY, &key) != win::ERROR_SUCCESS) {
        key = nullptr;
        onKey = false;
        if (!CutLastName(part)) {
            return false;
        }
    }
    // Below the hive's first level the key above is watched for the deletion of this one.
    bool hasAbove = CutLastName(part) && win::lstrlenW(part) > 0;
    if (hasAbove && win::RegOpenKeyExW(root, part, 0, win::KEY_NOTIFY, &above) != 0) {
        above = nullptr;
        Close();
        return false;
    }
    if (win::RegNotifyChangeKeyValue(key, subtree || !onKey ? 1 : 0, kFilter, event, 1) != 0 ||
        (above != nullptr &&
         win::RegNotifyChangeKeyValue(above, 0, win::REG_NOTIFY_CHANGE_NAME, event, 1) != 0)) {
        Close(); // deleted meanwhile, or refused: opened afresh at the next try
        return false;
    }
    armed = true;
    return true;
}

bool CKeyWatch::TakeSignal(win::HANDLE handle) {
    if (!armed || handle == nullptr || handle != event) {
        return false;
    }
    armed = false;
    return true;
}

bool CKeyWatch::TakeChange() {
    if (!armed || win::WaitForSingleObject(event, 0) != win::WAIT_OBJECT_0) {
        return false;
    }
    armed = false;
    return true;
}
