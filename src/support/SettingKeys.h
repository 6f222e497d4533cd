// Every number the program reads from setting.ini, with the policy value that may fix it: the one
// list that the settings manager, the documentation and the administrative templates agree on.
// A policy value is a REG_DWORD under kPolicyKeyPath of the local machine (first) or of the
// current user; it is taken when it lies within [least, most], else traced and passed over.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

inline constexpr const win::WCHAR* kPolicyKeyPath = u"SOFTWARE\\Policies\\Korvane\\Orientix";

struct SettingKey {
    const win::WCHAR* section; // of setting.ini
    const win::WCHAR* key;
    // A switch (1 on, 0 off) or a number.
    bool flag;
    std::int32_t least;
    std::int32_t most;
    // What the program uses when neither a policy nor the file gives a usable value.
    std::int32_t fallback;
    // The value's name under the policy keys.
    const win::WCHAR* policyValue;
};

extern const SettingKey kSettingKeys[];
extern const std::size_t kSettingKeyCount;

// The row of the section's key (names without regard to case), or null.
const SettingKey* FindSettingKey(const win::WCHAR* section, const win::WCHAR* key);
