// orientix.exe under Wine, started as a user starts it: the first start becomes resident, further
// starts steer it or end it, refused starts leave their status and box, the help item starts the
// help launcher. The maker's registry data and the stand-in access library are set up in the
// prefix by each test; the trace comes from dbwin-monitor. Every process a test starts is ended
// by the test, within a bounded wait.
//
// Wine reports no built-in panel, so the resident copy never turns the display here (the sim
// tests prove rotations); and Wine never sends session changes, so the test posts them.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kResidentName[] = L"KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3";
constexpr wchar_t kUserKey[] = L"Software\\Korvane\\Orientix";
constexpr wchar_t kCaption[] = L"Orientix Utility";
constexpr DWORD kBoundMs = 15000; // the longest a test waits for anything
constexpr UINT WM_TRAY_NOTIFY = 0x8064;

std::wstring Beside(const std::wstring& name) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

std::string ReadFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
        text.append(chunk, got);
    }
    CloseHandle(file);
    return text;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

template <typename Condition>
bool WaitUntil(Condition condition, DWORD milliseconds = kBoundMs) {
    for (DWORD waited = 0;; waited += 20) {
        if (condition()) {
            return true;
        }
        if (waited >= milliseconds) {
            return false;
        }
        Sleep(20);
    }
}

// A process the test started. Whatever happens in the test, it is ended when this goes:
// politely first (its resident window, its message box), then for good.
class Child {
public:
    Child(const std::wstring& commandLine, const std::wstring& folder) {
        std::wstring line = commandLine;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.c_str(), &startup, &info_) != 0;
    }
    ~Child() {
        if (!started_) {
            return;
        }
        if (!Wait(0)) {
            EndWindows();
            if (!Wait(3000)) {
                TerminateProcess(info_.hProcess, 99);
                Wait(5000);
            }
        }
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return started_; }
    DWORD Pid() const { return info_.dwProcessId; }
    bool Wait(DWORD milliseconds) const {
        return started_ && WaitForSingleObject(info_.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    // The exit code as the signed result of the entry point; nullopt while it runs.
    std::optional<int> ExitCode(DWORD milliseconds = kBoundMs) const {
        if (!Wait(milliseconds)) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return static_cast<int>(code);
    }
    // Its top-level windows of a class ("#32770" for a message box).
    std::vector<HWND> Windows(const wchar_t* className) const {
        struct Search {
            DWORD pid;
            const wchar_t* className;
            std::vector<HWND> found;
        } search{info_.dwProcessId, className, {}};
        EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(param);
                DWORD pid = 0;
                GetWindowThreadProcessId(hwnd, &pid);
                wchar_t name[64] = {};
                GetClassNameW(hwnd, name, 64);
                if (pid == s.pid && lstrcmpiW(name, s.className) == 0) {
                    s.found.push_back(hwnd);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    void EndWindows() const {
        for (HWND box : Windows(L"#32770")) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        for (HWND window : Windows(kResidentName)) {
            PostMessageW(window, WM_DESTROY, 0, 0);
        }
    }

    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// The debugger output of the session, from one dbwin-monitor for the whole test program; each
// line carries the writer's process id.
class TraceMonitor {
public:
    static TraceMonitor& Instance() {
        static TraceMonitor monitor;
        return monitor;
    }
    bool Running() const { return running_; }

    // The messages of one process (without prefix, time stamp and line end), in order.
    std::vector<std::string> Messages(DWORD pid) const {
        std::vector<std::string> out;
        std::istringstream lines(ReadFile(file_));
        std::string line;
        const std::string head = std::to_string(pid) + "\t";
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.rfind(head, 0) != 0) {
                continue;
            }
            std::size_t stamp = line.find(") ");
            if (stamp == std::string::npos) {
                continue;
            }
            out.push_back(line.substr(stamp + 2));
        }
        return out;
    }
    bool WaitFor(DWORD pid, const std::string& message) const {
        return WaitUntil([&] {
            auto m = Messages(pid);
            return std::find(m.begin(), m.end(), message) != m.end();
        });
    }

private:
    TraceMonitor() {
        file_ = TempFolder() + L"orientix-e2e-trace-" + std::to_wstring(GetCurrentProcessId()) +
                L".log";
        std::wstring ready = L"orientix-e2e-ready-" + std::to_wstring(GetCurrentProcessId());
        stopName_ = L"orientix-e2e-stop-" + std::to_wstring(GetCurrentProcessId());
        HANDLE readyEvent = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        stop_ = CreateEventW(nullptr, TRUE, FALSE, stopName_.c_str());
        monitor_ = std::make_unique<Child>(L"\"" + Beside(L"dbwin-monitor.exe") + L"\" \"" + file_ +
                                               L"\" --ready " + ready + L" --stop " + stopName_ +
                                               L" --time-limit 240000",
                                           TempFolder());
        running_ = monitor_->Started() && WaitForSingleObject(readyEvent, 10000) == WAIT_OBJECT_0;
        CloseHandle(readyEvent);
    }
    ~TraceMonitor() {
        SetEvent(stop_);
        monitor_.reset();
        CloseHandle(stop_);
        DeleteFileW(file_.c_str());
    }

    std::wstring file_;
    std::wstring stopName_;
    HANDLE stop_ = nullptr;
    std::unique_ptr<Child> monitor_;
    bool running_ = false;
};

void SetDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

void SetText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

std::optional<DWORD> Stored(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kUserKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

bool WaitStored(const wchar_t* name, DWORD value) {
    return WaitUntil([&] { return Stored(name) == value; });
}

constexpr wchar_t kDriverKey[] = L"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk";
constexpr wchar_t kLibraryKey[] = L"SOFTWARE\\Korvane\\KVD71A9";
constexpr wchar_t kSystemManagerKey[] = L"Software\\Korvane\\PXM";
constexpr wchar_t kWineVersionKey[] = L"Software\\Wine\\AppDefaults\\orientix.exe";

void WipeKeys() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvane");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Korvane");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\OrientixTests"); // the stand-ins' settings
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDriverKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kWineVersionKey);
}

class OrientixE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TraceMonitor::Instance().Running()) << "dbwin-monitor did not start";
        WipeKeys();
        folder_ = TempFolder() + L"orientix-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++counter_) + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        CreateDirectoryW((folder_ + L"English").c_str(), nullptr);
        CreateDirectoryW((folder_ + L"German").c_str(), nullptr);
        for (const wchar_t* file : {L"orientix.exe", L"KVD71A9.dll", L"Language.ini",
                                    L"English\\setting.ini", L"German\\setting.ini"}) {
            ASSERT_TRUE(CopyFileW(Beside(file).c_str(), (folder_ + file).c_str(), FALSE))
                << Narrow(file);
        }
        // The maker's installation: the filter driver's service, the access library where its
        // key says, the system manager of a slate; the trace on.
        SetText(HKEY_LOCAL_MACHINE, kDriverKey, L"DisplayName", L"Korvane Shock Sensor Filter");
        SetText(HKEY_LOCAL_MACHINE, kLibraryKey, L"InstPath",
                folder_.substr(0, folder_.size() - 1));
        SetText(HKEY_LOCAL_MACHINE, kLibraryKey, L"DllName", L"KVD71A9.dll");
        SetText(HKEY_LOCAL_MACHINE, kSystemManagerKey, L"InstallDir",
                L"C:\\Program Files\\Korvane\\PXM");
        SetDword(HKEY_LOCAL_MACHINE, kSystemManagerKey, L"Type", 4);
        SetDword(HKEY_LOCAL_MACHINE, kUserKey, L"DebugLevel", 1);
    }
    void TearDown() override {
        children_.clear(); // ends whatever still runs
        WipeKeys();
        for (const wchar_t* file :
             {L"orientix.exe", L"KVD71A9.dll", L"Language.ini", L"English\\setting.ini",
              L"German\\setting.ini", L"DocLauncher.exe", L"DocLauncher.log", L"KVD71A9.log"}) {
            DeleteFileW((folder_ + file).c_str());
        }
        RemoveDirectoryW((folder_ + L"English").c_str());
        RemoveDirectoryW((folder_ + L"German").c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // A start of orientix.exe from the temporary folder, with the tail after the program.
    Child& Start(const std::wstring& tail) {
        std::wstring line = L"\"" + folder_ + L"orientix.exe\"";
        if (!tail.empty()) {
            line += L" " + tail;
        }
        children_.push_back(std::make_unique<Child>(line, TempFolder()));
        EXPECT_TRUE(children_.back()->Started());
        return *children_.back();
    }
    // The first start, once its window and its tray icon are there.
    Child& StartResident() {
        Child& resident = Start(L"");
        EXPECT_TRUE(WaitUntil([&] { return ResidentWindow() != nullptr; })) << "no resident window";
        EXPECT_TRUE(WaitUntil([&] { return TrayIconShown(); })) << "no tray icon";
        return resident;
    }
    // A start that steers the resident copy and ends at once with 0.
    void Steer(const std::wstring& tail) {
        Child& start = Start(tail);
        EXPECT_EQ(start.ExitCode(), 0) << Narrow(tail);
        EXPECT_TRUE(start.Windows(kResidentName).empty());
    }

    static HWND ResidentWindow() { return FindWindowW(kResidentName, nullptr); }
    // The shell knows icons by window and id: modifying nothing of the resident window's icon
    // succeeds only while it is shown.
    static bool TrayIconShown() {
        NOTIFYICONDATAW probe{};
        probe.cbSize = sizeof(probe);
        probe.hWnd = ResidentWindow();
        probe.uID = 0;
        probe.uFlags = 0;
        return probe.hWnd != nullptr && Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
    }
    static std::vector<std::string> Trace(const Child& child) {
        return TraceMonitor::Instance().Messages(child.Pid());
    }
    static bool Traced(const Child& child, const std::string& message) {
        return TraceMonitor::Instance().WaitFor(child.Pid(), message);
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) {
            out += l + "\n";
        }
        return out;
    }
    // A message box of the process once it is shown with its caption (the box is created before
    // its texts are set); null when none comes.
    static HWND ShownBox(const Child& child) {
        HWND box = nullptr;
        WaitUntil([&] {
            for (HWND candidate : child.Windows(L"#32770")) {
                wchar_t caption[128] = {};
                if (IsWindowVisible(candidate) && GetWindowTextW(candidate, caption, 128) > 0) {
                    box = candidate;
                }
            }
            return box != nullptr;
        });
        return box;
    }
    // The message box of a refused start: its text, once it is up; the box is then closed.
    static std::wstring CloseBox(const Child& child) {
        HWND box = nullptr;
        // Found once it is shown with its caption: the box is created before its texts are set.
        WaitUntil([&] {
            for (HWND candidate : child.Windows(L"#32770")) {
                wchar_t caption[128] = {};
                if (IsWindowVisible(candidate) && GetWindowTextW(candidate, caption, 128) > 0) {
                    box = candidate;
                }
            }
            return box != nullptr;
        });
        if (box == nullptr) {
            return L"<no box>";
        }
        wchar_t caption[128] = {};
        GetWindowTextW(box, caption, 128);
        EXPECT_STREQ(caption, kCaption);
        std::wstring text;
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, L"Static") == 0) {
                wchar_t buffer[512] = {};
                GetWindowTextW(child, buffer, 512);
                text += buffer;
            }
        }
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return text;
    }

    std::wstring folder_;
    std::vector<std::unique_ptr<Child>> children_;
    static inline int counter_ = 0;
};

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
