// The timeline of a scenario: what the user did, and what the user would see and the machine did
// in answer, one line per change with its virtual time. It watches the simulated machine (the
// display, the notification area, menus and message boxes, the user's registry values, the
// antenna gain) and notes every change since it last looked; it looks whenever the program
// waits for a message and whenever the program writes a trace line, so changes stand next to
// the trace lines that led to them. It also keeps the series that the SVG drawing shows.
#pragma once

#include "attitude.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {
class Machine;
}

namespace vt {

struct SensorPoint {
    std::uint64_t t = 0;
    Reading reading;
    bool ok = true; // false: the read failed
};

// A value that holds from t until the next step; -1 for none.
struct Step {
    std::uint64_t t = 0;
    int value = -1;
};

struct Series {
    std::vector<SensorPoint> sensor;
    std::vector<Step> gravity;    // the gravity direction of each read, as the program classifies
    std::vector<Step> display;    // the panel's rotation in degrees
    std::vector<Step> paused;     // 1 while rotation is paused
    std::vector<Step> autoPaused; // 1 while auto-pause holds the display
    std::vector<Step> gain;       // 1 high, 0 low, -1 not set yet
    struct Mark {
        std::uint64_t t = 0;
        std::string label;
    };
    std::vector<Mark> events;
    std::uint64_t endMs = 0;
};

// What the program keeps that the machine does not show: the observer's auto-pause, and its
// gravity classification with the thresholds it derived from setting.ini.
struct ProgramProbe {
    std::function<std::optional<bool>()> autoPaused;
    std::function<std::optional<bool>()> paused;
    std::function<std::optional<int>(const Reading&)> gravity;
};

class Timeline {
public:
    explicit Timeline(sim::Machine& machine);

    // A line of the user's doing, at the machine's time.
    void UserEvent(const std::string& text);
    // A line of the given kind ("display", "tray", ...), at the machine's time.
    void Say(const std::string& kind, const std::string& text);
    // Notes every change since the last look.
    void Poll();
    // A trace line of the program: the changes before it are noted first.
    void Trace(std::u16string_view line);
    // A sample that the driver delivered.
    void SensorRead(std::uint32_t sample);
    void MarkEvent(const std::string& label);
    void Finish();

    ProgramProbe probe;
    bool showTrace = false;
    bool keepSensorSeries = true; // every read in Data().sensor

    const std::vector<std::string>& Lines() const { return lines_; }
    const Series& Data() const { return series_; }

    // "90 (portrait)"
    static std::string RotationName(int degrees);

private:
    void Line(const std::string& kind, const std::string& text);
    void PollRegistry();
    void PollDisplay();
    void PollDialogs();
    void PollMenus();
    void PollTray();
    void PollGain();
    void PollSensor();
    void PollProgram();
    void PollProcesses();
    void Gravity(int direction);
    static constexpr int kReadFailed = -2;
    void PushStep(std::vector<Step>& steps, int value);

    sim::Machine& machine_;
    std::vector<std::string> lines_;
    Series series_;

    std::map<std::u16string, std::string> registry_;
    std::string topology_;
    int rotation_ = -2;
    std::size_t applies_ = 0;
    std::size_t dialogs_ = 0;
    std::size_t menusOpened_ = 0;
    std::size_t menusClosed_ = 0;
    struct Icon {
        bool shown = false;
        std::string image;
        std::string tip;
        std::size_t balloons = 0;
    };
    Icon icon_;
    std::size_t gains_ = 0;
    int gain_ = -1;
    int gravity_ = -3;
    std::size_t processes_ = 0;
    int sampleReads_ = 0;
    int samplesSeen_ = 0;
};

// Text of the simulated machine for a terminal: UTF-8, line breaks as " / ", and the
// access-key marks of menu texts removed ("E&xit" is "Exit", "&&" is "&").
std::string Printable(std::u16string_view text, bool menuText = false);

} // namespace vt
