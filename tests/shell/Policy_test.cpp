// Group Policy on the running program: a value written or removed while it runs takes effect at
// the next observing tick, the machine's over the user's, and a fixed choice greys its menu item
// and refuses the switches that would change it.
#include "app_fixture.h"

#include "platform/menus.h"

#include <algorithm>

namespace {

using shelltest::AppTest;

constexpr const char16_t* kPolicies = u"SOFTWARE\\Policies\\Korvane\\Orientix";

class PolicyTest : public AppTest {
protected:
    // The same path serves both hives; the root alone decides whether a value is the machine's or
    // the user's.
    void SetPolicy(win::HKEY root, const char16_t* name, win::DWORD value) {
        SetDword(root, kPolicies, name, value);
    }
    // Deletes the whole tree under one root and leaves the other root's values, which the first
    // test relies on to see the user's policy return.
    void RemovePolicies(win::HKEY root) { win::RegDeleteTreeW(root, kPolicies); }
    bool Traced(const std::u16string& line) {
        // One container is kept, so that begin and end belong together. The line must match as a
        // whole, not in part.
        auto trace = Trace();
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
};

TEST_F(PolicyTest, ForbiddenTurnsStopAtTheNextTickAndComeBackWhenThePolicyGoes) {
    // Held upright, the screen's right edge down: a turn to portrait.
    M().shockSensorDriver.steadySample = sim::ShockSensorDriver::MakeSample(0, -40, 100);
    // The user's stored choice is set to not paused before Start, since a pause would also keep
    // the display still and hide what the policy does.
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"Pause", 0);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             // The user's policy allows, the machine's forbids: the machine's holds.
             SetPolicy(win::HKEY_CURRENT_USER, u"DirectionLimit_90", 0);
             SetPolicy(win::HKEY_CURRENT_USER, u"DirectionLimit_270", 0);
             SetPolicy(win::HKEY_LOCAL_MACHINE, u"DirectionLimit_90", 1);
             SetPolicy(win::HKEY_LOCAL_MACHINE, u"DirectionLimit_270", 1);
             SetPolicy(win::HKEY_LOCAL_MACHINE, u"ObserveInterval", 0); // out of range
         })
            .Wait(600)
            .Then([&] {
                // The index is the direction over 90: 1 for 90, 3 for 270. The 600 ms before this
                // step cover a tick of the 500 ms timer.
                EXPECT_EQ(app->state.ngDirection[1], 1);
                EXPECT_EQ(app->state.ngDirection[3], 1);
                // The policy value is named DirectionLimit_90 but the trace reports
                // DirectioLimit_90, the setting's own key. The two spellings differ and the match
                // is exact, so neither can be changed alone.
                EXPECT_TRUE(Traced(u"POLICY::Machine System DirectioLimit_90 = 1 (0x00000001)"));
                EXPECT_TRUE(Traced(u"POLICY::Machine DefaultSetting ObserveInterval : BAD VALUE = "
                                   u"0 (0x00000000)"));
                EXPECT_EQ(app->state.observeIntervalMs, 500) << "the file's value";
            })
            .Wait(5000)
            .Then([&] {
                // The steady sample has asked for a turn all this time; the single change after
                // the removal shows that the policy alone held it back.
                EXPECT_TRUE(M().display.ApplyLog().empty()) << "forbidden";
                RemovePolicies(win::HKEY_LOCAL_MACHINE);
            })
            .Wait(5000)
            .Then([&] {
                EXPECT_EQ(app->state.ngDirection[1], 0) << "the user's policy";
                EXPECT_EQ(M().display.ApplyLog().size(), 1u) << "allowed again";
            });
    });
}

TEST_F(PolicyTest, AnObservingIntervalByPolicyRetimesTheRunningTimer) {
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"Pause", 0);
    int readsBefore = 0;
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] { SetPolicy(win::HKEY_LOCAL_MACHINE, u"ObserveInterval", 2000); })
            .Wait(2500)
            .Then([&] {
                EXPECT_EQ(app->state.observeIntervalMs, 2000);
                // Counted from here, after the new interval has been taken up, so that the early
                // reads at 500 ms stay out of the difference.
                readsBefore = M().shockSensorDriver.sampleReads;
            })
            .Wait(20000)
            .Then([&] {
                // Ten looks in 20 s, not the forty of the file's 500 ms.
                int reads = M().shockSensorDriver.sampleReads - readsBefore;
                // 20000 / 2000 gives 10; one either way is allowed because the span need not begin
                // on a tick.
                EXPECT_GE(reads, 9);
                EXPECT_LE(reads, 11);
            });
    });
}

TEST_F(PolicyTest, AFixedPauseGreysItsItemAndRefusesTheSwitches) {
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"Pause", 0);
    SetPolicy(win::HKEY_LOCAL_MACHINE, u"Pause", 1);
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             EXPECT_EQ(app->state.paused, 1);
             // The command is only posted here, so its outcome is checked in the next step.
             PostCommand(CMD_RESUME);
         })
            .Then([&] {
                EXPECT_EQ(app->state.paused, 1) << "refused";
                EXPECT_TRUE(Traced(u"POLICY::Pause fixed : change refused"));
                // The fixed 1 is in the running state alone and is not written to the user's key;
                // this stored 0 is what comes back when the policy goes.
                EXPECT_EQ(Stored(u"Pause"), 0u) << "the user's own choice is kept";
                // The menu's answer is set before the right click that opens it.
                M().menus.Choose(0);
                M().notificationArea.RightClick(Window());
            })
            .Then([&] {
                ASSERT_EQ(M().menus.tracked.size(), 1u);
                const auto& items = M().menus.tracked[0].items;
                ASSERT_FALSE(items.empty());
                EXPECT_NE(items[0].flags & win::MF_GRAYED, 0u) << "pause";
                EXPECT_EQ(items[1].flags & win::MF_GRAYED, 0u) << "auto-pause is free";
                RemovePolicies(win::HKEY_LOCAL_MACHINE);
            })
            .Wait(600)
            .Then([&] {
                EXPECT_EQ(app->state.paused, 0) << "the user's choice is back";
                // With the policy gone, a command to change the pause is accepted again.
                PostCommand(CMD_PAUSE);
            })
            .Then([&] { EXPECT_EQ(app->state.paused, 1); });
    });
}

TEST_F(PolicyTest, APolicyHidingTheIconTakesItAwayAndItsRemovalBringsItBack) {
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             // Asserted first, so that the missing icon in the next step can be put down to the
             // policy.
             ASSERT_NE(Icon(), nullptr);
             SetPolicy(win::HKEY_LOCAL_MACHINE, u"HideTTIcon", 1);
         })
            .Wait(600)
            .Then([&] {
                EXPECT_EQ(Icon(), nullptr);
                RemovePolicies(win::HKEY_LOCAL_MACHINE);
            })
            .Wait(600)
            .Then([&] { EXPECT_NE(Icon(), nullptr); });
    });
}

// Without any policy nothing is read again: a change elsewhere under the watched keys costs a
// look and nothing more.
TEST_F(PolicyTest, AChangeBesideThePoliciesReadsNothingAgain) {
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] { SetDword(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", u"Value", 1); })
            .Wait(1000)
            .Then([&] {
                auto trace = Trace();
                EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                        [](const std::u16string& line) {
                                            // Searching backwards from position 0 can match only
                                            // at the start, so this is a test for the prefix. The
                                            // count takes in the whole trace, the program's start
                                            // included.
                                            return line.rfind(u"POLICY::", 0) == 0;
                                        }),
                          0);
            });
    });
}

} // namespace
