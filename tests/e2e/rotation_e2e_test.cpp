// orientix.exe under Wine on a tablet: the tablet stand-in (tools/tablet-hooks, README.md beside
// this file) gives the program the shock-sensor driver and a built-in panel, so that its whole
// rotation path runs as on a tablet: the sensor enabled and sampled on the physical drive, the
// display queried, the rotation applied with its flags or refused, and the antenna gain set on
// the way; and a desktop that refuses the observing timer. Every case ends with a rotation that
// must happen, so that a case whose point is that nothing turns cannot pass on a program that never
// turns anything.
#include "e2e_harness.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace e2e;

constexpr wchar_t kTabletKey[] = L"Software\\OrientixTests\\Tablet";
constexpr wchar_t kLibraryConfigKey[] = L"Software\\OrientixTests\\KVD71A9";
constexpr wchar_t kWineOverridesKey[] = L"Software\\Wine\\AppDefaults\\orientix.exe\\DllOverrides";
constexpr DWORD kRegister0 = 0x1234;
constexpr unsigned kApplyFlags = SDC_USE_SUPPLIED_DISPLAY_CONFIG | SDC_APPLY | SDC_SAVE_TO_DATABASE;
constexpr int kHoldMs = 300;
constexpr int kObserveMs = 100;
// The program's timers: the observing timer and the one that retries it when it was refused.
constexpr unsigned kObservingTimer = 0;
constexpr unsigned kRetryTimer = 1;
constexpr int kRetryMs = 5000;

// A sample as the driver gives it: Z offset by 34 in byte 0, X and Y as signed bytes 1 and 2.
constexpr DWORD Sample(int x, int y, int z) {
    return static_cast<DWORD>(z + 34) | (static_cast<DWORD>(x & 0xFF) << 8) |
           (static_cast<DWORD>(y & 0xFF) << 16);
}
constexpr DWORD kFlat = Sample(0, 0, 64);

// The PC held upright with that side of the screen down.
DWORD Held(int direction) {
    switch (direction) {
    case 90:
        return Sample(0, -40, 120);
    case 180:
        return Sample(-40, 0, 120);
    case 270:
        return Sample(0, 40, 120);
    default:
        return Sample(40, 0, 120);
    }
}

// One SetDisplayConfig as the stand-in recorded it.
struct Applied {
    unsigned paths = 0;
    unsigned modes = 0;
    unsigned flags = 0;
    unsigned rotation = 0;
    long result = -1;
};

struct WineDisplay {
    UINT32 paths = 0;
    UINT32 modes = 0;
};

// What Wine itself reports, asked by the test, not through the stand-in.
WineDisplay QueryWine() {
    WineDisplay counts;
    GetDisplayConfigBufferSizes(QDC_ALL_PATHS, &counts.paths, &counts.modes);
    return counts;
}

// A trace line of a text with a number, as the program writes it.
std::string Valued(const std::string& text, int value) {
    char number[32];
    std::snprintf(number, sizeof(number), " %d (0x%08X)", value, static_cast<unsigned>(value));
    return text + number;
}

class RotationE2e : public OrientixE2e {
protected:
    void SetUp() override {
        OrientixE2e::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(
            CopyFileW(Beside(L"WTSAPI32.dll").c_str(), (folder_ + L"WTSAPI32.dll").c_str(), FALSE));
        // For orientix.exe only: its WTSAPI32.dll from its own folder, before Wine's.
        SetText(HKEY_CURRENT_USER, kWineOverridesKey, L"wtsapi32", L"native,builtin");
        // Both stand-ins write one record, in the order the program called them.
        log_ = folder_ + L"machine.log";
        SetText(HKEY_LOCAL_MACHINE, kTabletKey, L"LogFile", log_);
        SetText(HKEY_LOCAL_MACHINE, kLibraryConfigKey, L"LogFile", log_);
        SetDword(HKEY_LOCAL_MACHINE, kLibraryConfigKey, L"Register0", kRegister0);
        Setting(L"DefaultSetting", L"ObserveInterval", std::to_wstring(kObserveMs));
        Setting(L"DefaultSetting", L"GrvSensitivityTime", std::to_wstring(kHoldMs));
        Setting(L"System", L"EnableGainControl", L"1");
        Hold(kFlat);
    }

    // A setting.ini value, in every language's file.
    void Setting(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
        for (const wchar_t* language : {L"English", L"German"}) {
            std::wstring file = folder_ + language + L"\\setting.ini";
            ASSERT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), file.c_str()));
        }
    }
    static void Hold(DWORD sample) { SetDword(HKEY_LOCAL_MACHINE, kTabletKey, L"Sample", sample); }
    // The display settings turned by hand to a DISPLAYCONFIG_ROTATION.
    static void TurnByHand(DWORD rotation) {
        SetDword(HKEY_LOCAL_MACHINE, kTabletKey, L"Rotation", rotation);
    }

    // The resident copy, once the stand-in is in it.
    Child& StartOnTablet() {
        Child& resident = StartResident();
        EXPECT_TRUE(WaitUntil([&] { return !Log("Attached").empty(); }))
            << "the tablet stand-in was not loaded";
        EXPECT_EQ(Log("Attached"), std::vector<std::string>{"Attached"});
        return resident;
    }

    // The stand-ins' record: the lines that start with `head`, in order.
    std::vector<std::string> Log(const std::string& head) const {
        std::vector<std::string> out;
        std::istringstream lines(ReadFile(log_));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.rfind(head, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    std::vector<Applied> Rotations() const {
        std::vector<Applied> out;
        for (const std::string& line : Log("SetDisplayConfig ")) {
            Applied a;
            EXPECT_EQ(
                std::sscanf(line.c_str(),
                            "SetDisplayConfig paths=%u modes=%u flags=0x%X rotation=%u -> %ld",
                            &a.paths, &a.modes, &a.flags, &a.rotation, &a.result),
                5)
                << line;
            out.push_back(a);
        }
        return out;
    }
    // The gains passed to the access library, 1 high and 0 low.
    std::vector<unsigned> Gains() const {
        std::vector<unsigned> out;
        for (const std::string& line : Log("SetAntennaGainControl ")) {
            unsigned gain = 0;
            unsigned status = 0;
            EXPECT_EQ(std::sscanf(line.c_str(), "SetAntennaGainControl %u -> %u", &gain, &status),
                      2);
            out.push_back(gain);
        }
        return out;
    }
    std::optional<unsigned> LastGain() const {
        std::vector<unsigned> gains = Gains();
        return gains.empty() ? std::nullopt : std::optional<unsigned>(gains.back());
    }
    // The next SetDisplayConfig after the `seen` ones.
    std::optional<Applied> NextRotation(std::size_t seen) const {
        std::vector<Applied> all;
        if (!WaitUntil([&] { return (all = Rotations()).size() > seen; })) {
            return std::nullopt;
        }
        return all[seen];
    }

    // Waits for the next SetDisplayConfig after the `seen` ones and checks it: the rotation, the
    // flags that apply it and keep it, Wine's whole configuration passed back, and the answer.
    ::testing::AssertionResult Turned(std::size_t seen, DISPLAYCONFIG_ROTATION rotation,
                                      long result = ERROR_SUCCESS) const {
        std::optional<Applied> a = NextRotation(seen);
        if (!a) {
            return ::testing::AssertionFailure() << "no SetDisplayConfig after " << seen;
        }
        const WineDisplay wine = QueryWine();
        if (a->rotation != static_cast<unsigned>(rotation) || a->flags != kApplyFlags ||
            a->paths != wine.paths || a->modes != wine.modes || a->result != result) {
            return ::testing::AssertionFailure()
                   << "SetDisplayConfig paths=" << a->paths << " modes=" << a->modes << std::hex
                   << " flags=0x" << a->flags << std::dec << " rotation=" << a->rotation << " -> "
                   << a->result << "; expected paths=" << wine.paths << " modes=" << wine.modes
                   << std::hex << " flags=0x" << kApplyFlags << std::dec << " rotation=" << rotation
                   << " -> " << result;
        }
        return ::testing::AssertionSuccess();
    }

    static std::size_t Count(const Child& child, const std::string& message) {
        auto t = Trace(child);
        return static_cast<std::size_t>(std::count(t.begin(), t.end(), message));
    }
    // Waits until `message` has been traced `n` more times than now.
    static bool TracedMore(const Child& child, const std::string& message, std::size_t n) {
        std::size_t base = Count(child, message);
        return WaitUntil([&] { return Count(child, message) >= base + n; });
    }
    // Observing periods, past the hold time by a margin.
    static constexpr std::size_t kPastHold = kHoldMs / kObserveMs + 4;

    // The starts of one of the program's timers, as the stand-in recorded them.
    std::vector<std::string> TimerStarts(unsigned id) const {
        return Log("SetTimer " + std::to_string(id) + " ");
    }
    // A start's record up to its answer.
    static std::string StartOf(unsigned id, int elapse) {
        return "SetTimer " + std::to_string(id) + " " + std::to_string(elapse) + " -> ";
    }
    static std::string RefusedStart(unsigned id, int elapse) {
        return StartOf(id, elapse) + "0 " + std::to_string(ERROR_NO_SYSTEM_RESOURCES);
    }
    static bool Accepted(const std::string& start) {
        return start.rfind(" -> 0 ") == std::string::npos;
    }

    std::wstring log_;
};

TEST_F(RotationE2e, TheSensorIsEnabledAndLyingFlatTurnsNothingWithTheGainLow) {
    Child& resident = StartOnTablet();
    // Enabled once, on the physical drive, from the embedded controller's register 0.
    EXPECT_EQ(Log("DeviceIoControl 0x0022020C"),
              std::vector<std::string>{"DeviceIoControl 0x0022020C in=8 out=0 -> 1 0x00001238 "
                                       "0x00001234"});
    ASSERT_TRUE(TracedMore(resident, "* Get Gravity No Direction", kPastHold));
    EXPECT_TRUE(Traced(resident, "* Position of PC is horizontal : Gain = Low"));
    std::vector<std::string> samples = Log("DeviceIoControl 0x00220208");
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back(), "DeviceIoControl 0x00220208 in=0 out=4 -> 1 0x00000062");
    EXPECT_TRUE(Rotations().empty());
    std::vector<unsigned> gains = Gains();
    ASSERT_FALSE(gains.empty());
    EXPECT_TRUE(std::all_of(gains.begin(), gains.end(), [](unsigned g) { return g == 0; }));

    // Stood up, it turns, and the gain goes high.
    Hold(Held(90));
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90));
    EXPECT_TRUE(WaitUntil([&] { return LastGain() == 1u; }));
}

TEST_F(RotationE2e, TurnedToEachSideAndHeldTheDisplayTurnsOnceWithTheRightRotation) {
    ASSERT_GE(QueryWine().paths, 1u);
    Hold(Held(0));
    Child& resident = StartOnTablet();
    ASSERT_TRUE(TracedMore(resident, "* Gravity direction = Display direction", 2));
    ASSERT_TRUE(Rotations().empty()) << "the display already showed 0";

    struct Turn {
        int direction;
        DISPLAYCONFIG_ROTATION rotation;
        unsigned gain; // secondary landscape lowers it
    };
    const Turn turns[] = {
        {90, DISPLAYCONFIG_ROTATION_ROTATE90, 1},
        {180, DISPLAYCONFIG_ROTATION_ROTATE180, 0},
        {270, DISPLAYCONFIG_ROTATION_ROTATE270, 1},
        {0, DISPLAYCONFIG_ROTATION_IDENTITY, 1},
    };
    std::size_t seen = 0;
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.direction);
        Hold(Held(turn.direction));
        ASSERT_TRUE(Turned(seen, turn.rotation)) << Joined(Trace(resident));
        ++seen;
        // The display now shows it: no second call while the PC stays so.
        ASSERT_TRUE(TracedMore(resident, "* Gravity direction = Display direction", 3));
        EXPECT_EQ(Rotations().size(), seen);
        EXPECT_EQ(LastGain(), turn.gain);
    }
    // Each turn came only once the direction had held for the hold time.
    std::vector<std::string> t = Trace(resident);
    std::string held;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].rfind(" - Gravity Countinous Time : ", 0) == 0) {
            held = t[i];
        }
        if (t[i].rfind("- Rotation Dir : ", 0) == 0) {
            EXPECT_GE(std::atoi(held.c_str() + held.find(':') + 1), kHoldMs) << held;
        }
    }
}

// DebugLevel 2 records the motion: each sample read, with the tick it was read at, in the line
// the virtual tablet traces too, after the read's level-1 lines, which stay as they are.
TEST_F(RotationE2e, TheSampleLevelTracesEveryReadWithItsTick) {
    SetDword(HKEY_LOCAL_MACHINE, kUserKey, L"DebugLevel", 2);
    Hold(Held(90));
    Child& resident = StartOnTablet();
    ASSERT_TRUE(TracedMore(resident, "Enter : Rotation observing timer", 3));
    std::vector<std::string> t = Trace(resident);
    const std::string head = "- Sample : Tick ";
    std::vector<unsigned long> ticks;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].rfind(head, 0) != 0) {
            continue;
        }
        ASSERT_GE(i, 1u);
        EXPECT_EQ(t[i - 1], Valued("- Accelerometer Z = ", 120));
        char* end = nullptr;
        ticks.push_back(std::strtoul(t[i].c_str() + head.size(), &end, 10));
        EXPECT_STREQ(end, " X 0 Y -40 Z 120") << t[i];
    }
    ASSERT_GE(ticks.size(), 2u) << Joined(t);
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    EXPECT_LT(ticks.front(), ticks.back());
}

TEST_F(RotationE2e, ATiltShorterThanTheHoldTimeTurnsNothing) {
    constexpr int kLongHoldMs = 1500;
    Setting(L"DefaultSetting", L"GrvSensitivityTime", std::to_wstring(kLongHoldMs));
    Child& resident = StartOnTablet();
    Hold(Held(90));
    ASSERT_TRUE(Traced(resident, Valued(" - Same Gravity Direction Count : ", 2)));
    Hold(kFlat);
    ASSERT_TRUE(
        TracedMore(resident, "Enter : Rotation observing timer", kLongHoldMs / kObserveMs + 3));
    EXPECT_TRUE(Rotations().empty());

    Hold(Held(90));
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90));
}

TEST_F(RotationE2e, AForbiddenDirectionIsNeverApplied) {
    Setting(L"System", L"DirectioLimit_90", L"1");
    Child& resident = StartOnTablet();
    Hold(Held(90));
    ASSERT_TRUE(TracedMore(resident, "* Gravity : NG direction", kPastHold));
    EXPECT_TRUE(Rotations().empty());

    Hold(Held(270));
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE270));
}

// Group Policy written while the program runs, as a refresh of Group Policy writes it: the
// machine's over the user's, a bad value traced and passed over, a removal giving the file back.
constexpr wchar_t kPolicies[] = L"SOFTWARE\\Policies\\Korvane\\Orientix";
constexpr char kPoliciesRead[] = "POLICY::Changed : settings read again";

TEST_F(RotationE2e, APolicyForbiddingTurnsStopsThemAtTheNextRefreshAndItsRemovalUndoesIt) {
    Child& resident = StartOnTablet();
    ASSERT_TRUE(Traced(resident, "Enter : Rotation observing timer"));
    SetDword(HKEY_CURRENT_USER, kPolicies, L"DirectionLimit_90", 0);
    SetDword(HKEY_LOCAL_MACHINE, kPolicies, L"DirectionLimit_90", 1);
    SetDword(HKEY_LOCAL_MACHINE, kPolicies, L"DirectionLimit_270", 1);
    SetDword(HKEY_LOCAL_MACHINE, kPolicies, L"GrvSensitivityPitch", 40); // beyond 29
    ASSERT_TRUE(Traced(resident, Valued("POLICY::Machine System DirectioLimit_270 =", 1)));
    EXPECT_TRUE(Traced(resident, Valued("POLICY::Machine System DirectioLimit_90 =", 1)))
        << "the user's 0 is overridden";
    EXPECT_TRUE(Traced(
        resident, Valued("POLICY::Machine DefaultSetting GrvSensitivityPitch : BAD VALUE =", 40)));
    for (int direction : {90, 270}) {
        Hold(Held(direction));
        ASSERT_TRUE(TracedMore(resident, "* Gravity : NG direction", kPastHold)) << direction;
    }
    EXPECT_TRUE(Rotations().empty());

    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPolicies);
    ASSERT_TRUE(TracedMore(resident, kPoliciesRead, 1));
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE270)) << "the file allows it again";
    Hold(Held(90));
    ASSERT_TRUE(Turned(1, DISPLAYCONFIG_ROTATION_ROTATE90)) << "the user's policy allows it";
}

TEST_F(RotationE2e, APolicyFixingPauseRefusesTheResumeSwitch) {
    SetDword(HKEY_CURRENT_USER, kUserKey, L"Pause", 0);
    Child& resident = StartOnTablet();
    ASSERT_TRUE(Traced(resident, "Enter : Rotation observing timer"));
    SetDword(HKEY_LOCAL_MACHINE, kPolicies, L"Pause", 1);
    ASSERT_TRUE(Traced(resident, Valued("POLICY::Machine DefaultSetting Pause =", 1)));
    Steer(L"/PR");
    ASSERT_TRUE(Traced(resident, "POLICY::Pause fixed : change refused"));
    Hold(Held(90));
    ASSERT_TRUE(TracedMore(resident, "Pause/NotCurrent/NotSingleLCD", kPastHold));
    EXPECT_TRUE(Rotations().empty());
    EXPECT_TRUE(WaitStored(L"Pause", 0)) << "the user's own choice is kept";

    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPolicies);
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90)) << "the user's choice is back";
}

TEST_F(RotationE2e, PausedBySwitchNothingTurnsWhileTheGainFollowsResumedItTurns) {
    Child& resident = StartOnTablet();
    Steer(L"/PP");
    ASSERT_TRUE(WaitStored(L"Pause", 1));
    Hold(Held(90));
    ASSERT_TRUE(TracedMore(resident, "Pause/NotCurrent/NotSingleLCD", kPastHold));
    EXPECT_TRUE(Rotations().empty());
    EXPECT_EQ(LastGain(), 1u) << "the gain step reads its own sample while paused";

    Steer(L"/PR");
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90));
}

TEST_F(RotationE2e, ARefusedRotationIsTriedAgainAfterTheFullHoldTime) {
    SetDword(HKEY_LOCAL_MACHINE, kTabletKey, L"SetDisplayConfigResult", ERROR_GEN_FAILURE);
    Child& resident = StartOnTablet();
    Hold(Held(90));
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90, ERROR_GEN_FAILURE));
    ASSERT_TRUE(Turned(1, DISPLAYCONFIG_ROTATION_ROTATE90, ERROR_GEN_FAILURE));
    EXPECT_TRUE(Traced(resident, "* Change Display Dir Failed"));
    // Between two tries the direction is counted afresh for the whole hold time.
    std::vector<std::string> t = Trace(resident);
    auto firstTry = std::find(t.begin(), t.end(), "* Change Display Dir Failed");
    auto secondTry = std::find(std::next(firstTry), t.end(), Valued("- Rotation Dir : ", 90));
    ASSERT_NE(secondTry, t.end());
    EXPECT_GE(std::count(firstTry, secondTry, "* Gravity : Same direction"), kHoldMs / kObserveMs);

    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kTabletKey, L"SetDisplayConfigResult");
    // The next try is accepted (one refused try may still have been on its way).
    auto accepted = [&] {
        std::vector<Applied> all = Rotations();
        return std::count_if(all.begin(), all.end(),
                             [](const Applied& a) { return a.result == 0; });
    };
    ASSERT_TRUE(WaitUntil([&] { return accepted() == 1; }));
    ASSERT_TRUE(Turned(Rotations().size() - 1, DISPLAYCONFIG_ROTATION_ROTATE90));
    ASSERT_TRUE(TracedMore(resident, "* Gravity direction = Display direction", 3));
    EXPECT_EQ(accepted(), 1);
}

TEST_F(RotationE2e, ATurnByHandAutoPausesUntilGravityAgreesWithTheDisplay) {
    SetDword(HKEY_CURRENT_USER, kUserKey, L"AutoPause", 1);
    Hold(Held(0));
    Child& resident = StartOnTablet();
    Hold(Held(90));
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90));

    // The user turns the display back to 0 in the display settings; the PC still says 90.
    TurnByHand(DISPLAYCONFIG_ROTATION_IDENTITY);
    ASSERT_TRUE(Traced(resident, "# Auto Pause = Enter"));
    ASSERT_TRUE(TracedMore(resident, " - Auto Pause State : Pause", kPastHold));
    EXPECT_EQ(Rotations().size(), 1u);

    // Turned so that gravity agrees with the display, the pause ends without a rotation.
    Hold(Held(0));
    ASSERT_TRUE(Traced(resident, "# Auto Pause = Release"));
    ASSERT_TRUE(TracedMore(resident, "* Gravity direction = Display direction", 2));
    EXPECT_EQ(Rotations().size(), 1u);

    Hold(Held(270));
    ASSERT_TRUE(Turned(1, DISPLAYCONFIG_ROTATION_ROTATE270));
}

// The desktop refuses the observing timer at the start and at the first retry: the failure is
// traced, the icon shows and the start reports success all the same, and nothing is observed
// while the PC is held on its side; the short retry starts the timer on its own, and the held
// turn comes.
TEST_F(RotationE2e, ARefusedObservingTimerIsTracedAndStartedByTheShortRetry) {
    SetDword(HKEY_LOCAL_MACHINE, kTabletKey, L"RefusedTimerStarts", 2);
    SetDword(HKEY_CURRENT_USER, kUserKey, L"InitStatus", 1);
    Hold(Held(90));
    Child& resident = StartOnTablet();
    ASSERT_TRUE(Traced(
        resident, Valued("* Observing Timer Start Failed : Error =", ERROR_NO_SYSTEM_RESOURCES)));
    EXPECT_TRUE(WaitStored(L"InitStatus", 0));

    ASSERT_TRUE(WaitUntil([&] { return TimerStarts(kObservingTimer).size() >= 2; }))
        << "not tried again";
    EXPECT_EQ(TimerStarts(kObservingTimer),
              std::vector<std::string>(2, RefusedStart(kObservingTimer, kObserveMs)));
    EXPECT_EQ(Count(resident, "Enter : Rotation observing timer"), 0u);
    EXPECT_TRUE(Rotations().empty());
    std::vector<std::string> retries = TimerStarts(kRetryTimer);
    ASSERT_FALSE(retries.empty());
    EXPECT_EQ(retries[0].rfind(StartOf(kRetryTimer, kRetryMs), 0), 0u) << retries[0];
    EXPECT_TRUE(Accepted(retries[0])) << retries[0];

    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90)) << Joined(Trace(resident));
    std::vector<std::string> starts = TimerStarts(kObservingTimer);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_TRUE(Accepted(starts[2])) << starts[2];
    EXPECT_EQ(Count(resident,
                    Valued("* Observing Timer Start Failed : Error =", ERROR_NO_SYSTEM_RESOURCES)),
              2u);
}

// The observing timer and the timer that retries it both refused at the start: nothing tries
// again until a re-created taskbar or a resume does, and then the held turn comes.
struct Wakening {
    const char* name;
    void (*post)(HWND resident);
};

const Wakening kWakenings[] = {
    {"TaskbarCreated",
     [](HWND resident) {
         PostMessageW(resident, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
     }},
    {"Resume",
     [](HWND resident) { PostMessageW(resident, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0); }},
};

void PrintTo(const Wakening& wakening, std::ostream* out) {
    *out << wakening.name;
}

class TimerWakeningE2e : public RotationE2e, public ::testing::WithParamInterface<Wakening> {};

TEST_P(TimerWakeningE2e, StartsTheRefusedObservingTimer) {
    SetDword(HKEY_LOCAL_MACHINE, kTabletKey, L"RefusedTimerStarts", 1);
    SetDword(HKEY_LOCAL_MACHINE, kTabletKey, L"RefusedRetryTimerStarts", 1);
    Hold(Held(270));
    Child& resident = StartOnTablet();
    ASSERT_TRUE(Traced(
        resident, Valued("* Observing Timer Start Failed : Error =", ERROR_NO_SYSTEM_RESOURCES)));
    ASSERT_TRUE(WaitUntil([&] { return !TimerStarts(kRetryTimer).empty(); }));
    EXPECT_EQ(TimerStarts(kRetryTimer),
              std::vector<std::string>{RefusedStart(kRetryTimer, kRetryMs)});
    EXPECT_EQ(TimerStarts(kObservingTimer),
              std::vector<std::string>{RefusedStart(kObservingTimer, kObserveMs)});

    GetParam().post(ResidentWindow());
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE270)) << Joined(Trace(resident));
    std::vector<std::string> starts = TimerStarts(kObservingTimer);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(Accepted(starts[1])) << starts[1];
}

// With StopTimerWhenIdle and the gain control off, a convertible in notebook mode stops the
// observing timer; the button driver's write of tablet mode wakes the message loop through the
// registry's change notification, and the display turns.
TEST_F(RotationE2e, InNotebookModeTheTimerStopsUntilTheButtonDriverWritesTabletMode) {
    constexpr wchar_t kButtons[] = L"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv";
    const std::wstring buttons = std::wstring(kButtons) + L"\\Parameters\\Buttons";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kButtons);
    Setting(L"System", L"EnableGainControl", L"0");
    Setting(L"Power", L"StopTimerWhenIdle", L"1");
    SetDword(HKEY_LOCAL_MACHINE, kSystemManagerKey, L"Type", 2); // a convertible
    SetDword(HKEY_LOCAL_MACHINE, buttons.c_str(), L"RotateBtnIndex", 3);
    SetDword(HKEY_LOCAL_MACHINE, buttons.c_str(), L"DockBtnIndex", 4);
    for (const wchar_t* sub : {L"\\3", L"\\4"}) {
        const std::wstring key = buttons + sub;
        SetDword(HKEY_LOCAL_MACHINE, key.c_str(), L"SwitchState1", 1);
        SetDword(HKEY_LOCAL_MACHINE, key.c_str(), L"SwitchState2", 0);
        SetDword(HKEY_LOCAL_MACHINE, key.c_str(), L"SwitchReportState", 0); // notebook, undocked
    }
    Hold(Held(90));
    Child& resident = StartOnTablet();
    ASSERT_TRUE(Traced(resident, "* Observing Timer Stopped : Idle")) << Joined(Trace(resident));
    EXPECT_TRUE(Rotations().empty());

    SetDword(HKEY_LOCAL_MACHINE, (buttons + L"\\3").c_str(), L"SwitchReportState", 1);
    EXPECT_TRUE(Traced(resident, "* Observing Timer Restarted")) << Joined(Trace(resident));
    EXPECT_TRUE(NextRotation(0).has_value()) << "turned in tablet mode";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kButtons);
}

INSTANTIATE_TEST_SUITE_P(Events, TimerWakeningE2e, ::testing::ValuesIn(kWakenings),
                         [](const ::testing::TestParamInfo<Wakening>& info) {
                             return std::string(info.param.name);
                         });

// Ask before turning: the program's button, seen on the screen (the X display's pixels), tapped
// with the mouse as Windows 7 delivers a pen's or finger's tap, turns the display; the window in
// front, another program's, keeps the focus throughout.
class OfferE2e : public RotationE2e {
protected:
    void TearDown() override {
        if (front_ != nullptr) {
            DestroyWindow(front_);
        }
        // The prefix's DPI as it was: Wine keeps the DPI it ran at under its own fonts' key too.
        for (const SavedDpi& saved : savedDpi_) {
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, saved.path, 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &key, nullptr) != ERROR_SUCCESS) {
                continue;
            }
            if (saved.value) {
                RegSetValueExW(key, L"LogPixels", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&*saved.value), sizeof(DWORD));
            } else {
                RegDeleteValueW(key, L"LogPixels");
            }
            RegCloseKey(key);
        }
        RotationE2e::TearDown();
    }
    // A window of the test's own, shown and brought to the front, away from the screen's edges.
    HWND MakeFront() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"OrientixTestFront";
        RegisterClassExW(&wc);
        front_ = CreateWindowExW(0, L"OrientixTestFront", L"front", WS_OVERLAPPEDWINDOW, 300, 120,
                                 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(front_, SW_SHOW);
        SetForegroundWindow(front_);
        Pump();
        return front_;
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    // The screen's pixels in a rectangle, as 0x00RRGGBB.
    static std::vector<std::uint32_t> Screenshot(const RECT& r) {
        int width = r.right - r.left;
        int height = r.bottom - r.top;
        std::vector<std::uint32_t> pixels;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap != nullptr && bits != nullptr) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            if (BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY)) {
                GdiFlush();
                const auto* p = static_cast<const std::uint32_t*>(bits);
                pixels.assign(p, p + static_cast<std::size_t>(width) * height);
            }
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        for (std::uint32_t& pixel : pixels) {
            pixel &= 0xFFFFFF;
        }
        return pixels;
    }
    static std::size_t CountOf(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
        return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), colour));
    }
    static void TapAt(int x, int y) {
        SetCursorPos(x, y);
        INPUT input[2] = {};
        input[0].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].type = INPUT_MOUSE;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
    }
    // The screen's DPI for the programs started from now on: Wine reads it as a process starts.
    void SetScreenDpi(DWORD dpi) {
        for (const wchar_t* path : {L"Control Panel\\Desktop", L"Software\\Wine\\Fonts"}) {
            DWORD value = 0;
            DWORD size = sizeof(value);
            bool had = RegGetValueW(HKEY_CURRENT_USER, path, L"LogPixels", RRF_RT_REG_DWORD,
                                    nullptr, &value, &size) == ERROR_SUCCESS;
            savedDpi_.push_back({path, had ? std::optional<DWORD>(value) : std::nullopt});
        }
        SetDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", dpi);
    }
    struct SavedDpi {
        const wchar_t* path;
        std::optional<DWORD> value;
    };
    std::vector<SavedDpi> savedDpi_;
    HWND front_ = nullptr;
};

TEST_F(OfferE2e, TheButtonIsOnTheScreenATapTurnsAndTheWindowInFrontKeepsTheFocus) {
    const int dpi = 144; // the button is drawn for it
    SetScreenDpi(dpi);
    Setting(L"Offer", L"AskBeforeTurn", L"1");
    Setting(L"Offer", L"OfferSeconds", L"30");
    Setting(L"Offer", L"OfferHold", L"100");
    Hold(Held(0));
    Child& resident = StartOnTablet();
    ASSERT_TRUE(TracedMore(resident, "* Gravity direction = Display direction", 2));
    HWND front = MakeFront();
    ASSERT_EQ(GetForegroundWindow(), front) << "the test's window could not come to the front";

    Hold(Held(90));
    ASSERT_TRUE(Traced(resident, Valued("#### Turn Offered : Rotation Dir :", 90)))
        << Joined(Trace(resident));
    HWND button = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        button = FindWindowW(L"OrientixOffer", nullptr);
        return button != nullptr && IsWindowVisible(button);
    }));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(button, &r));
    const int side = (dpi * 100 + 253) / 254; // 10 mm
    EXPECT_EQ(r.right - r.left, side);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) - side / 4)
        << "at the right edge, which the turn to 90 makes the top";
    EXPECT_TRUE(GetWindowLongPtrW(button, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongPtrW(button, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // On the screen: the dark square with the white arrow, painted by now.
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        pixels = Screenshot(r);
        return CountOf(pixels, 0x202020) > pixels.size() / 3 && CountOf(pixels, 0xFFFFFF) > 20;
    })) << "dark "
        << CountOf(pixels, 0x202020) << ", white " << CountOf(pixels, 0xFFFFFF) << " of "
        << pixels.size();
    EXPECT_EQ(Rotations().size(), 0u) << "past the hold, the display waits for the tap";
    EXPECT_EQ(GetForegroundWindow(), front);

    TapAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90)) << Joined(Trace(resident));
    EXPECT_TRUE(Traced(resident, Valued("#### Turn Offer Taken : Rotation Dir :", 90)));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(button); }));
    Pump();
    EXPECT_EQ(GetForegroundWindow(), front) << "the tap took the focus";
}

// A convertible used as a tablet in portrait and unfolded: with LandscapeWithKeyboard the
// picture goes back to landscape at once, though the sensor gives no direction at all.
TEST_F(RotationE2e, UnfoldedInPortraitWithLandscapeWithKeyboardTurnsToLandscape) {
    const std::wstring buttons = std::wstring(kButtonDriverKey) + L"\\Parameters\\Buttons";
    const std::wstring rotationSwitch = buttons + L"\\3";
    SetDword(HKEY_LOCAL_MACHINE, kSystemManagerKey, L"Type", 2);
    SetDword(HKEY_LOCAL_MACHINE, buttons.c_str(), L"RotateBtnIndex", 3);
    SetDword(HKEY_LOCAL_MACHINE, buttons.c_str(), L"DockBtnIndex", 255); // no cradle
    SetDword(HKEY_LOCAL_MACHINE, rotationSwitch.c_str(), L"SwitchState1", 1);
    SetDword(HKEY_LOCAL_MACHINE, rotationSwitch.c_str(), L"SwitchState2", 0);
    SetDword(HKEY_LOCAL_MACHINE, rotationSwitch.c_str(), L"SwitchReportState", 1); // tablet mode
    Setting(L"System", L"LandscapeWithKeyboard", L"1");
    TurnByHand(DISPLAYCONFIG_ROTATION_ROTATE90);
    Child& resident = StartOnTablet();
    ASSERT_TRUE(TracedMore(resident, "PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_TABLET = Enable",
                           kPastHold));
    EXPECT_TRUE(Rotations().empty());

    SetDword(HKEY_LOCAL_MACHINE, rotationSwitch.c_str(), L"SwitchReportState", 0); // unfolded
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_IDENTITY));
    EXPECT_TRUE(Traced(resident, "# Landscape With Keyboard = Keyboard back"));
    ASSERT_TRUE(TracedMore(resident, "PC Profile : PROFILE_CONVERTIBLE_UNDOCKED_NOTE = Disable",
                           kPastHold));
    EXPECT_EQ(Rotations().size(), 1u) << "once only";
}

// The image of that size in an icon file as res/make_icons.py draws it: "WxH digest", the digest
// (FNV-1a) of its 32-bit BGRA pixels, top row first, as the tablet stand-in records an icon.
std::string DrawnImage(const std::wstring& file, int size) {
    std::string ico = ReadFile(file);
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(ico[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(ico[at + 1])) << 8;
    };
    auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    if (ico.size() < 6) {
        return "no icon file";
    }
    for (unsigned i = 0; i < word(4); ++i) {
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        if (static_cast<unsigned char>(ico[entry]) != size) {
            continue;
        }
        const std::size_t pixels = dword(entry + 12) + 40; // after the BITMAPINFOHEADER
        const std::size_t stride = static_cast<std::size_t>(size) * 4;
        if (ico.size() < pixels + stride * size) {
            return "a short icon file";
        }
        std::uint32_t digest = 2166136261u;
        for (int row = size - 1; row >= 0; --row) { // stored bottom-up
            for (std::size_t b = 0; b < stride; ++b) {
                digest = (digest ^ static_cast<unsigned char>(ico[pixels + row * stride + b])) *
                         16777619u;
            }
        }
        char text[64];
        std::snprintf(text, sizeof(text), "%dx%d %08X", size, size, digest);
        return text;
    }
    return "no image of " + std::to_string(size) + " pixels";
}

// The display's dpi as Wine takes it from the prefix, for the programs started while it is set.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi) { SetDword(HKEY_CURRENT_USER, kKey, L"LogPixels", dpi); }
    ~LogPixels() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels"); }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
};

// At 96, 120, 144 and 192 dpi the tray gets the image drawn for the shell's small-icon size (16,
// 20, 24, 32 pixels), pixel for pixel, at low gain and then at high gain, not a 16-pixel image
// for the shell to stretch. Wine's tray is not on the screen under Xvfb, so the tablet stand-in
// records the image handed to Shell_NotifyIconW.
TEST_F(RotationE2e, AtEachDpiTheTrayGetsTheImageDrawnForItsSize) {
    const struct {
        DWORD dpi;
        int size;
    } cases[] = {{96, 16}, {120, 20}, {144, 24}, {192, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        LogPixels dpi(c.dpi);
        StartOnTablet();
        const std::string added = "Shell_NotifyIconW " + std::to_string(NIM_ADD) + " icon ";
        const std::string modified = "Shell_NotifyIconW " + std::to_string(NIM_MODIFY) + " icon ";
        ASSERT_TRUE(WaitUntil([&] { return !Log(added).empty(); }));
        EXPECT_EQ(Log(added).front(), added + DrawnImage(Beside(L"tray_low.ico"), c.size));

        Hold(Held(90)); // not flat: the gain goes high, the icon green, and the display turns
        ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90));
        ASSERT_TRUE(WaitUntil([&] { return !Log(modified).empty(); }));
        EXPECT_EQ(Log(modified).back(), modified + DrawnImage(Beside(L"tray_high.ico"), c.size));
        TearDown();
        SetUp();
    }
}

// ShowPauseMark: paused by its switch, the tray gets the image with the pause mark and the paused
// tip; resumed, the plain image again, and the held turn comes.
TEST_F(RotationE2e, PausedWithShowPauseMarkTheTrayGetsThePausedImage) {
    Setting(L"System", L"ShowPauseMark", L"1");
    Child& resident = StartOnTablet();
    ASSERT_TRUE(Traced(resident, Valued("INI::Show Pause Mark =", 1)));
    const std::string modified = "Shell_NotifyIconW " + std::to_string(NIM_MODIFY) + " icon ";
    Steer(L"/PP");
    ASSERT_TRUE(WaitStored(L"Pause", 1));
    ASSERT_TRUE(WaitUntil([&] { return !Log(modified).empty(); }));
    EXPECT_EQ(Log(modified).back(), modified + DrawnImage(Beside(L"tray_paused_low.ico"), 16));

    Steer(L"/PR");
    ASSERT_TRUE(WaitUntil([&] { return Log(modified).size() >= 2; }));
    EXPECT_EQ(Log(modified).back(), modified + DrawnImage(Beside(L"tray_low.ico"), 16));
    Hold(Held(90));
    ASSERT_TRUE(Turned(0, DISPLAYCONFIG_ROTATION_ROTATE90));
}

} // namespace
