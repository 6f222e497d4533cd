#include "support/CSettingMgr.h"

#include "cclib/CcRegistry.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "support/CLocalPath.h"
#include "support/CTextMgr.h"
#include "support/GetModuleFilePath.h"

namespace {

constexpr const win::WCHAR* kProductKey = u"Software\\Korvane\\Orientix";
constexpr win::DWORD kNotStored = 0xFFFFFFFFu;

int ReadSetting(const win::WCHAR* section, const win::WCHAR* key) {
    // A setting.ini that is not found leaves the empty path, on which every lookup is empty.
    win::WCHAR settingIni[kPathSize];
    CLocalPath().GetLocalFilePath(settingIni, u"setting.ini");
    CTextMgr texts(settingIni, section);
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

void WriteUserValue(const win::WCHAR* name, win::DWORD value) {
    CcRegistry key;
    if (key.Create(win::HKEY_CURRENT_USER, kProductKey)) {
        key.SetDword(name, value);
    }
    key.Close();
}

} // namespace

int CSettingMgr::GetDefaultSetting(const win::WCHAR* key) const {
    return ReadSetting(u"DefaultSetting", key);
}

int CSettingMgr::GetSystemSetting(const win::WCHAR* key) const {
    return ReadSetting(u"System", key);
}

int CSettingMgr::GetDetectionSetting(const win::WCHAR* key) const {
    return ReadSetting(u"Detection", key);
}

int CSettingMgr::GetPowerSetting(const win::WCHAR* key) const {
    return ReadSetting(u"Power", key);
}

int CSettingMgr::GetOfferSetting(const win::WCHAR* key) const {
    return ReadSetting(u"Offer", key);
}

int CSettingMgr::GetPause() const {
    win::DWORD stored = ReadUserChoice(u"Pause");
    if (stored != kNotStored) {
        return static_cast<int>(stored);
    }
    return GetDefaultSetting(u"Pause") == 1 ? 1 : 0;
}

int CSettingMgr::GetAutoPause() const {
    win::DWORD stored = ReadUserChoice(u"AutoPause");
    if (stored != kNotStored) {
        return static_cast<int>(stored);
    }
    return GetDefaultSetting(u"AutoPause") == 0 ? 0 : 1;
}

int CSettingMgr::GetBalloonPause() const {
    win::DWORD stored = ReadUserChoice(u"BalloonPause");
    if (stored != kNotStored) {
        return static_cast<int>(stored);
    }
    return GetDefaultSetting(u"ShowBalloonPause") == 0 ? 0 : 1;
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
