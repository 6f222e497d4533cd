// CSettingMgr: the single access point for the installation's settings (setting.ini, sections
// "DefaultSetting" and "System") and the user's persisted choices (the registry of the current
// user, key "Software\Korvane\Orientix"). It keeps no values: every call goes to the file or the
// registry again.
#pragma once

#include "platform/types.h"

class CSettingMgr {
public:
    CSettingMgr() = default;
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
};
