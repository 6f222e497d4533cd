// Registry keys that refuse the settings manager's rights, as for a user whom the key's access
// list does not grant them.
#include "harness.h"
#include "test_files.h"

#include "platform/sim/machine.h"
#include "support/CSettingMgr.h"

namespace {

using harness::kProductKey;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;

class CSettingMgrAccessTest : public harness::PlatformTest {
protected:
    static sim::Registry& Registry() { return sim::Machine::Current().registry; }
    CSettingMgr settings_;
};

// The user's values are opened with all-access rights; a key that grants only reading is
// passed over, and setting.ini decides.
TEST_F(CSettingMgrAccessTest, UserKeyWithoutAllAccessFallsBackToSettingIni) {
    harness::TestFiles files = harness::TestFiles::InProgramFolder();
    files.Write(u"Language.ini", "[Folder]\r\nDefault=English\r\n");
    files.Write(u"English\\setting.ini",
                "[DefaultSetting]\r\nPause=0\r\nAutoPause=0\r\nShowBalloonPause=0\r\n");
    Registry().SetDword(HKEY_CURRENT_USER, kProductKey, u"Pause", 1);
    Registry().SetDword(HKEY_CURRENT_USER, kProductKey, u"AutoPause", 1);
    Registry().SetDword(HKEY_CURRENT_USER, kProductKey, u"BalloonPause", 1);
    EXPECT_EQ(settings_.GetPause(), 1);
    Registry().DenyAccess(HKEY_CURRENT_USER, kProductKey, win::KEY_SET_VALUE);
    EXPECT_EQ(settings_.GetPause(), 0);
    EXPECT_EQ(settings_.GetAutoPause(), 0);
    EXPECT_EQ(settings_.GetBalloonPause(), 0);
    EXPECT_EQ(Registry().OpenHandleCount(), 0u);
}

TEST_F(CSettingMgrAccessTest, WritesThatAreRefusedLeaveTheStoredValues) {
    Registry().SetDword(HKEY_CURRENT_USER, kProductKey, u"Pause", 0);
    Registry().DenyAccess(HKEY_CURRENT_USER, kProductKey, win::KEY_SET_VALUE);
    settings_.SetPause(1);
    settings_.SetInitStatus(2);
    EXPECT_EQ(Registry().GetDword(HKEY_CURRENT_USER, kProductKey, u"Pause"), 0u);
    EXPECT_FALSE(Registry().GetDword(HKEY_CURRENT_USER, kProductKey, u"InitStatus").has_value());

    // A key that cannot be created at all.
    Registry().DeleteKey(HKEY_CURRENT_USER, u"Software\\Korvane");
    Registry().CreateKey(HKEY_CURRENT_USER, u"Software\\Korvane");
    Registry().DenyAccess(HKEY_CURRENT_USER, u"Software\\Korvane", win::KEY_CREATE_SUB_KEY);
    settings_.SetBalloonPause(1);
    EXPECT_FALSE(Registry().KeyExists(HKEY_CURRENT_USER, kProductKey));
    EXPECT_EQ(Registry().OpenHandleCount(), 0u);
}

TEST_F(CSettingMgrAccessTest, MachineKeyWithoutAllAccessGivesNoMachineChoice) {
    Registry().SetDword(HKEY_LOCAL_MACHINE, kProductKey, u"DisableTTIconColorChange", 1);
    EXPECT_EQ(settings_.GetIconColorChange(), 0);
    Registry().DenyAccess(HKEY_LOCAL_MACHINE, kProductKey, win::KEY_CREATE_SUB_KEY);
    EXPECT_EQ(settings_.GetIconColorChange(), 2);
    EXPECT_EQ(Registry().OpenHandleCount(), 0u);
}

} // namespace
