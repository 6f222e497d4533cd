// The settings' table names the fallback of each number for the administrator (the templates'
// default); it must be the one the program falls back to.
#include "engine/GainControl.h"
#include "engine/GravityDirection.h"
#include "shell/MainWindow.h"
#include "support/SettingKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingKeys, TheTablesFallbacksAreTheProgramsOwn) {
    struct Case {
        const char16_t* section;
        const char16_t* key;
        int fallback;
    };
    const Case cases[] = {
        {u"DefaultSetting", u"ObserveInterval", ObserveIntervalFromSetting(-1)},
        {u"DefaultSetting", u"GrvSensitivityTime", kFallbackGravityTimeMs},
        {u"DefaultSetting", u"GrvSensitivityPitch", kFallbackPitchSetting},
        {u"DefaultSetting", u"GrvSensitivityRoll", 30 - kFallbackPitchSetting - 1},
        {u"DefaultSetting", u"GainControlRange", kFallbackGainRange},
    };
    for (const Case& c : cases) {
        const SettingKey* row = FindSettingKey(c.section, c.key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->fallback, c.fallback);
        EXPECT_TRUE(row->fallback >= row->least && row->fallback <= row->most);
    }
    EXPECT_EQ(FindSettingKey(u"system", u"directiolimit_90"),
              FindSettingKey(u"System", u"DirectioLimit_90"))
        << "names without regard to case, as the file's";
    EXPECT_EQ(FindSettingKey(u"Daemon", u"IDS_APP_TITLE"), nullptr) << "texts have no policy";
}

} // namespace
