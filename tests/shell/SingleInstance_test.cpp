// Every start's first steps: the command switches posted to a resident copy, the single-instance
// mutex with its retries, the end switch with its bounded wait. The resident copy here is a
// stand-in process of the simulated machine; the real one is driven in the application tests.
#include "harness.h"
#include "trace_lines.h"

#include "platform/sim/machine.h"
#include "platform/strings.h"
#include "shell/SingleInstance.h"
#include "support/CDebugTrace.h"

#include <string>
#include <vector>

namespace {

using shelltest::Messages;
using Lines = std::vector<std::u16string>;
using namespace std::string_literals;

class SingleInstanceTest : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Written before the trace object is built, which is given this same key and value name.
        SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, u"DebugLevel", 1);
        trace =
            std::make_unique<CDebugTrace>(u"KvOrientix", 1, harness::kProductKey, u"DebugLevel");
    }

    sim::Machine& M() { return sim::Machine::Current(); }
    sim::KernelObjects& K() { return M().kernel; }

    // A resident copy in another process: its hidden window and the mutex it owns. endDelayMs:
    // how long it takes to end once its window gets WM_DESTROY (negative: it never does).
    win::HWND AddResidentCopy(std::int64_t endDelayMs = 0) {
        sim::Process& p = K().AddProcess(u"\"C:\\Program Files\\Korvane\\Orientix\\orientix.exe\"");
        p.endDelayMs = endDelayMs;
        // Kept so that the tests can find or end the process. A further call overwrites it, so the
        // former copy has to be ended first.
        residentProcess = p.id;
        // The mutex and the window go by the same name, but serve different starts: a command
        // switch posts to the window without trying the mutex, a plain start meets the mutex.
        K().HoldMutex(kResidentName, p.id);
        return K().AddWindow(p.id, kResidentName, u"");
    }
    // The window must be known to the simulation, as Get is dereferenced unchecked. Its record,
    // with the messages received, is still read after the owning process has ended.
    const sim::Window& Resident(win::HWND hwnd) { return *M().windows.Get(hwnd); }
    bool OwnWindows() {
        for (const sim::Window* w : M().windows.Windows()) {
            if (w->processId == sim::kThisProcessId) {
                return true;
            }
        }
        return false;
    }

    // One start with this tail; its trace messages after the command line.
    InstanceDecision Start(const char16_t* tail) {
        // A new capture for each start keeps its lines apart from earlier ones. The tail follows
        // the fixed text without a space: /PP gives "Command line option/PP".
        harness::DebugCapture capture;
        InstanceDecision d = StartInstance(*trace, messages, tail);
        Lines all = Messages(capture);
        EXPECT_GE(all.size(), 2u);
        // EXPECT_GE does not stop the method, and with a shorter trace begin() + 2 would pass the
        // end.
        if (all.size() >= 2) {
            EXPECT_EQ(all[0], u"Application Start");
            EXPECT_EQ(all[1], u"Command line option" + std::u16string(tail));
            after.assign(all.begin() + 2, all.end());
        }
        return d;
    }

    std::unique_ptr<CDebugTrace> trace;
    // Filled by StartInstance: number[i] is the registered message of command i, which the tests
    // compare with what the window received.
    CommandMessages messages;
    Lines after; // the trace messages of the last start after its command line
    win::DWORD residentProcess = 0;
};

TEST_F(SingleInstanceTest, EveryStartPreparesTheControlsTheInputMethodAndTheMessages) {
    Start(u"");
    EXPECT_EQ(M().session.commonControlsInitialised, 1);
    EXPECT_EQ(M().input.imeDisabled, std::vector<win::DWORD>{win::GetCurrentThreadId()});
    for (int i = 0; i < kCommandCount; ++i) {
        // The message name is the resident name followed by the switch, upper-cased in place.
        // RegisterWindowMessageW gives the same number to each process that registers the same
        // string, so two copies agree without sharing anything else.
        std::u16string name = std::u16string(kResidentName) + kCommandSwitches[i];
        win::CharUpperW(name.data());
        EXPECT_EQ(messages.number[i], win::RegisterWindowMessageW(name.c_str())) << i;
    }
}

TEST_F(SingleInstanceTest, ACommandSwitchIsPostedToTheResidentWindowAndTheStartEnds) {
    win::HWND resident = AddResidentCopy();
    struct Case {
        const char16_t* tail;
        int index;
    };
    const Case cases[] = {{u"/PP", CMD_PAUSE},
                          {u"/pp", CMD_PAUSE},
                          {u"/pR", CMD_RESUME},
                          {u"/PT", CMD_PAUSE_TOGGLE},
                          {u"/AE", CMD_AUTOPAUSE_ON},
                          {u"/ad", CMD_AUTOPAUSE_OFF},
                          {u"/At", CMD_AUTOPAUSE_TOGGLE},
                          {u"/c", CMD_CALIBRATE}};
    for (const Case& c : cases) {
        // One resident window serves all the cases and keeps its messages, so the test looks for
        // growth by exactly one and takes the last as the new one.
        std::size_t before = Resident(resident).received.size();
        InstanceDecision d = Start(c.tail);
        EXPECT_FALSE(d.resident) << harness::Narrow(c.tail);
        EXPECT_EQ(d.exitCode, 0);
        EXPECT_TRUE(after.empty()) << shelltest::Joined(after);
        ASSERT_EQ(Resident(resident).received.size(), before + 1) << harness::Narrow(c.tail);
        const win::MSG& m = Resident(resident).received.back();
        EXPECT_EQ(m.message, messages.number[c.index]);
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
    EXPECT_TRUE(K().mutexAttempts.empty()) << "no mutex on the command path";
}

TEST_F(SingleInstanceTest, ACommandSwitchWithoutAResidentCopyLeavesNothingBehind) {
    // With no window to post to, the start still ends with code 0 and no trace line, and the mutex
    // is neither tried nor created.
    InstanceDecision d = Start(u"/PT");
    EXPECT_FALSE(d.resident);
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_TRUE(after.empty());
    EXPECT_TRUE(K().mutexAttempts.empty());
    EXPECT_FALSE(K().MutexExists(kResidentName));
    EXPECT_FALSE(OwnWindows());
}

TEST_F(SingleInstanceTest, TheFirstPlainStartBecomesResidentHoldingTheMutex) {
    InstanceDecision d = Start(u"");
    EXPECT_TRUE(d.resident);
    EXPECT_NE(d.mutex, nullptr);
    // The decision hands the mutex back still held, with this process as its owner.
    EXPECT_EQ(K().MutexOwner(kResidentName), sim::kThisProcessId);
    EXPECT_TRUE(after.empty());
}

TEST_F(SingleInstanceTest, AnythingButAWholeSwitchMeetsTheMutexAndEndsAsSecondInstance) {
    win::HWND resident = AddResidentCopy();
    // Only a whole tail, letter case aside, is a switch. A space after it, quotes or a second
    // switch make it a plain start, which finds the mutex taken; -e and /e/e do not end the
    // resident copy either.
    for (const char16_t* tail : {u"", u"/PP ", u"/PP /C", u"\"/PP\"", u"/X", u"-e", u"/e/e"}) {
        InstanceDecision d = Start(tail);
        EXPECT_FALSE(d.resident) << harness::Narrow(tail);
        EXPECT_EQ(d.exitCode, 0);
        EXPECT_EQ(after, (Lines{u"Second Instance", u"Exit"})) << harness::Narrow(tail);
    }
    EXPECT_TRUE(Resident(resident).received.empty());
    EXPECT_EQ(K().MutexOwner(kResidentName), residentProcess);
}

TEST_F(SingleInstanceTest, OddAndLongTailsAreNoSwitches) {
    win::HWND resident = AddResidentCopy();
    const std::u16string longTail = u"/PP" + std::u16string(20000, u'x');
    for (std::u16string tail : {u"/PP\t"s, u"/PP\r\n"s, u"/P\u00DF"s, u"\"/e"s, longTail}) {
        harness::DebugCapture capture;
        // Called directly, because Start expects the second trace line to equal the whole tail,
        // which does not hold for a cut tail or one ending in a line end.
        InstanceDecision d = StartInstance(*trace, messages, tail.c_str());
        Lines all = Messages(capture);
        EXPECT_FALSE(d.resident);
        EXPECT_EQ(d.exitCode, 0);
        ASSERT_EQ(all.size(), 4u);
        // A long tail is cut to the trace's line, not refused.
        std::u16string traced = u"Command line option" + tail.substr(0, 3000);
        // /PP followed by CR LF is thus compared as /PP. The loop cannot empty the string, because
        // the fixed text before the tail ends in a letter.
        while (traced.back() == u'\n' || traced.back() == u'\r') {
            traced.pop_back(); // the line end of the trace is not kept
        }
        // Only a prefix is compared: for the long tail, 19 + 3000 characters out of the 20022 that
        // were given.
        EXPECT_EQ(all[1].substr(0, traced.size()), traced);
        EXPECT_LT(all[1].size(), 4096u);
        EXPECT_EQ(all[2], u"Second Instance");
        EXPECT_EQ(all[3], u"Exit");
    }
    EXPECT_TRUE(Resident(resident).received.empty());
}

TEST_F(SingleInstanceTest, TheEndSwitchWithoutAResidentCopyOnlyExits) {
    InstanceDecision d = Start(u"/e");
    EXPECT_FALSE(d.resident);
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_EQ(after, Lines{u"Exit"});
    EXPECT_FALSE(OwnWindows());
    // The mutex is looked for after the process has ended, since the system closes a process's
    // remaining handles at its end.
    M().ExitThisProcess();
    EXPECT_FALSE(K().MutexExists(kResidentName));
}

TEST_F(SingleInstanceTest, TheEndSwitchEndsTheResidentCopyWaitingAtMostTwelveSeconds) {
    const Lines ended{u"Second Instance", u"Terminate the preivous instance",
                      u"Kill preivous window : noraml end", u"Exit"};
    struct Case {
        std::int64_t endDelayMs;
        std::uint64_t waited;
        bool endsMeanwhile;
    };
    // The wait lasts until the copy ends or 12000 ms have passed. A delay of 12000 still ends in
    // time; 12001 waits 12000 and leaves the process running, as does -1, which has no end.
    const Case cases[] = {{0, 0, true},
                          {2500, 2500, true},
                          {12000, 12000, true},
                          {12001, 12000, false},
                          {-1, 12000, false}};
    for (const Case& c : cases) {
        win::HWND resident = AddResidentCopy(c.endDelayMs);
        std::uint64_t start = M().clock.Now();
        InstanceDecision d = Start(u"/E");
        EXPECT_FALSE(d.resident);
        EXPECT_EQ(d.exitCode, 0);
        // The same four lines are expected whether or not the copy ended in time; only the clock
        // and the process state tell the cases apart.
        EXPECT_EQ(after, ended) << c.endDelayMs;
        EXPECT_EQ(M().clock.Now() - start, c.waited) << c.endDelayMs;
        const sim::Window& w = Resident(resident);
        ASSERT_FALSE(w.received.empty());
        EXPECT_EQ(w.received[0].message, win::WM_DESTROY);
        EXPECT_EQ(w.received[0].wParam, 0u);
        EXPECT_EQ(w.received[0].lParam, 0);
        EXPECT_EQ(K().FindProcess(residentProcess)->running, !c.endsMeanwhile) << c.endDelayMs;
        EXPECT_EQ(K().OpenHandleCount(), 0u) << "its own mutex and the process are closed";
        K().EndProcess(residentProcess, 0);
    }
}

TEST_F(SingleInstanceTest, TheEndSwitchStillPostsWhenTheResidentProcessCannotBeOpened) {
    win::HWND resident = AddResidentCopy(-1);
    // This copy does not end by itself, so a start that waited for it would take the full 12000
    // ms. The unmoved clock shows that no wait begins without the opened process.
    K().FindProcess(residentProcess)->refusesOpen = true;
    std::uint64_t start = M().clock.Now();
    Start(u"/e");
    EXPECT_EQ(after, (Lines{u"Second Instance", u"Terminate the preivous instance",
                            u"Kill preivous window : noraml end", u"Exit"}));
    EXPECT_EQ(M().clock.Now(), start) << "nothing to wait for";
    ASSERT_EQ(Resident(resident).received.size(), 1u);
    EXPECT_EQ(Resident(resident).received[0].message, win::WM_DESTROY);
}

TEST_F(SingleInstanceTest, TheEndSwitchFindsTheMutexButNoWindow) {
    sim::Process& p = K().AddProcess(u"orientix.exe");
    // The mutex tells of a resident copy, but there is no window to post WM_DESTROY to; the start
    // traces that and goes on to its exit.
    K().HoldMutex(kResidentName, p.id);
    Start(u"/e");
    EXPECT_EQ(after, (Lines{u"Second Instance", u"Terminate the preivous instance",
                            u"Preivous window not found (abnormal)", u"Exit"}));
}

TEST_F(SingleInstanceTest, AccessDeniedIsRetriedEverySecondOneHundredAndTwentyTimes) {
    struct Case {
        int denials;
        bool resident;
    };
    for (Case c : {Case{1, true}, Case{120, true}, Case{121, false}}) {
        // A case that became resident leaves this process holding the mutex; ending the process
        // frees the name for the next case.
        M().ExitThisProcess();
        K().mutexAttempts.clear();
        K().mutexAccessDenied = c.denials;
        std::uint64_t start = M().clock.Now();
        InstanceDecision d = Start(u"");
        EXPECT_EQ(d.resident, c.resident) << c.denials;
        // One try and at most 120 retries: 120 denials succeed on try 121, at 120000 ms, while 121
        // denials use up all 121 tries and fail.
        std::size_t attempts = c.resident ? static_cast<std::size_t>(c.denials) + 1 : 121;
        ASSERT_EQ(K().mutexAttempts.size(), attempts) << c.denials;
        for (std::size_t i = 0; i < attempts; ++i) {
            EXPECT_EQ(K().mutexAttempts[i] - start, 1000 * i);
        }
        if (c.resident) {
            EXPECT_TRUE(after.empty());
        } else {
            EXPECT_EQ(after, Lines{u"Mutex create failed (application abnormal terminate)"});
            EXPECT_EQ(d.exitCode, 0);
        }
        K().mutexAccessDenied = 0;
    }
}

TEST_F(SingleInstanceTest, AnyOtherMutexFailureEndsTheStartAtOnce) {
    // Only access denied is retried. This error, which Windows gives when the name belongs to
    // another kind of object, ends the start after one try, with the same trace line as exhausted
    // retries.
    K().mutexFailure = win::ERROR_INVALID_HANDLE;
    InstanceDecision d = Start(u"");
    EXPECT_FALSE(d.resident);
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_EQ(K().mutexAttempts.size(), 1u);
    EXPECT_EQ(after, Lines{u"Mutex create failed (application abnormal terminate)"});
}

} // namespace
