// A virtual-tablet scenario: the machine Orientix runs on, and a timeline of what the user and
// the machine do. The format is described in docs/scenarios.md; this is its parsed form.
#pragma once

#include "motion.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// A scenario that cannot be played: the message names the file, the line and what was expected.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Product { Slate, Convertible, Note, None };

// Which monitors show a desktop.
enum class Topology {
    Panel,        // the built-in panel alone
    Extended,     // the panel and an external monitor to its right
    Clone,        // the panel and an external monitor showing the same desktop
    ExternalOnly, // the external monitor alone (the lid closed)
};

enum class AccessLibrary {
    Gain,    // installed, with antenna gain control
    NoGain,  // installed, without antenna gain control
    Missing, // not installed
};

struct RegistrySource {
    std::filesystem::path file; // empty for inline text
    std::u16string text;        // inline .reg lines, with the header
    std::string sourceName;     // for error messages
    int line = 0;               // of the scenario
};

struct SettingOverride {
    std::u16string section;
    std::u16string key;
    std::optional<std::u16string> value; // none: the key is removed
    int line = 0;
};

struct MachineSpec {
    std::string title;
    Product product = Product::Slate;
    std::vector<RegistrySource> registry; // loaded after the product's own data, in order
    std::vector<SettingOverride> settings;
    Topology topology = Topology::Panel;
    int panelRotation = 0; // degrees
    AccessLibrary library = AccessLibrary::Gain;
    bool sensorDriver = true;
    std::optional<std::uint32_t> debugLevel;
    std::optional<std::uint16_t> language;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> windowsVersion;
    std::u16string commandLine;   // of the first start, without the program name
    std::uint64_t motionSeed = 1; // the tremor, noise and rides of motion events
    // How fast glances tilt over (orientix-sim --glance-ramp).
    std::uint64_t glanceRampMs = kGlanceRampMs;
    // The sensor's noise as a multiple of the model's own (orientix-sim --sensor-noise).
    double noiseScale = 1;
    // How long every deliberate turn takes, 0: as written (orientix-sim --turn-time).
    std::uint64_t turnMs = 0;
    // How far glances sway while over, in degrees (orientix-sim --glance-sway).
    double glanceSwayDeg = kGlanceSwayDeg;
    // The hands' and the sensor's own (motion-style; a generated session's draw).
    MotionStyle style;
};

enum class MenuItem { Pause, AutoPause, Balloon, Calibrate, Help, Exit, Dismiss };

struct Event {
    enum class Kind {
        Hold,        // pitch, roll
        Flat,        //
        Sample,      // raw
        SensorFails, // count (-1: until SensorWorks)
        SensorWorks,
        Dock,
        Undock,
        TabletMode,   // on
        Monitor,      // topology
        RotateByHand, // degrees
        Menu,         // item
        Start,        // commandLine
        Answer,       // answers
        Sleep,
        Resume,
        Console,      // on: connect, else disconnect
        DisplayPower, // on: the display switched on, else off
        EndSession,   // on: the session ends, else it was cancelled
        TaskbarRestart,
        BalloonClick,
        Tap,    // the program's button on the screen, at its middle
        Motion, // motion
        End,
    };

    Kind kind = Kind::End;
    std::uint64_t atMs = 0;
    int line = 0;
    std::string text; // the event as written, for the timeline

    double pitch = 0;
    double roll = 0;
    std::uint32_t raw = 0; // a sample as the driver delivers it
    int count = -1;
    bool on = true;
    Topology topology = Topology::Panel;
    int degrees = 0;
    MenuItem item = MenuItem::Dismiss;
    std::u16string commandLine;
    std::vector<int> answers; // IDOK, IDCANCEL, IDYES, IDNO
    MotionSpec motion;
};

struct Scenario {
    std::filesystem::path path;
    MachineSpec machine;
    std::vector<Event> events; // in time order, ending with one End event
};

// What follows the last event when the scenario names no end.
inline constexpr std::uint64_t kDefaultTail = 5000;

// Parses scenario text; `path` names it in messages and anchors relative file names. Every .reg
// file named is read and checked here, so that an error shows before anything runs.
Scenario ParseScenario(std::string_view text, const std::filesystem::path& path);
Scenario LoadScenario(const std::filesystem::path& path);

// "12.5s", "500ms", "1m30s", "1:02.5", "1:00:02": milliseconds, or none when the text is no time.
std::optional<std::uint64_t> ParseTime(std::string_view text);
// 1234 ms as "1.234".
std::string FormatTime(std::uint64_t ms);
// A time as scenarios write it, to the millisecond: seconds below a minute ("59.500"), then
// minutes:seconds ("1:23.000"), from an hour on hours:minutes:seconds ("23:10:00.000").
std::string ClockTime(std::uint64_t ms);

} // namespace vt
