// A simulated tablet for the rotation engine's tests: the maker's filter driver and access
// library installed, the platform's registry data of a slate or a convertible, the built-in
// panel alone, the trace switched on, and the engine over fresh process-wide objects. Trace
// lines are compared whole, without the "KvOrientix <stamp> " head and the line end.
#pragma once

#include "harness.h"
#include "test_files.h"

#include "devices/CAccelerometer.h"
#include "devices/CDisplayMgr.h"
#include "devices/CKeypanelLink.h"
#include "engine/GravityDirection.h"
#include "engine/RotationEngine.h"
#include "platform/sim/access_library.h"
#include "platform/sim/machine.h"
#include "support/CDebugTrace.h"
#include "support/CSettingMgr.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine_test {

using Lines = std::vector<std::u16string>;
using Driver = sim::ShockSensorDriver;

inline constexpr const char16_t* kButtons =
    u"SYSTEM\\CurrentControlSet\\Services\\Kvkeydrv\\Parameters\\Buttons";

// A line of Trace.
inline std::u16string T(std::u16string_view text) {
    return std::u16string(text);
}
// A line of TraceValue: the text, a blank, the number and its hexadecimal form.
inline std::u16string V(std::u16string_view text, int value) {
    char number[40];
    std::snprintf(number, sizeof(number), " %d (0x%08X)", value, static_cast<unsigned>(value));
    std::u16string line(text);
    for (const char* p = number; *p != 0; ++p) {
        line.push_back(static_cast<char16_t>(*p));
    }
    return line;
}

inline Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The five lines of a sample read with gain control off.
inline Lines SampleLines(int pitch, int roll, int x, int y, int z) {
    return {V(u"- Sensitive Roll  = ", pitch), V(u"- Sensitive Pitch = ", roll),
            V(u"- Accelerometer X = ", x), V(u"- Accelerometer Y = ", y),
            V(u"- Accelerometer Z = ", z)};
}

// The lines of a sample read with gain control on: the five, then the flat test's.
inline Lines GainSampleLines(int pitch, int roll, int x, int y, int z, bool flat) {
    Lines lines = SampleLines(pitch, roll, x, y, z);
    lines.push_back(T(u"- Gain Control : Enabled"));
    lines.push_back(V(u"- Gain Control : Square X = ", x * x));
    lines.push_back(V(u"- Gain Control : Square Y = ", y * y));
    if (flat) {
        lines.push_back(T(u"- Gain Control : PC Horizontal"));
    }
    return lines;
}

struct Information {
    int autoPaused = 0;
    int prevGravity = -1;
    int gravity = -1;
    int sameGravity = 0;
    int holdMs = 0;
    int thresholdMs = 0;
    int prevDisplay = -1;
    int display = -1;
    int sameDisplay = 0;
    int lastApplied = -1;
};

inline Lines InformationLines(const Information& i) {
    return {T(u"* Information :"),
            T(i.autoPaused == 1 ? u" - Auto Pause State : Pause" : u" - Auto Pause State : Resume"),
            V(u" - Previous Gravity Direction : ", i.prevGravity),
            V(u" - Current Gravity Direction : ", i.gravity),
            V(u" - Same Gravity Direction Count : ", i.sameGravity),
            T(u""),
            V(u" - Gravity Countinous Time : ", i.holdMs),
            V(u" - Gravity Countinous Time Threshold : ", i.thresholdMs),
            T(u""),
            V(u" - Previous Display Direction : ", i.prevDisplay),
            V(u" - Current Display Direction Count : ", i.display),
            V(u" - Same Display Direction Count : ", i.sameDisplay),
            V(u" - Last Applied Display Direction : ", i.lastApplied)};
}

// The shell's tray icon as the engine sees it: every image it was asked to show.
struct RecordingTray : TrayIconSwitch {
    void ChangeTrayIcon(std::int32_t index) override { changes.push_back(index); }
    std::vector<int> changes;
};

// The process-wide objects, constructed in the start-up's order on the current machine.
struct Rig {
    Rig() : trace(u"KvOrientix", 1, harness::kProductKey, u"DebugLevel") {
        accelerometerResult = accelerometer.Initialize();
        displayResult = display.Initialize();
    }

    AppState state;
    CDebugTrace trace;
    CSettingMgr settings;
    CAccelerometer accelerometer;
    CKeypanelLink keypanel;
    CDisplayMgr display;
    RecordingTray tray;
    RotationEngine engine{state, trace, accelerometer, keypanel, display, settings, tray};
    int accelerometerResult = -1;
    int displayResult = -1;
};

// Unknown: no platform data at all, so the product type is not known.
enum class Machine { Slate, Convertible, Unknown };

class EngineTest : public harness::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        PrepareMachine();
    }

    // The trace on, the filter driver and the access library installed.
    static void PrepareMachine() {
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE, harness::kProductKey, u"DebugLevel", 1);
        M().shockSensorDriver.Install();
        sim::InstallAccessLibrary(M());
    }
    static constexpr const char16_t* kAccessLibraryPath =
        u"C:\\Program Files\\Korvane\\KVD71A9\\KVD71A9.dll";
    void TearDown() override {
        rig_.reset();
        files_.reset();
        PlatformTest::TearDown();
    }

    static sim::Machine& M() { return sim::Machine::Current(); }
    static Driver& Sensor() { return M().shockSensorDriver; }
    static sim::EmbeddedController& Ec() { return M().embeddedController; }
    static sim::Monitor& Panel() { return M().display.monitors[0]; }

    // A slate: the system manager says so; it has no dock switch. A convertible: the
    // display-controls product and the button driver with the tablet-mode switch (button 3)
    // and the dock switch (button 4), undocked and in note position.
    static void LoadPlatformData(Machine machine) {
        if (machine == Machine::Unknown) {
            return;
        }
        if (machine == Machine::Slate) {
            M().registry.LoadRegText(uR"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Korvane\PXM]
"InstallDir"="C:\\Program Files\\Korvane\\PXM"
"Type"=dword:00000004
)");
            return;
        }
        M().registry.LoadRegText(uR"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\Screenset]
"Slate"=dword:00000000
)");
        LoadButtonSwitches();
    }

    // The button driver's tablet-mode switch (button 3) and dock switch (button 4), in note
    // position and undocked.
    static void LoadButtonSwitches() {
        M().registry.LoadRegText(uR"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Kvkeydrv\Parameters\Buttons]
"RotateBtnIndex"=dword:00000003
"DockBtnIndex"=dword:00000004

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Kvkeydrv\Parameters\Buttons\3]
"SwitchReportState"=dword:00000000
"SwitchState1"=dword:00000001
"SwitchState2"=dword:00000000

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Kvkeydrv\Parameters\Buttons\4]
"SwitchReportState"=dword:00000000
"SwitchState1"=dword:00000001
"SwitchState2"=dword:00000000
)");
    }

    // The convertible's switches (SwitchState1 reads 1: tablet mode, docked).
    static void SetTabletMode(bool on) { SetSwitch(3, on ? 1 : 0); }
    static void SetDocked(bool docked) { SetSwitch(4, docked ? 1 : 0); }
    static void SetSwitch(int button, win::DWORD report) {
        M().registry.SetDword(win::HKEY_LOCAL_MACHINE,
                              std::u16string(kButtons) + u"\\" + char16_t(u'0' + button),
                              u"SwitchReportState", report);
    }

    // setting.ini of the program's language folder, with these lines after the section heads.
    void WriteSettingIni(std::string_view defaultSetting, std::string_view system) {
        if (!files_) {
            files_.emplace(harness::TestFiles::InProgramFolder());
        }
        files_->Write(u"Language.ini", "[Folder]\r\nDefault=English\r\n");
        files_->Write(u"English\\setting.ini", "[DefaultSetting]\r\n" +
                                                   std::string(defaultSetting) + "[System]\r\n" +
                                                   std::string(system));
    }

    // The objects over the machine as set up so far; the trace lines written meanwhile are
    // dropped. The observer's run settings: 500 ms periods, a hold of 1000 ms, the fall-back
    // tilts (pitch 9, roll 8).
    Rig& Start(Machine machine = Machine::Slate, int holdMs = 1000) {
        LoadPlatformData(machine);
        rig_.reset();
        rig_ = std::make_unique<Rig>();
        EXPECT_EQ(rig_->accelerometerResult, CAccelerometer::kReady);
        EXPECT_EQ(rig_->displayResult, 1);
        rig_->state.observeIntervalMs = 500;
        LoadGravitySettings(rig_->state, rig_->trace, holdMs, -1, -1);
        capture_.Clear();
        return *rig_;
    }

    Rig& R() { return *rig_; }
    RotationEngine& E() { return rig_->engine; }
    ObservationState& O() { return rig_->engine.observation; }

    // The lines traced since the last call.
    Lines Traced() {
        Lines lines;
        for (const std::u16string& line : capture_.Lines()) {
            lines.push_back(StripHead(line));
        }
        capture_.Clear();
        return lines;
    }

    // One tick of the main window's observing timer; its trace lines between "Enter" and
    // "Leave".
    Lines Tick() {
        ObservingTick(E());
        Lines lines = Traced();
        EXPECT_GE(lines.size(), 2u);
        if (lines.size() < 2) {
            return lines;
        }
        EXPECT_EQ(lines.front(), u"Enter : Rotation observing timer");
        EXPECT_EQ(lines.back(), u"Leave : Rotation observing timer");
        return Lines(lines.begin() + 1, lines.end() - 1);
    }

    // The sensor's reading from now on.
    static void Hold(int x, int y, int z = 10) {
        Sensor().samples.clear();
        Sensor().steadySample = Driver::MakeSample(x, y, z);
    }
    // Readings that give each direction with the fall-back tilts.
    static void HoldDirection(Direction direction) {
        switch (direction) {
        case 0:
            Hold(20, 0);
            break;
        case 90:
            Hold(0, -20);
            break;
        case 180:
            Hold(-20, 0);
            break;
        case 270:
            Hold(0, 20);
            break;
        default:
            Hold(0, 0, 100); // upright on no side: no direction
            break;
        }
    }

    static Direction PanelDirection() { return CDisplayMgr::DirectionOfRotation(Panel().rotation); }
    static void TurnPanelByHand(Direction direction) {
        Panel().rotation = CDisplayMgr::RotationForDirection(direction);
    }
    static std::size_t Rotations() { return M().display.ApplyLog().size(); }

private:
    static std::u16string StripHead(const std::u16string& line) {
        std::u16string body = line;
        if (body.size() >= 2 && body.compare(body.size() - 2, 2, u"\r\n") == 0) {
            body.resize(body.size() - 2);
        }
        // "KvOrientix 2027/03/14 09:26(53) ": the prefix, then the stamp up to ") ".
        const std::u16string prefix = u"KvOrientix ";
        if (body.compare(0, prefix.size(), prefix) != 0) {
            return u"<no head> " + body;
        }
        std::size_t stampEnd = body.find(u") ", prefix.size());
        if (stampEnd == std::u16string::npos) {
            return u"<no stamp> " + body;
        }
        return body.substr(stampEnd + 2);
    }

    harness::DebugCapture capture_;
    std::optional<harness::TestFiles> files_;
    std::unique_ptr<Rig> rig_;
};

} // namespace engine_test
