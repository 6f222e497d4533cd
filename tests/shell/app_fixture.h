// The whole program on a fresh simulated tablet: a slate with the shock-sensor driver, the
// maker's access library and system manager, the built-in panel alone, Windows 7, and the
// installation data in the program folder. Each Start runs one process of the program with a
// command line; a script of idle steps steers it while its message loop runs, and by default it
// ends with the menu's exit command once the script has run out.
#pragma once

#include "harness.h"
#include "test_files.h"
#include "trace_lines.h"

#include "platform/registry.h"
#include "platform/sim/access_library.h"
#include "platform/sim/idle_script.h"
#include "platform/sim/machine.h"
#include "platform/windows.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/TrayMenu.h"

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace shelltest {

inline constexpr const char16_t* kProgramPath =
    u"C:\\Program Files\\Korvane\\Orientix\\orientix.exe";
inline constexpr const char16_t* kUserKey = u"Software\\Korvane\\Orientix";

class AppTest : public harness::PlatformTest {
public:
    void SetUp() override {
        PlatformTest::SetUp();
        Prepare();
    }
    void TearDown() override {
        Unprepare();
        PlatformTest::TearDown();
    }

    // The tablet on the current machine (a test may make a fresh machine and prepare it).
    void Prepare() {
        SetDword(win::HKEY_LOCAL_MACHINE, kUserKey, u"DebugLevel", 1);
        M().shockSensorDriver.Install();
        sim::InstallAccessLibrary(M());
        MakeProduct(4); // the system manager's word for a slate
        files = std::make_unique<harness::TestFiles>(harness::TestFiles::InProgramFolder());
        files->CopyFromSource(std::string(ORIENTIX_SOURCE_DIR) + "/data/Language.ini",
                              u"Language.ini");
        std::ifstream in(std::string(ORIENTIX_SOURCE_DIR) + "/data/English/setting.ini",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        settingIni = text.str();
        WriteSettingIni();
        capture = std::make_unique<harness::DebugCapture>();
    }
    void Unprepare() {
        capture.reset();
        files.reset();
    }

    sim::Machine& M() { return sim::Machine::Current(); }

    // The system manager of the maker with its product word (4 slate, 2 convertible, 3 note).
    void MakeProduct(win::DWORD type) {
        SetString(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\PXM", u"InstallDir",
                  u"C:\\Program Files\\Korvane\\PXM");
        SetDword(win::HKEY_LOCAL_MACHINE, u"Software\\Korvane\\PXM", u"Type", type);
    }

    // English\setting.ini with one key of a section changed ("" empties it; nullopt removes
    // it); a key that is not there is added at the top of its section.
    void SetSetting(const std::string& section, const std::string& key,
                    std::optional<std::string> value) {
        std::string out;
        std::istringstream lines(settingIni);
        std::string line;
        std::string current;
        bool done = false;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty() && line.front() == '[') {
                current = line.substr(1, line.find(']') - 1);
                out += line + "\r\n";
                if (current == section && value && !done) {
                    out += key + "=" + *value + "\r\n";
                    done = true;
                }
                continue;
            }
            if (current == section && line.rfind(key + "=", 0) == 0) {
                continue; // the old line
            }
            out += line + "\r\n";
        }
        settingIni = out;
        WriteSettingIni();
    }
    void SetSystem(const std::string& key, std::optional<std::string> value) {
        SetSetting("System", key, std::move(value));
    }
    void SetDefault(const std::string& key, std::optional<std::string> value) {
        SetSetting("DefaultSetting", key, std::move(value));
    }
    void WriteSettingIni() { files->Write(u"English\\setting.ini", settingIni); }

    // One process of the program. `steer` fills the script that runs while its loop is idle.
    int Start(std::u16string_view tail, const std::function<void(sim::IdleScript&)>& steer = {},
              bool exitWhenDone = true) {
        std::u16string line = u"\"" + std::u16string(kProgramPath) + u"\"";
        if (!tail.empty()) {
            line += u" " + std::u16string(tail);
        }
        sim::IdleScript script(M().windows, M().clock);
        if (steer) {
            steer(script);
        }
        if (exitWhenDone) {
            script.whenDone = [this] { PostToWindow(win::WM_COMMAND, IDM_EXIT, 0); };
        }
        return M().RunProcess(line, [this] {
            Application application;
            app = &application;
            int code =
                OrientixMain(application, win::GetModuleHandleW(nullptr), win::GetCommandLineW());
            app = nullptr;
            return code;
        });
    }

    win::HWND Window() { return win::FindWindowW(kResidentName, nullptr); }
    void PostToWindow(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        ASSERT_NE(Window(), nullptr);
        win::PostMessageW(Window(), message, wParam, lParam);
    }
    // The command message of a switch, as a start with that switch posts it.
    void PostCommand(int index) { PostToWindow(app->commandMessages.number[index], 0, 0); }

    // A persisted value of the user (HKEY_CURRENT_USER), or nullopt when absent.
    static std::optional<win::DWORD> Stored(const char16_t* name) {
        win::HKEY key = nullptr;
        if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, kUserKey, 0, win::KEY_READ, &key) !=
            win::ERROR_SUCCESS) {
            return std::nullopt;
        }
        win::DWORD type = 0;
        win::DWORD value = 0;
        win::DWORD size = sizeof(value);
        win::LONG result = win::RegQueryValueExW(key, name, nullptr, &type,
                                                 reinterpret_cast<win::BYTE*>(&value), &size);
        win::RegCloseKey(key);
        if (result != win::ERROR_SUCCESS || type != win::REG_DWORD) {
            return std::nullopt;
        }
        return value;
    }

    std::vector<std::u16string> Trace() { return Messages(*capture); }
    const sim::NotifyIcon* Icon() {
        for (const sim::NotifyIcon& icon : M().notificationArea.icons) {
            if (icon.hWnd == Window()) {
                return &icon;
            }
        }
        return nullptr;
    }

    std::unique_ptr<harness::TestFiles> files;
    std::string settingIni;
    std::unique_ptr<harness::DebugCapture> capture;
    Application* app = nullptr; // while a start runs
};

} // namespace shelltest
