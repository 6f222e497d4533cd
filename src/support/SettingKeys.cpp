/*
 * Holds the table that ties a setting.ini key to its policy value and permitted range, and finds a
 * row by section and key. The policy watch walks the table by index to fill its snapshot, and the
 * settings manager turns a found row back into that index. Both use the order given here, so a new
 * row needs no change in either loop.
 */
#include "support/SettingKeys.h"

#include "platform/strings.h"

#include <iterator>

namespace {

// In milliseconds: 60 * 60 * 1000.
constexpr std::int32_t kHour = 3600000;

} // namespace

// The section and key must be unique as a pair, since the search stops at the first match. The
// policy name can differ from the key: the file's DirectioLimit_90 goes with the policy
// DirectionLimit_90, and correcting either spelling would cut off values already stored under it.
// The fallback need not lie in the range: GravityTolerance has 0 with a range of 1 to 99, so no
// accepted policy can give that 0.
const SettingKey kSettingKeys[] = {
    // section, key, flag, least, most, fallback, policy value
    {u"DefaultSetting", u"Pause", true, 0, 1, 0, u"Pause"},
    {u"DefaultSetting", u"AutoPause", true, 0, 1, 1, u"AutoPause"},
    {u"DefaultSetting", u"ShowBalloonPause", true, 0, 1, 1, u"ShowBalloonPause"},
    {u"DefaultSetting", u"ObserveInterval", false, 1, 60000, 500, u"ObserveInterval"},
    {u"DefaultSetting", u"GrvSensitivityTime", false, 1, kHour, 10, u"GrvSensitivityTime"},
    {u"DefaultSetting", u"GrvSensitivityPitch", false, 1, 29, 21, u"GrvSensitivityPitch"},
    {u"DefaultSetting", u"GrvSensitivityRoll", false, 1, 29, 8, u"GrvSensitivityRoll"},
    {u"DefaultSetting", u"GainControlRange", false, 1, 46340, 15, u"GainControlRange"},
    {u"System", u"VarexMode", true, 0, 1, 0, u"VarexMode"},
    {u"System", u"DirectioLimit_0", true, 0, 1, 0, u"DirectionLimit_0"},
    {u"System", u"DirectioLimit_90", true, 0, 1, 0, u"DirectionLimit_90"},
    {u"System", u"DirectioLimit_180", true, 0, 1, 0, u"DirectionLimit_180"},
    {u"System", u"DirectioLimit_270", true, 0, 1, 0, u"DirectionLimit_270"},
    {u"System", u"EnableBalloonPause", true, 0, 1, 0, u"EnableBalloonPause"},
    {u"System", u"EnableGainControl", true, 0, 1, 0, u"EnableGainControl"},
    {u"System", u"HideTTIcon", true, 0, 1, 0, u"HideTTIcon"},
    {u"System", u"DisableTTIconColorChange", true, 0, 1, 0, u"DisableTTIconColorChange"},
    {u"Detection", u"GravityTolerance", false, 1, 99, 0, u"GravityTolerance"},
    {u"Detection", u"ShakeTolerance", false, 1, 99, 0, u"ShakeTolerance"},
    {u"Detection", u"Hysteresis", false, 1, 63, 0, u"Hysteresis"},
    {u"Detection", u"UpsideDownTilt", false, 1, 63, 0, u"UpsideDownTilt"},
    {u"Detection", u"FastInterval", false, 1, 60000, 0, u"FastInterval"},
    {u"Detection", u"StillSpread", false, 4, 255, 0, u"StillSpread"},
    {u"Detection", u"HoldGap", false, 1, kHour, 0, u"HoldGap"},
    {u"Detection", u"GainHold", false, 1, kHour, 0, u"GainHold"},
    {u"Detection", u"LeaveCredit", false, 1, 60000, 0, u"LeaveCredit"},
    {u"Detection", u"MinimumHold", false, 1, 60000, 0, u"MinimumHold"},
    {u"Detection", u"LeanLimit", false, 30, 89, 0, u"LeanLimit"},
    {u"Detection", u"StrayTolerance", false, 1, 1000, 0, u"StrayTolerance"},
    {u"Detection", u"StillHold", false, 1, 60000, 0, u"StillHold"},
    {u"Detection", u"StillHoldSpread", false, 4, 255, 0, u"StillHoldSpread"},
    {u"Power", u"StopTimerWhenIdle", true, 0, 1, 0, u"StopTimerWhenIdle"},
    {u"Power", u"FlatInterval", false, 1000, 60000, 0, u"FlatInterval"},
    {u"System", u"LandscapeWithKeyboard", true, 0, 1, 0, u"LandscapeWithKeyboard"},
    {u"System", u"ShowPauseMark", true, 0, 1, 0, u"ShowPauseMark"},
    {u"Power", u"GainInterval", false, 1000, 60000, 0, u"GainInterval"},
    {u"Offer", u"AskBeforeTurn", true, 0, 1, 0, u"AskBeforeTurn"},
    {u"Offer", u"OfferSeconds", false, 2, 30, 5, u"OfferSeconds"},
    {u"Offer", u"OfferHold", false, 0, 10000, 500, u"OfferHold"},
};

// Counted here because the header declares the array without its length, so std::size cannot be
// used on it elsewhere.
const std::size_t kSettingKeyCount = std::size(kSettingKeys);

const SettingKey* FindSettingKey(const win::WCHAR* section, const win::WCHAR* key) {
    for (const SettingKey& row : kSettingKeys) {
        // Both names have to match, so different sections may use the same key. "system" with
        // "directiolimit_90" finds the row at index 10.
        if (win::lstrcmpiW(row.section, section) == 0 && win::lstrcmpiW(row.key, key) == 0) {
            return &row;
        }
    }
    return nullptr;
}
