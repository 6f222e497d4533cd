// The resident copy from process start to its loop and back out, on a simulated tablet: the
// checks that refuse a start, the run settings, the images, texts, window class and window,
// and the end.
#include "alloc_counter.h"
#include "app_fixture.h"

#include "platform/sim/resources.h"
#include "shell/resource.h"
#include "support/CTextMgr.h"

namespace {

using shelltest::AppTest;
using shelltest::Contains;
using shelltest::IndexOf;
using shelltest::Joined;
using Lines = std::vector<std::u16string>;

// StartupTest adds nothing to AppTest; it names the suite. A test first sets up registry and ini
// values, then runs the whole program through Start, which returns the exit code. Steps queued on
// the idle script run while the copy is resident, so checks on app belong inside them. Checks on
// what outlives the run, such as the registry, the trace and the shown boxes, come after Start.
class StartupTest : public AppTest {};

TEST_F(StartupTest, TheFirstStartBecomesResidentWithItsHiddenWindowTimerAndTrayIcon) {
    // Starting from 2 makes the 0 seen later meaningful: it can only come from this start, not
    // from an untouched value.
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"InitStatus", 2);
    // Kept outside the lambda because the handle is compared again after the window is gone.
    win::HWND window = nullptr;
    int ticks = 0;
    int code = Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
             window = Window();
             ASSERT_NE(window, nullptr);
             const sim::Window& w = *M().windows.Get(window);
             EXPECT_EQ(w.title, u"");
             EXPECT_EQ(w.style, win::WS_POPUP | win::WS_DISABLED);
             EXPECT_EQ(Stored(u"InitStatus"), 0u);
             const sim::NotifyIcon* icon = Icon();
             ASSERT_NE(icon, nullptr);
             EXPECT_EQ(icon->tip, u"Orientix Utility");
             EXPECT_EQ(icon->callbackMessage, WM_TRAY_NOTIFY);
             EXPECT_EQ(icon->hIcon, app->ui.trayIcons[0]);
             EXPECT_EQ(M().session.shutdownLevel, 0x100u);
             EXPECT_EQ(M().session.shutdownFlags, 0u);
             EXPECT_EQ(M().session.registrations.size(), 1u);
             EXPECT_EQ(app->state.observeIntervalMs, 500);
             // Drops the lines of the start, so the count in the last step covers the 2000 ms wait
             // alone.
             capture->Clear();
         })
            .Wait(2000)
            .Then([&] {
                // With a period of 500 ms the timer fires at 500, 1000, 1500 and 2000 ms, so the
                // tick that falls on the end of the wait counts too and the sum is 4.
                for (const auto& line : Trace()) {
                    ticks += line == u"Enter : Rotation observing timer" ? 1 : 0;
                }
                // From here on the trace holds just the shutdown, which is why its first line can
                // be compared below.
                capture->Clear();
            });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ticks, 4) << "one tick every 500 ms";
    Lines end = Trace();
    ASSERT_GE(end.size(), 2u);
    EXPECT_EQ(end.front(), u"Destroy Main Window");
    EXPECT_EQ(end.back(), u"Normal End");
    EXPECT_EQ(Stored(u"InitStatus"), 0u);
    EXPECT_TRUE(M().notificationArea.icons.empty()) << "the icon is removed at the end";
    EXPECT_TRUE(M().session.registrations.empty());
    // Comparing the whole list also catches a second removal, or one made for another window.
    EXPECT_EQ(M().session.unregistered, std::vector<win::HWND>{window});
}

TEST_F(StartupTest, TheWindowClassIconsAndTextsComeFromTheExecutableAndSettingIni) {
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
            EXPECT_EQ(std::u16string(app->ui.appTitle), u"Orientix Utility");
            EXPECT_EQ(std::u16string(app->ui.menuTexts.pause), u"&Pause Rotation");
            EXPECT_EQ(std::u16string(app->ui.menuTexts.resume), u"&Resume Rotation");
            EXPECT_EQ(std::u16string(app->ui.menuTexts.autoPause), u"&Auto Pause");
            EXPECT_EQ(std::u16string(app->ui.menuTexts.balloonPause), u"Show &Balloon on Pause");
            EXPECT_EQ(std::u16string(app->ui.menuTexts.calibration), u"&Calibrate Sensor...");
            EXPECT_EQ(std::u16string(app->ui.menuTexts.help), u"&Help");
            EXPECT_EQ(std::u16string(app->ui.menuTexts.exit), u"E&xit");
        });
    });
    // Two tray images of 16 pixels at 96 dpi, the class icon and the arrow cursor.
    const std::vector<sim::ImageLoad>& loads = M().resources.loads;
    // The indexes below rely on this exact count and on the load order: both tray images come
    // before the class icon and the cursor.
    ASSERT_EQ(loads.size(), 4u);
    const win::HINSTANCE self = sim::kExecutableInstance;
    EXPECT_EQ(loads[0].instance, self);
    EXPECT_EQ(loads[0].id, IDI_TRAY_LOW_GAIN);
    EXPECT_EQ(loads[1].id, IDI_TRAY_HIGH_GAIN);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loads[i].type, win::IMAGE_ICON);
        EXPECT_EQ(loads[i].cx, 16);
        EXPECT_EQ(loads[i].cy, 16);
        EXPECT_EQ(loads[i].flags, win::LR_DEFAULTCOLOR);
    }
    EXPECT_EQ(loads[2].instance, self);
    EXPECT_EQ(loads[2].id, IDI_ORIENTIX);
    // In Win32 a null instance asks for an image of the system rather than one from the
    // executable.
    EXPECT_EQ(loads[3].instance, nullptr);
    EXPECT_EQ(loads[3].id, win::IDC_ARROW_ID);
    EXPECT_EQ(loads[3].type, win::IMAGE_CURSOR);
}

// Above 96 dpi the shell's small icons grow, and the tray images are loaded at that size, each
// the image drawn for it (the loaded image is the resource's own size, not a stretched one).
TEST_F(StartupTest, TheTrayImagesFollowTheShellsSmallIconSize) {
    for (int size : {20, 24, 32}) {
        SCOPED_TRACE(size);
        // The size has to be set before Start, since the images are loaded during the start.
        M().resources.smallIconSize = size;
        // The three runs share one machine and its load list keeps growing. This marks where the
        // current run begins: after four loads by the first run, the second is checked at indexes
        // 4 and 5.
        std::size_t first = M().resources.loads.size();
        Start(u"", [&](sim::IdleScript& s) {
            s.Then([&] {
                for (win::HICON image : app->ui.trayIcons) {
                    // The lookup has to happen during the run, because the images are released
                    // when the copy ends.
                    const sim::Image* loaded = M().resources.Get(image);
                    ASSERT_NE(loaded, nullptr);
                    EXPECT_EQ(loaded->size, size);
                }
            });
        });
        const std::vector<sim::ImageLoad>& loads = M().resources.loads;
        ASSERT_GE(loads.size(), first + 2);
        for (std::size_t i = first; i < first + 2; ++i) {
            EXPECT_EQ(loads[i].cx, size);
            EXPECT_EQ(loads[i].cy, size);
        }
    }
}

// Each row damages a fresh machine in one way and names the status, the trace line and the box
// that must follow. The stored status tells the checks apart: 1 for the sensor, 2 for the product
// type, 3 for the system version.
TEST_F(StartupTest, ARefusedStartStoresItsStatusShowsItsBoxAndReturnsMinusOne) {
    struct Case {
        const char* what;
        // The fixture is passed in for rows that need its helpers; rows that just delete registry
        // keys ignore it.
        std::function<void(AppTest&)> breakIt;
        win::DWORD status;
        const char16_t* trace;
        const char16_t* box;
    };
    const Case cases[] = {
        {"no shock-sensor driver",
         [](AppTest&) {
             win::RegDeleteTreeW(win::HKEY_LOCAL_MACHINE,
                                 u"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk");
         },
         1, u"Shock Sensor Initialize Error", kSensorErrorText},
        {"no access library",
         [](AppTest&) { win::RegDeleteTreeW(win::HKEY_LOCAL_MACHINE, sim::kAccessLibraryKey); }, 1,
         u"Shock Sensor Initialize Error", kSensorErrorText},
        {"a note-type machine", [](AppTest& t) { t.MakeProduct(3); }, 2,
         u"Keypanel Utility : Product type check error", kProductTypeErrorText},
        {"no platform data",
         [](AppTest&) { win::RegDeleteTreeW(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\PXM"); },
         2, u"Keypanel Utility : Product type check error", kProductTypeErrorText},
        {"Windows Vista",
         [](AppTest& t) {
             // Version 6.0 is Windows Vista.
             t.M().version.major = 6;
             t.M().version.minor = 0;
         },
         3, u"OS Not Supported.", kEnvironmentErrorText},
        {"every check fails: the sensor decides",
         [](AppTest& t) {
             // The sensor, the product type and the system version are all wrong here. A status of
             // 1 instead of 2 or 3, and a single box, show that the sensor is checked first and
             // that the first failure ends the start.
             t.M().shockSensorDriver.installed = false;
             win::RegDeleteTreeW(win::HKEY_LOCAL_MACHINE,
                                 u"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk");
             t.MakeProduct(3);
             t.M().version.major = 5;
         },
         1, u"Shock Sensor Initialize Error", kSensorErrorText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine machine; // a fresh tablet, broken as the case says
        Prepare();
        // A stored 0 differs from every status in the table, so the value read after the run must
        // have been written by the refused start.
        SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"InitStatus", 0);
        // Runs after Prepare and the status write, so that the preparation cannot undo the damage.
        c.breakIt(*this);
        capture->Clear();
        EXPECT_EQ(Start(u""), kRefusedExitCode);
        EXPECT_EQ(Stored(u"InitStatus"), c.status);
        // This must stop the test on failure, since the first record is read on the next line.
        ASSERT_EQ(M().dialogs.shown.size(), 1u);
        const sim::MessageBoxRecord& box = M().dialogs.shown[0];
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(box.caption, u"Orientix Utility");
        EXPECT_EQ(box.type, 0u);
        // The box has no owner because the start is refused before a main window exists.
        EXPECT_EQ(box.owner, nullptr);
        Lines trace = Trace();
        EXPECT_TRUE(Contains(trace, c.trace)) << Joined(trace);
        EXPECT_FALSE(Contains(trace, u"Normal End"));
        EXPECT_FALSE(Contains(trace, u"Launch Main Window"));
        EXPECT_TRUE(M().notificationArea.calls.empty());
        EXPECT_FALSE(M().kernel.MutexExists(kResidentName)) << "released at the process's exit";
        Unprepare();
    }
}

TEST_F(StartupTest, WithoutMemoryForTheTextManagerTheStartIsRefusedWithoutABox) {
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"InitStatus", 0);
    capture->Clear();
    int code = 0;
    {
        // The refusal is keyed to the size of a CTextMgr and lives in a block of its own, so it is
        // over before the checks run.
        harness::RefuseNothrowAllocations noTexts(sizeof(CTextMgr));
        code = Start(u"");
    }
    EXPECT_EQ(code, kRefusedExitCode);
    // This is the same status as for an unsupported system. The trace line and the missing box are
    // what tell the two apart.
    EXPECT_EQ(Stored(u"InitStatus"), 3u);
    EXPECT_TRUE(M().dialogs.shown.empty());
    Lines trace = Trace();
    EXPECT_TRUE(Contains(trace, u"Insufficient memory : CTextMgr instance")) << Joined(trace);
    EXPECT_FALSE(Contains(trace, u"Launch Main Window"));
    EXPECT_FALSE(Contains(trace, u"Normal End"));
}

TEST_F(StartupTest, TheTrayImagesAreReleasedWhenTheCopyEnds) {
    // A run to its end, and a start refused after the images were loaded.
    EXPECT_EQ(Start(u""), 0);
    // Checked between the runs too, so an image left by the first cannot be mistaken for one left
    // by the refused start.
    EXPECT_EQ(M().resources.LiveImages(), 0u);
    {
        harness::RefuseNothrowAllocations noTexts(sizeof(CTextMgr));
        EXPECT_EQ(Start(u""), kRefusedExitCode);
    }
    EXPECT_EQ(M().resources.LiveImages(), 0u);
}

// Registering a class needs a window procedure; this one merely forwards to the default handling.
win::LRESULT Squatter(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(StartupTest, WithoutItsWindowClassTheCopyEndsNormallyAndLeavesTheStatus) {
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"InitStatus", 2);
    // Start offers no place to act inside the process before the program's main function, and a
    // window class belongs to its process. The test therefore runs the process itself, registers
    // the class and then calls OrientixMain.
    int code = M().RunProcess(u"orientix.exe", [&] {
        // The class name is taken already in this process.
        win::WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Squatter;
        wc.lpszClassName = kResidentName;
        // Takes kResidentName first, so the program's own registration under that name fails.
        win::RegisterClassExW(&wc);
        Application application;
        return OrientixMain(application, win::GetModuleHandleW(nullptr), win::GetCommandLineW());
    });
    // Unlike a failed check, a failed registration yields exit code 0, no box and the usual last
    // trace line.
    EXPECT_EQ(code, 0);
    // The 2 survives because the status is reset to 0 only once the start gets past the window
    // class.
    EXPECT_EQ(Stored(u"InitStatus"), 2u);
    Lines trace = Trace();
    EXPECT_FALSE(Contains(trace, u"Launch Main Window")) << Joined(trace);
    EXPECT_EQ(trace.back(), u"Normal End");
    EXPECT_TRUE(M().notificationArea.calls.empty());
    EXPECT_TRUE(M().dialogs.shown.empty());
}

TEST_F(StartupTest, AStartThatEndsBeforeBecomingResidentLeavesTheStatusAlone) {
    SetDword(win::HKEY_CURRENT_USER, shelltest::kUserKey, u"InitStatus", 3);
    // A completed start would write 0 over this 3, so finding it unchanged shows that neither
    // switch got that far.
    EXPECT_EQ(Start(u"/PP"), 0);
    EXPECT_EQ(Start(u"/e"), 0);
    EXPECT_EQ(Stored(u"InitStatus"), 3u);
    EXPECT_TRUE(M().dialogs.shown.empty());
}

TEST_F(StartupTest, TheRunSettingsAreReadAndTracedInOrder) {
    SetSystem("VarexMode", "1");
    // std::nullopt removes the key, while an empty string keeps the key without a value. Both must
    // read as 0.
    SetSystem("DirectioLimit_0", std::nullopt);
    SetSystem("DirectioLimit_90", "1");
    SetSystem("DirectioLimit_180", "2"); // only 1 forbids
    SetSystem("DirectioLimit_270", "");
    SetSystem("EnableBalloonPause", std::nullopt);
    SetSystem("DisableTTIconColorChange", "1");
    Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
            const AppState& st = app->state;
            EXPECT_EQ(st.varexMode, 1);
            // The index is the angle divided by 90, so the setting for 180 degrees lands in
            // element 2, where its value "2" has become 0.
            EXPECT_EQ(st.ngDirection[0], 0);
            EXPECT_EQ(st.ngDirection[1], 1);
            EXPECT_EQ(st.ngDirection[2], 0);
            EXPECT_EQ(st.ngDirection[3], 0);
            EXPECT_EQ(st.balloonPauseAvailable, 0);
            EXPECT_EQ(st.showTrayIcon, 1);
            EXPECT_EQ(st.iconColourLocked, 1);
        });
    });
    Lines trace = Trace();
    // The trace shows the values after they were interpreted: the 180 degree line reads 0 although
    // the file says 2.
    const Lines expected{
        u"INI::VarexMode = 1 (0x00000001)",  u"INI::NG DIR 0 = 0 (0x00000000)",
        u"INI::NG DIR 90 = 1 (0x00000001)",  u"INI::NG DIR 180 = 0 (0x00000000)",
        u"INI::NG DIR 270 = 0 (0x00000000)", u"INI::BALLOON TIP : Pause = 0 (0x00000000)"};
    int first = IndexOf(trace, expected[0]);
    ASSERT_GE(first, 0) << Joined(trace);
    // Guards the iterators below: with first at 10, the trace needs at least 16 lines.
    ASSERT_LE(first + expected.size(), trace.size());
    // Comparing one unbroken range proves the order and also that no other line is traced in
    // between.
    EXPECT_EQ(Lines(trace.begin() + first, trace.begin() + first + 6), expected);
    EXPECT_LT(first, IndexOf(trace, u"Launch Main Window"));
}

TEST_F(StartupTest, HiddenTrayIconRunsWithoutIconWhileTheSwitchesStillWork) {
    SetSystem("HideTTIcon", "1");
    Start(u"", [&](sim::IdleScript& s) {
        // The command is posted, so it takes effect only when the loop dispatches it. The result
        // is therefore checked in a second step.
        s.Then([&] { PostCommand(CMD_PAUSE); }).Then([&] {
            EXPECT_EQ(app->state.paused, 1);
            EXPECT_EQ(Stored(u"Pause"), 1u);
        });
    });
    // Looking at the calls rather than the icons also rules out a change or a deletion sent for an
    // icon that was never added.
    EXPECT_TRUE(M().notificationArea.calls.empty());
}

TEST_F(StartupTest, MissingSettingIniAndLanguageIniRunWithEmptyTextsAndDefaults) {
    // The old files must be gone before the new set is made. A plain assignment would build the
    // new set first and then destroy the old one over the same folder.
    files.reset(); // the program folder holds nothing but the executable
    files = std::make_unique<harness::TestFiles>(harness::TestFiles::InProgramFolder());
    int code = Start(u"", [&](sim::IdleScript& s) {
        s.Then([&] {
            EXPECT_EQ(app->state.observeIntervalMs, 500);
            EXPECT_EQ(app->state.balloonPauseAvailable, 0);
            // The icon is still added without any texts; just its tip stays empty.
            ASSERT_NE(Icon(), nullptr);
            EXPECT_EQ(Icon()->tip, u"");
            EXPECT_EQ(Stored(u"Pause"), 0u);
        });
    });
    EXPECT_EQ(code, 0);
}

TEST_F(StartupTest, ObserveIntervalBelowOneFallsBackToHalfASecond) {
    struct Case {
        std::optional<std::string> setting;
        int period;
    };
    // Missing, empty, zero and negative values give 500 ms, while 250 and 1500 show that valid
    // values are kept on either side of the default.
    const Case cases[] = {{std::nullopt, 500}, {"", 500},    {"0", 500},    {"-1", 500},
                          {"-250", 500},       {"250", 250}, {"1500", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or("<missing>"));
        SetDefault("ObserveInterval", c.setting);
        std::vector<std::uint64_t> ticks;
        Start(u"", [&](sim::IdleScript& s) {
            // Clearing before the wait limits the count to ticks of the 3000 ms that follow.
            s.Then([&] { capture->Clear(); }).Wait(3000).Then([&] {
                EXPECT_EQ(app->state.observeIntervalMs, c.period);
            });
        });
        int count = 0;
        for (const auto& line : Trace()) {
            count += line == u"Enter : Rotation observing timer" ? 1 : 0;
        }
        // The expected counts are 6 for 500 ms, 12 for 250 ms and 2 for 1500 ms. Shutdown lines
        // are in the trace as well but do not match the timer's text.
        EXPECT_EQ(count, 3000 / c.period);
        capture->Clear();
    }
}

} // namespace
