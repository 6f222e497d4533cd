/*
 * Keeps a snapshot of the policy values under both registry roots and compares a fresh one with it
 * to tell whether a policy changed. Start arms the watches and takes the first snapshot. A wait
 * loop passes the handle that woke it to TakeSignal, and the next TakeChange arms the watches
 * again, reads, and swaps the snapshot if it differs. Value answers from the snapshot alone.
 */
#include "support/CPolicyWatch.h"

#include "cclib/CcRegistry.h"
#include "platform/registry.h"
#include "platform/time.h"
#include "support/SettingKeys.h"

#include <initializer_list>
#include <utility>

CPolicyWatch::CPolicyWatch()
    : watches{{win::HKEY_LOCAL_MACHINE, kPolicyKeyPath, false},
              {win::HKEY_CURRENT_USER, kPolicyKeyPath, false}} {}

// The machine's rows come first, then the user's, each in table order; Value depends on this
// layout. A root whose key does not open still fills its rows, with kAbsent.
std::vector<std::int64_t> CPolicyWatch::Look() const {
    std::vector<std::int64_t> seen;
    seen.reserve(2 * kSettingKeyCount);
    for (win::HKEY root : {win::HKEY_LOCAL_MACHINE, win::HKEY_CURRENT_USER}) {
        CcRegistry key;
        bool open = key.Open(root, kPolicyKeyPath, win::KEY_QUERY_VALUE);
        for (std::size_t i = 0; i < kSettingKeyCount; ++i) {
            const win::WCHAR* name = kSettingKeys[i].policyValue;
            if (!open || !key.HasValue(name)) {
                seen.push_back(kAbsent);
                continue;
            }
            // Read twice with different fallbacks: a value that is no number gives 0 and then 1,
            // while a real number, even 0 or 1, reads the same both times.
            win::DWORD a = key.QueryDword(name, 0);
            win::DWORD b = key.QueryDword(name, 1);
            seen.push_back(a == b ? static_cast<std::int64_t>(a) : kNotANumber);
        }
    }
    return seen;
}

std::int64_t CPolicyWatch::Value(std::size_t row, int scope) const {
    // With 39 rows, row 2 of the user (scope 1) is entry 41. Before the first look the list is
    // empty and the answer is kAbsent.
    std::size_t index = static_cast<std::size_t>(scope) * kSettingKeyCount + row;
    return index < values.size() ? values[index] : kAbsent;
}

void CPolicyWatch::Refresh() {
    values = Look();
    lastLook = win::GetTickCount();
}

void CPolicyWatch::Start() {
    started = true;
    for (CKeyWatch& watch : watches) {
        watch.Arm();
    }
    values = Look();
    lastLook = win::GetTickCount();
}

std::size_t CPolicyWatch::WaitHandles(win::HANDLE* handles, std::size_t room) const {
    std::size_t count = 0;
    for (const CKeyWatch& watch : watches) {
        if (watch.IsArmed() && count < room) {
            handles[count++] = watch.WaitHandle();
        }
    }
    return count;
}

bool CPolicyWatch::TakeSignal(win::HANDLE handle) {
    for (CKeyWatch& watch : watches) {
        if (watch.TakeSignal(handle)) {
            signalled = true;
            return true;
        }
    }
    return false;
}

bool CPolicyWatch::TakeChange() {
    if (!started) {
        return false;
    }
    bool reported = signalled;
    signalled = false;
    bool watching = true;
    for (CKeyWatch& watch : watches) {
        if (watch.TakeChange()) {
            reported = true;
        }
        watching = watching && watch.IsArmed();
    }
    // The unsigned difference stays right when the tick count wraps to 0.
    if (!reported && (watching || win::GetTickCount() - lastLook < kRetryMs)) {
        return false;
    }
    // Armed before the values are read: a change while they are read shows at the next look.
    for (CKeyWatch& watch : watches) {
        watch.Arm();
    }
    std::vector<std::int64_t> now = Look();
    lastLook = win::GetTickCount();
    if (now == values) {
        return false;
    }
    values = std::move(now);
    return true;
}
