// orientix.exe under Wine, started as a user starts it: the first start becomes resident, further
// starts steer it or end it, refused starts leave their status and box, the help item starts the
// help launcher.
//
// Without the tablet stand-in Wine reports no built-in panel, so the resident copy never turns the
// display here (rotation_e2e_test.cpp gives it one); and Wine never sends session changes, so the
// test posts them.
#include "e2e_harness.h"

namespace {

using namespace e2e;

TEST_F(OrientixE2e, TheFirstStartIsResidentASecondEndsAndTheEndSwitchEndsBoth) {
    SetDword(HKEY_CURRENT_USER, kUserKey, L"InitStatus", 1);
    Child& resident = StartResident();
    EXPECT_TRUE(WaitStored(L"InitStatus", 0));
    EXPECT_TRUE(Traced(resident, "Launch Main Window"));
    EXPECT_TRUE(Traced(resident, "Enter : Rotation observing timer"));

    Child& second = Start(L"");
    EXPECT_EQ(second.ExitCode(), 0);
    std::vector<std::string> t = Trace(second);
    ASSERT_GE(t.size(), 4u) << Joined(t);
    EXPECT_EQ(t[0], "Application Start");
    EXPECT_EQ(t[1], "Command line option");
    EXPECT_EQ(t[t.size() - 2], "Second Instance");
    EXPECT_EQ(t.back(), "Exit");
    EXPECT_FALSE(resident.Wait(0));

    Child& end = Start(L"/E");
    EXPECT_EQ(end.ExitCode(), 0);
    EXPECT_EQ(resident.ExitCode(), 0);
    std::vector<std::string> r = Trace(resident);
    auto destroyed = std::find(r.begin(), r.end(), "Destroy Main Window");
    ASSERT_NE(destroyed, r.end()) << Joined(r);
    ASSERT_EQ(std::next(destroyed), std::prev(r.end())) << Joined(r);
    EXPECT_EQ(r.back(), "Normal End");
    std::vector<std::string> e = Trace(end);
    const std::vector<std::string> tail{"Second Instance", "Terminate the preivous instance",
                                        "Kill preivous window : noraml end", "Exit"};
    ASSERT_GE(e.size(), tail.size()) << Joined(e);
    EXPECT_EQ(std::vector<std::string>(e.end() - 4, e.end()), tail);
    EXPECT_EQ(ResidentWindow(), nullptr);
    EXPECT_FALSE(TrayIconShown());

    // Nothing left running: the end switch now only exits.
    Child& again = Start(L"/e");
    EXPECT_EQ(again.ExitCode(), 0);
    EXPECT_EQ(Trace(again).back(), "Exit");
    EXPECT_EQ(ResidentWindow(), nullptr);
}

TEST_F(OrientixE2e, SwitchesChangeTheRunningCopysChoicesAndARestartKeepsThem) {
    Child& resident = StartResident();
    ASSERT_TRUE(WaitStored(L"Pause", 0));
    Steer(L"/PP");
    EXPECT_TRUE(WaitStored(L"Pause", 1));
    Steer(L"/pr");
    EXPECT_TRUE(WaitStored(L"Pause", 0));
    Steer(L"/PT");
    EXPECT_TRUE(WaitStored(L"Pause", 1));
    Steer(L"/AE");
    EXPECT_TRUE(WaitStored(L"AutoPause", 1));
    Steer(L"/AD");
    EXPECT_TRUE(WaitStored(L"AutoPause", 0));
    Steer(L"/AT");
    EXPECT_TRUE(WaitStored(L"AutoPause", 1));
    PostMessageW(ResidentWindow(), WM_COMMAND, 600, 0); // the menu's balloon-on-pause item
    EXPECT_TRUE(WaitStored(L"BalloonPause", 0));
    Steer(L"/e");
    EXPECT_EQ(resident.ExitCode(), 0);

    // The next run starts from them: each toggle turns what it restored.
    Child& next = StartResident();
    Steer(L"/PT");
    EXPECT_TRUE(WaitStored(L"Pause", 0));
    Steer(L"/AT");
    EXPECT_TRUE(WaitStored(L"AutoPause", 0));
    PostMessageW(ResidentWindow(), WM_COMMAND, 600, 0);
    EXPECT_TRUE(WaitStored(L"BalloonPause", 1));
    PostMessageW(ResidentWindow(), WM_COMMAND, 500, 0); // the menu's exit
    EXPECT_EQ(next.ExitCode(), 0);
    EXPECT_EQ(Trace(next).back(), "Normal End");
}

TEST_F(OrientixE2e, EachRefusedStartStoresItsStatusAndShowsItsBox) {
    struct Case {
        const char* what;
        void (*breakIt)();
        DWORD status;
        const char* trace;
        const wchar_t* box;
    };
    const Case cases[] = {
        {"no shock-sensor driver", [] { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDriverKey); }, 1,
         "Shock Sensor Initialize Error",
         L"Failed to initialize the Shock Sensor. Please confirm whether KVD71A9 driver, "
         L"Korvane Sysbridge Utility, and GravLock Utility/Driver are installed correctly."},
        {"a note-type machine", [] { SetDword(HKEY_LOCAL_MACHINE, kSystemManagerKey, L"Type", 3); },
         2, "Keypanel Utility : Product type check error",
         L"Keypanel Utility is not installed correctly, OR this PC is NOT Convertible/Tablet PC."},
        {"Windows XP", [] { SetText(HKEY_CURRENT_USER, kWineVersionKey, L"Version", L"winxp"); }, 3,
         "OS Not Supported.",
         L"Invalid environment. This utility supports only Windows 7. And graphic driver is "
         L"necessary."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        SetDword(HKEY_CURRENT_USER, kUserKey, L"InitStatus", 0);
        c.breakIt();
        Child& refused = Start(L"");
        EXPECT_EQ(CloseBox(refused), c.box);
        EXPECT_EQ(refused.ExitCode(), -1);
        EXPECT_EQ(Stored(L"InitStatus"), c.status);
        std::vector<std::string> t = Trace(refused);
        EXPECT_NE(std::find(t.begin(), t.end(), c.trace), t.end()) << Joined(t);
        EXPECT_EQ(ResidentWindow(), nullptr);
    }
}

TEST_F(OrientixE2e, TheHelpItemStartsTheLauncherWithItsQuotedPathAndTheDocument) {
    ASSERT_TRUE(CopyFileW(Beside(L"DocLauncher.exe").c_str(),
                          (folder_ + L"DocLauncher.exe").c_str(), FALSE));
    StartResident();
    PostMessageW(ResidentWindow(), WM_COMMAND, 400, 0);
    std::string log;
    EXPECT_TRUE(WaitUntil([&] {
        log = ReadFile(folder_ + L"DocLauncher.log");
        return log.find("\r\n") != std::string::npos;
    }));
    std::string line = log.substr(0, log.find('\t'));
    std::string expected(1, '"');
    expected.append(Narrow(folder_)).append("DocLauncher.exe\" Readme.html");
    EXPECT_EQ(line, expected);
    // Started once, and ended by itself.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(OrientixE2e, SessionChangesAndUnknownMessagesLeaveTheCopyRunning) {
    Child& resident = StartResident();
    PostMessageW(ResidentWindow(), WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, 1);
    EXPECT_TRUE(Traced(resident, "Logoff"));
    PostMessageW(ResidentWindow(), WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 1);
    EXPECT_TRUE(Traced(resident, "Logon"));
    PostMessageW(ResidentWindow(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    PostMessageW(ResidentWindow(), WM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    PostMessageW(ResidentWindow(), WM_TIMER, 5, 0);
    PostMessageW(ResidentWindow(), WM_ENDSESSION, 0, 0);
    EXPECT_TRUE(Traced(resident, "End Session"));
    EXPECT_FALSE(resident.Wait(200));
    EXPECT_TRUE(TrayIconShown());
    PostMessageW(ResidentWindow(), WM_ENDSESSION, 1, 0);
    EXPECT_EQ(resident.ExitCode(), 0);
    EXPECT_EQ(Trace(resident).back(), "Normal End");
}

// The end switch or the end of the session while a calibration box is open. Under Wine the end
// closes the box with OK and every later box answers OK at once, so a retry loop that trusted
// the answer would calibrate for ever and the ending start would give up after its wait.
TEST_F(OrientixE2e, NoCalibrationOrBoxOnceTheWindowGoesAndTheCopyEndsInTime) {
    struct Case {
        const char* what;
        bool failing;    // the calibration fails: the retry box is open at the end
        bool endSession; // else the end switch
    };
    const Case cases[] = {
        {"retry box, end switch", true, false},
        {"retry box, session ends", true, true},
        {"start box, end switch", false, false},
    };
    const std::wstring standIn = L"Software\\OrientixTests\\KVD71A9";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::wstring log = folder_ + L"KVD71A9.log";
        SetText(HKEY_LOCAL_MACHINE, standIn.c_str(), L"LogFile", log);
        auto calibrations = [&] {
            std::string text = ReadFile(log);
            std::size_t n = 0;
            for (std::size_t at = text.find("WriteECDevAS 15 0x00000001"); at != std::string::npos;
                 at = text.find("WriteECDevAS 15 0x00000001", at + 1)) {
                ++n;
            }
            return n;
        };
        Child& resident = StartResident();
        // Read by the stand-in at every call: the start-up's enabling command has succeeded.
        SetDword(HKEY_LOCAL_MACHINE, standIn.c_str(), L"ErrorBits", c.failing ? 0x8000 : 0);
        PostMessageW(ResidentWindow(), WM_COMMAND, 300, 0); // the menu's calibration item
        HWND box = ShownBox(resident);
        ASSERT_NE(box, nullptr) << "no start box";
        if (c.failing) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
            box = ShownBox(resident);
            ASSERT_NE(box, nullptr) << "no retry box\n" << Joined(Trace(resident)) << ReadFile(log);
            ASSERT_EQ(calibrations(), 1u);
        }
        const std::size_t before = calibrations();
        if (c.endSession) {
            PostMessageW(ResidentWindow(), WM_ENDSESSION, 1, 0);
            EXPECT_EQ(resident.ExitCode(12000), 0);
        } else {
            Child& end = Start(L"/e");
            EXPECT_EQ(end.ExitCode(), 0);
            EXPECT_TRUE(resident.Wait(0)) << "still running after the end switch's wait";
            EXPECT_EQ(resident.ExitCode(), 0);
        }
        EXPECT_EQ(calibrations(), before) << "calibrated after the end";
        EXPECT_TRUE(resident.Windows(L"#32770").empty());
        std::vector<std::string> r = Trace(resident);
        auto destroyed = std::find(r.begin(), r.end(), "Destroy Main Window");
        ASSERT_NE(destroyed, r.end()) << Joined(r);
        EXPECT_EQ(std::next(destroyed), std::prev(r.end())) << Joined(r);
        EXPECT_EQ(r.back(), "Normal End");
    }
}

} // namespace
