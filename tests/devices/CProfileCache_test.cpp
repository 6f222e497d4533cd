// The profile kept between ticks must be what a fresh read gives at every tick: a change of the
// button driver's or the system manager's values shows at the next call, and an unchanged
// registry is not read again.
#include "harness.h"

#include "devices/CKeypanelLink.h"
#include "devices/CProfileCache.h"
#include "platform/sim/machine.h"

#include <functional>
#include <memory>

namespace {

using win::HKEY_LOCAL_MACHINE;

constexpr const char16_t* kPxm = u"Software\\Korvane\\PXM";
constexpr const char16_t* kScreenset = u"SOFTWARE\\Korvane\\Screenset";
constexpr const char16_t* kButtons =
    u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";
constexpr const char16_t* kDockButton =
    u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons\\5";
constexpr const char16_t* kRotateButton =
    u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons\\2";

class ProfileCacheTest : public harness::PlatformTest {
public:
    sim::Machine& M() { return sim::Machine::Current(); }
    sim::Registry& Reg() { return M().registry; }
    void SetSwitch(const char16_t* key, win::DWORD report) {
        Reg().SetDword(HKEY_LOCAL_MACHINE, key, u"SwitchReportState", report);
    }
    // A convertible without the system manager: dock button 5 (docked at 7), tablet-mode
    // switch 2 (off at 8), undocked and in notebook mode.
    void Convertible() {
        ConvertibleValues();
        Build();
    }
    void ConvertibleValues() {
        Reg().CreateKey(HKEY_LOCAL_MACHINE, kScreenset);
        Reg().SetDword(HKEY_LOCAL_MACHINE, kButtons, u"RotateBtnIndex", 2);
        Reg().SetDword(HKEY_LOCAL_MACHINE, kButtons, u"DockBtnIndex", 5);
        for (const char16_t* key : {kDockButton, kRotateButton}) {
            Reg().SetDword(HKEY_LOCAL_MACHINE, key, u"SwitchState1", 7);
            Reg().SetDword(HKEY_LOCAL_MACHINE, key, u"SwitchState2", 8);
            SetSwitch(key, 8);
        }
        // The system manager's key, empty (the product is told by the Buttons key).
        Reg().CreateKey(HKEY_LOCAL_MACHINE, kPxm);
    }
    void Build() {
        cache.reset();
        keypanel = std::make_unique<CKeypanelLink>();
        cache = std::make_unique<CProfileCache>(*keypanel);
    }
    PcProfile Fresh(int varexMode = 0) {
        CKeypanelLink link;
        return link.GetPcProfile(varexMode);
    }
    // The cache's answer and the registry calls it made.
    PcProfile Get(std::uint64_t& calls, int varexMode = 0) {
        std::uint64_t before = Reg().CallCount();
        PcProfile profile = cache->GetPcProfile(varexMode);
        calls = Reg().CallCount() - before;
        return profile;
    }

    std::unique_ptr<CKeypanelLink> keypanel;
    std::unique_ptr<CProfileCache> cache;
};

TEST_F(ProfileCacheTest, AChangeShowsAtTheNextCallAndNothingElseIsRead) {
    struct Case {
        const char* name;
        std::function<void(ProfileCacheTest&)> change;
        PcProfile expected;
    };
    const Case cases[] = {
        {"tablet mode", [](ProfileCacheTest& t) { t.SetSwitch(kRotateButton, 7); },
         PROFILE_CONVERTIBLE_UNDOCKED_TABLET},
        {"docked", [](ProfileCacheTest& t) { t.SetSwitch(kDockButton, 7); },
         PROFILE_CONVERTIBLE_DOCKED_NOTE},
        {"the dock button renumbered",
         [](ProfileCacheTest& t) {
             t.Reg().SetDword(HKEY_LOCAL_MACHINE, kButtons, u"DockBtnIndex", 2);
         },
         PROFILE_CONVERTIBLE_UNDOCKED_NOTE},
        {"the dock button's key deleted",
         [](ProfileCacheTest& t) {
             t.SetSwitch(kDockButton, 7);
             t.Reg().DeleteKey(HKEY_LOCAL_MACHINE, kDockButton);
         },
         PROFILE_CONVERTIBLE_UNDOCKED_NOTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Convertible();
        std::uint64_t calls = 0;
        ASSERT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE);
        EXPECT_GT(calls, 0u);
        ASSERT_TRUE(cache->IsWatching());
        for (int tick = 0; tick < 3; ++tick) {
            EXPECT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE);
            EXPECT_EQ(calls, 0u) << "unchanged: not read";
            M().clock.Advance(500);
        }
        c.change(*this);
        ASSERT_EQ(Fresh(), c.expected);
        EXPECT_EQ(Get(calls), c.expected);
        EXPECT_GT(calls, 0u);
        EXPECT_TRUE(cache->IsWatching()) << "set up again";
        EXPECT_EQ(Get(calls), c.expected);
        EXPECT_EQ(calls, 0u);
    }
}

TEST_F(ProfileCacheTest, AnotherSwitchModeReadsAgain) {
    Convertible();
    std::uint64_t calls = 0;
    ASSERT_EQ(Get(calls, 0), PROFILE_CONVERTIBLE_UNDOCKED_NOTE);
    EXPECT_EQ(Get(calls, 1), Fresh(1));
    EXPECT_EQ(Fresh(1), PROFILE_CONVERTIBLE_UNDOCKED_TABLET);
    EXPECT_GT(calls, 0u);
}

// A key that cannot be watched is read again every few seconds, and a change shows then.
TEST_F(ProfileCacheTest, WithoutNotificationTheValuesAreReadPeriodically) {
    Convertible();
    Reg().notificationsRefused = true;
    std::uint64_t calls = 0;
    ASSERT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE);
    EXPECT_FALSE(cache->IsWatching());
    SetSwitch(kRotateButton, 7);
    int reads = 0;
    std::uint32_t waited = 0;
    while (Get(calls) != PROFILE_CONVERTIBLE_UNDOCKED_TABLET && waited <= 10000) {
        reads += calls != 0 ? 1 : 0;
        M().clock.Advance(500);
        waited += 500;
    }
    EXPECT_LE(waited, CProfileCache::kRereadMs);
    EXPECT_EQ(reads, 0) << "not read between the periodic reads";
}

// A watched key deleted (an update of the driver or the system manager) and written again: read
// again when it goes, watched through the key above while it is away, and on itself once it is
// back. The system manager's key has no subkeys: its deletion signals only the key above it.
TEST_F(ProfileCacheTest, ADeletedKeyIsWatchedAgainWhenItIsBack) {
    struct Case {
        const char* name;
        const char16_t* key;
    };
    const Case cases[] = {{"the button driver's tree", kButtons}, {"the system manager's", kPxm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Convertible();
        std::uint64_t calls = 0;
        ASSERT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE);
        Reg().DeleteKey(HKEY_LOCAL_MACHINE, c.key);
        EXPECT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE) << "no switch: notebook";
        EXPECT_GT(calls, 0u) << "read again when it goes";
        EXPECT_TRUE(cache->IsWatching()) << "through the key above";
        Get(calls);
        EXPECT_EQ(calls, 0u);
        ConvertibleValues();
        SetSwitch(kRotateButton, 7);
        EXPECT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_TABLET) << "its creation shows";
        EXPECT_TRUE(cache->IsWatching());
        SetSwitch(kRotateButton, 8);
        EXPECT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE) << "watched on itself again";
    }
}

// An absent key is watched through the key above it: its creation is a change.
TEST_F(ProfileCacheTest, AnAbsentKeyIsWatchedThroughTheKeyAboveIt) {
    Convertible();
    Reg().DeleteKey(HKEY_LOCAL_MACHINE, kPxm);
    Build();
    std::uint64_t calls = 0;
    ASSERT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE);
    EXPECT_TRUE(cache->IsWatching());
    EXPECT_EQ(Get(calls), PROFILE_CONVERTIBLE_UNDOCKED_NOTE);
    EXPECT_EQ(calls, 0u);
    Reg().SetDword(HKEY_LOCAL_MACHINE, kPxm, u"DockState", 1);
    Get(calls);
    EXPECT_GT(calls, 0u) << "read again";
    EXPECT_TRUE(cache->IsWatching());
    Get(calls);
    EXPECT_EQ(calls, 0u);
}

TEST_F(ProfileCacheTest, AResumeReadsAgain) {
    Convertible();
    std::uint64_t calls = 0;
    Get(calls);
    cache->Invalidate();
    Get(calls);
    EXPECT_GT(calls, 0u);
}

TEST_F(ProfileCacheTest, NothingIsWatchedOrLeftOpenWithoutThePlatformsData) {
    Build();
    std::uint64_t calls = 0;
    EXPECT_EQ(Get(calls), PROFILE_UNKNOWN);
    EXPECT_EQ(Reg().PendingNotificationCount(), 0u);
    Convertible();
    Get(calls);
    // Each key and the key above it.
    EXPECT_EQ(Reg().PendingNotificationCount(), 4u);
    std::size_t handles = Reg().OpenHandleCount();
    std::size_t kernelHandles = M().kernel.OpenHandleCount();
    cache.reset();
    EXPECT_EQ(Reg().OpenHandleCount(), handles - 4);
    EXPECT_EQ(M().kernel.OpenHandleCount(), kernelHandles - 2);
}

} // namespace
