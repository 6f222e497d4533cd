// What the end-to-end tests share: orientix.exe started as a user starts it, from a fresh program
// folder with the maker's registry data and the stand-in access library set up in the prefix;
// the trace from dbwin-monitor. Every process a test starts is ended by the test, within a
// bounded wait. How to add a case: README.md beside this file.
#pragma once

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

namespace e2e {
inline constexpr wchar_t kResidentName[] = L"KVOX5E2A7C1D9B3F46E08A2D7C4B19F0E6A3";
inline constexpr wchar_t kUserKey[] = L"Software\\Korvane\\Orientix";
inline constexpr wchar_t kCaption[] = L"Orientix Utility";
inline constexpr DWORD kBoundMs = 15000; // the longest a test waits for anything
inline constexpr UINT WM_TRAY_NOTIFY = 0x8064;

inline std::wstring Beside(const std::wstring& name) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

inline std::wstring TempFolder() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

inline std::string ReadFile(const std::wstring& path) {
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

inline std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

template <typename Condition>
inline bool WaitUntil(Condition condition, DWORD milliseconds = kBoundMs) {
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
    void CatchUp() const {
        const std::string marker = "orientix-e2e caught up " + std::to_string(++markers_);
        OutputDebugStringA(("KvOrientix 0000/00/00 00:00(00) " + marker + "\r\n").c_str());
        WaitFor(GetCurrentProcessId(), marker);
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
    mutable unsigned markers_ = 0; // CatchUp's lines, each one unique
};

inline void SetDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

inline void SetText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

inline std::optional<DWORD> Stored(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kUserKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

inline bool WaitStored(const wchar_t* name, DWORD value) {
    return WaitUntil([&] { return Stored(name) == value; });
}

inline constexpr wchar_t kDriverKey[] = L"SYSTEM\\CurrentControlSet\\Services\\KVGLDisk";
inline constexpr wchar_t kLibraryKey[] = L"SOFTWARE\\Korvane\\KVD71A9";
inline constexpr wchar_t kSystemManagerKey[] = L"Software\\Korvane\\PXM";
inline constexpr wchar_t kButtonDriverKey[] = L"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv";
inline constexpr wchar_t kWineVersionKey[] = L"Software\\Wine\\AppDefaults\\orientix.exe";

inline void WipeKeys() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvane");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Korvane");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDriverKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kButtonDriverKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kWineVersionKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\OrientixTests"); // the stand-ins' settings
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Korvane");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Korvane");
}

// A folder and everything in it.
inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(folder + L"\\" + name);
            } else {
                DeleteFileW((folder + L"\\" + name).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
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
        RemoveTree(folder_.substr(0, folder_.size() - 1));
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
    // What the process has traced so far. The channel is one buffer that writers take in turn,
    // so once a line of this test's own is in the monitor's file, every line written before it
    // (an ended process's last ones among them) is there too.
    static std::vector<std::string> Trace(const Child& child) {
        TraceMonitor::Instance().CatchUp();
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
        HWND box = ShownBox(child);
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

} // namespace e2e
