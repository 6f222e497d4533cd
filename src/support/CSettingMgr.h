// CSettingMgr: the single access point for the installation's settings (setting.ini, sections
// "DefaultSetting" and "System") and the user's persisted choices (the registry of the current
// user, key "Software\Korvane\Orientix"). It keeps no values: every call goes to the file or the
// registry again. A Group Policy value (SettingKeys.h) of the local machine, else of the current
// user, as the policy watch last saw it, overrides every number of setting.ini and fixes the
// user's choices; each one taken or refused is traced as "POLICY::..." when a trace is given.
#pragma once

#include "platform/types.h"

class CDebugTrace;
class CPolicyWatch;

class CSettingMgr {
public:
    // The policies are those the watch last saw (none without one).
    explicit CSettingMgr(const CDebugTrace* trace = nullptr, const CPolicyWatch* policies = nullptr)
        : trace(trace), policies(policies) {}
    virtual ~CSettingMgr() = default;
    CSettingMgr(const CSettingMgr&) = delete;
    CSettingMgr& operator=(const CSettingMgr&) = delete;

    // The integer of a setting.ini key; -1 when the file or the key is missing or the value is
    // empty. The text converts as _wtoi does: leading digits, beyond 32 bits saturated; a text
    // without leading digits gives 0.
    int GetDefaultSetting(const win::WCHAR* key) const;
    int GetSystemSetting(const win::WCHAR* key) const;
    // The same from the opt-in section "Detection".
    int GetDetectionSetting(const win::WCHAR* key) const;
    int GetPowerSetting(const win::WCHAR* key) const;
    int GetOfferSetting(const win::WCHAR* key) const;

    // The user's choices: a stored 0 or 1 decides; anything else falls back to setting.ini
    // ("Pause" 1 pauses, anything else does not; "AutoPause" and "ShowBalloonPause" are off
    // only for 0).
    int GetPause() const;
    int GetAutoPause() const;
    int GetBalloonPause() const;

    // Store 1 for any nonzero value. A key or value that cannot be written is passed over.
    void SetPause(int value) const;
    void SetAutoPause(int value) const;
    void SetBalloonPause(int value) const;
    void SetInitStatus(int code) const;

    // The machine-wide "DisableTTIconColorChange" (local machine, opened with all-access rights):
    // 0 when it is 1 (no colour change), 1 when it is 0, 2 in every other case.
    int GetIconColorChange() const;

    // Whether a policy fixes the choice (the user cannot change it); not traced.
    bool IsPauseFixed() const;
    bool IsAutoPauseFixed() const;
    bool IsBalloonPauseFixed() const;

    // The policy's value of the setting.ini key: true with the value when the machine's or the
    // user's policy gives one within the key's range. `traced`: each value found is traced.
    bool GetPolicy(const win::WCHAR* section, const win::WCHAR* key, int* value, bool traced) const;

private:
    int ReadNumber(const win::WCHAR* section, const win::WCHAR* key) const;

    const CDebugTrace* trace;
    const CPolicyWatch* policies;
};
