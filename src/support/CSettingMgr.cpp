/*
 * Answers questions about settings from sources tried in a fixed order: the policy watch's
 * snapshot, the user's registry key, then setting.ini. Plain numbers go through ReadNumber, which
 * has no registry step; the three pause choices use all three sources. The setters write to the
 * user's key only, so a policy in force still wins at the next read. The object holds nothing but
 * the two pointers given to its constructor; either may be null, and what they point to must
 * outlive it.
 */
#include "support/CSettingMgr.h"

#include "cclib/CcRegistry.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "support/CDebugTrace.h"
#include "support/CLocalPath.h"
#include "support/CPolicyWatch.h"
#include "support/CTextMgr.h"
#include "support/GetModuleFilePath.h"
#include "support/SettingKeys.h"

namespace {

constexpr const win::WCHAR* kProductKey = u"Software\\Korvane\\Orientix";
// Serves as the fallback for QueryDword and as the answer for an unusable value. A stored
// 0xFFFFFFFF looks the same, which changes nothing where only 0 and 1 are accepted.
constexpr win::DWORD kNotStored = 0xFFFFFFFFu;

int ReadSetting(const win::WCHAR* section, const win::WCHAR* key) {
    // A setting.ini that is not found leaves the empty path, on which every lookup is empty.
    win::WCHAR settingIni[kPathSize];
    CLocalPath().GetLocalFilePath(settingIni, u"setting.ini");
    CTextMgr texts(settingIni, section);
    // The text lies in the buffer that texts owns, so it is converted here, before texts is
    // destroyed on return.
    const win::WCHAR* text = texts.GetText(key);
    if (text[0] == 0) {
        return -1;
    }
    return win::_wtoi(text);
}

// The user's stored 0 or 1, or kNotStored for no key, no value, another type or size, or any
// other number.
win::DWORD ReadUserChoice(const win::WCHAR* name) {
    CcRegistry key;
    if (!key.Open(win::HKEY_CURRENT_USER, kProductKey, win::KEY_ALL_ACCESS)) {
        return kNotStored;
    }
    win::DWORD value = key.QueryDword(name, kNotStored);
    key.Close();
    return value == 0 || value == 1 ? value : kNotStored;
}

// Create is used rather than Open, so that the first choice a user makes also brings the key into
// being. Callers are not told when the write fails; the next read then finds the former state.
void WriteUserValue(const win::WCHAR* name, win::DWORD value) {
    CcRegistry key;
    if (key.Create(win::HKEY_CURRENT_USER, kProductKey)) {
        key.SetDword(name, value);
    }
    key.Close();
}

// "POLICY::Machine System DirectioLimit_90" and what follows it.
void TracePolicy(const CDebugTrace& trace, const win::WCHAR* scope, const SettingKey& row,
                 const win::WCHAR* what, const int* value) {
    // The StringCch calls cut a line that is too long at 159 characters and keep it terminated, so
    // their results need no check for a trace.
    win::WCHAR line[160];
    win::StringCchCopyW(line, 160, u"POLICY::");
    win::StringCchCatW(line, 160, scope);
    win::StringCchCatW(line, 160, u" ");
    win::StringCchCatW(line, 160, row.section);
    win::StringCchCatW(line, 160, u" ");
    win::StringCchCatW(line, 160, row.key);
    win::StringCchCatW(line, 160, what);
    if (value != nullptr) {
        trace.TraceValue(line, *value, 1);
    } else {
        trace.Trace(line, 1);
    }
}

} // namespace

// Writes to value only when it returns true, so callers may keep their own initial number. A
// section and key without a row in the table can have no policy.
bool CSettingMgr::GetPolicy(const win::WCHAR* section, const win::WCHAR* key, int* value,
                            bool traced) const {
    const SettingKey* row = FindSettingKey(section, key);
    if (row == nullptr) {
        return false;
    }
    if (policies == nullptr) {
        return false;
    }
    const win::WCHAR* const scopes[] = {u"Machine", u"User"};
    const CDebugTrace* out = traced ? trace : nullptr;
    // FindSettingKey returns a pointer into kSettingKeys, so the difference is the row number, the
    // same one the watch used when it filled its snapshot.
    const auto index = static_cast<std::size_t>(row - kSettingKeys);
    // An unusable machine value does not end the search. For OfferSeconds, with the range 2 to 30,
    // a machine value of 40 is refused and a user value of 10 is then taken; with 20 on the
    // machine the user's value is not looked at.
    for (int scope = 0; scope < 2; ++scope) {
        std::int64_t stored = policies->Value(index, scope);
        if (stored == CPolicyWatch::kAbsent) {
            continue;
        }
        if (stored == CPolicyWatch::kNotANumber) {
            if (out != nullptr) {
                TracePolicy(*out, scopes[scope], *row, u" : BAD TYPE", nullptr);
            }
            continue;
        }
        // A REG_DWORD from 0x80000000 up turns negative here: 0xFFFFFFFF becomes -1, which is
        // below the least value of every row and so is refused.
        int number = static_cast<int>(static_cast<win::DWORD>(stored));
        if (number < row->least || number > row->most) {
            if (out != nullptr) {
                TracePolicy(*out, scopes[scope], *row, u" : BAD VALUE =", &number);
            }
            continue;
        }
        if (out != nullptr) {
            TracePolicy(*out, scopes[scope], *row, u" =", &number);
        }
        *value = number;
        return true;
    }
    return false;
}

// The table's range is applied to policy values only. A number from setting.ini is handed on as
// converted, with -1 for none.
int CSettingMgr::ReadNumber(const win::WCHAR* section, const win::WCHAR* key) const {
    int value = 0;
    if (GetPolicy(section, key, &value, true)) {
        return value;
    }
    return ReadSetting(section, key);
}

int CSettingMgr::GetDefaultSetting(const win::WCHAR* key) const {
    return ReadNumber(u"DefaultSetting", key);
}

int CSettingMgr::GetSystemSetting(const win::WCHAR* key) const {
    return ReadNumber(u"System", key);
}

int CSettingMgr::GetDetectionSetting(const win::WCHAR* key) const {
    return ReadNumber(u"Detection", key);
}

int CSettingMgr::GetPowerSetting(const win::WCHAR* key) const {
    return ReadNumber(u"Power", key);
}

// Only whether a policy applies matters here; the number itself is dropped. A policy value out of
// range or of the wrong type does not fix the choice.
bool CSettingMgr::IsPauseFixed() const {
    int value = 0;
    return GetPolicy(u"DefaultSetting", u"Pause", &value, false);
}

bool CSettingMgr::IsAutoPauseFixed() const {
    int value = 0;
    return GetPolicy(u"DefaultSetting", u"AutoPause", &value, false);
}

bool CSettingMgr::IsBalloonPauseFixed() const {
    int value = 0;
    return GetPolicy(u"DefaultSetting", u"ShowBalloonPause", &value, false);
}

int CSettingMgr::GetOfferSetting(const win::WCHAR* key) const {
    return ReadNumber(u"Offer", key);
}

int CSettingMgr::GetPause() const {
    int fixed = 0;
    if (GetPolicy(u"DefaultSetting", u"Pause", &fixed, true)) {
        return fixed;
    }
    win::DWORD stored = ReadUserChoice(u"Pause");
    if (stored != kNotStored) {
        return static_cast<int>(stored);
    }
    // Only 1 pauses: a missing key reads as -1 and gives 0, and so does a 2.
    return ReadSetting(u"DefaultSetting", u"Pause") == 1 ? 1 : 0;
}

int CSettingMgr::GetAutoPause() const {
    int fixed = 0;
    if (GetPolicy(u"DefaultSetting", u"AutoPause", &fixed, true)) {
        return fixed;
    }
    win::DWORD stored = ReadUserChoice(u"AutoPause");
    if (stored != kNotStored) {
        return static_cast<int>(stored);
    }
    // The test is the reverse of the one for Pause, since this choice is on by default: -1 for a
    // missing key gives 1, and only 0 switches it off.
    return ReadSetting(u"DefaultSetting", u"AutoPause") == 0 ? 0 : 1;
}

int CSettingMgr::GetBalloonPause() const {
    int fixed = 0;
    if (GetPolicy(u"DefaultSetting", u"ShowBalloonPause", &fixed, true)) {
        return fixed;
    }
    // The user's value is named BalloonPause, while the policy and setting.ini use
    // ShowBalloonPause. SetBalloonPause must write the same name that is read here.
    win::DWORD stored = ReadUserChoice(u"BalloonPause");
    if (stored != kNotStored) {
        return static_cast<int>(stored);
    }
    return ReadSetting(u"DefaultSetting", u"ShowBalloonPause") == 0 ? 0 : 1;
}

void CSettingMgr::SetPause(int value) const {
    WriteUserValue(u"Pause", value != 0 ? 1 : 0);
}

void CSettingMgr::SetAutoPause(int value) const {
    WriteUserValue(u"AutoPause", value != 0 ? 1 : 0);
}

void CSettingMgr::SetBalloonPause(int value) const {
    WriteUserValue(u"BalloonPause", value != 0 ? 1 : 0);
}

// Unlike the switches, the code is stored whole; a negative one keeps its bits, so -1 is stored as
// 0xFFFFFFFF.
void CSettingMgr::SetInitStatus(int code) const {
    WriteUserValue(u"InitStatus", static_cast<win::DWORD>(code));
}

int CSettingMgr::GetIconColorChange() const {
    CcRegistry key;
    if (!key.Open(win::HKEY_LOCAL_MACHINE, kProductKey, win::KEY_ALL_ACCESS)) {
        return 2;
    }
    win::DWORD stored = key.QueryDword(u"DisableTTIconColorChange", kNotStored);
    key.Close();
    if (stored == 1) {
        return 0;
    }
    return stored == 0 ? 1 : 2;
}
