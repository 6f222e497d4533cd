// The timeline of a scenario: what the user did, and what the user would see and the machine did
// in answer, one line per change with its virtual time. It watches the simulated machine (the
// display, the notification area, menus and message boxes, the user's registry values, the
// antenna gain) and notes every change since it last looked; it looks whenever the program
// waits for a message and whenever the program writes a trace line, so changes stand next to
// the trace lines that led to them. It also keeps the series that the SVG drawing shows, the
// observer's decision at each tick among them, read from the program's trace.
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

// What the rotation observer decided at one observing tick, as its trace tells it.
enum class Decision {
    Turned,        // the display was turned
    Agrees,        // gravity and display show the same direction
    Holding,       // the direction has not held long enough yet
    NoDirection,   // lying flat, or no axis clear
    SensorFailed,  // the read failed
    Forbidden,     // the direction is one the settings forbid
    AutoPause,     // auto-pause holds the display (turned by hand)
    Paused,        // the user paused rotation
    OtherSession,  // another user has the console
    NotPanelAlone, // a second monitor, or the panel not shown
    Profile,       // the machine's profile forbids rotating (docked, notebook mode)
    DisplayFailed, // the display's rotation could not be read or set
    Offered,       // asking before turning: the turn was offered and not tapped
};

struct Tick {
    std::uint64_t t = 0;
    Decision decision = Decision::Agrees;
    std::string detail; // Profile: the profile's name, as the trace gives it
    bool read = false;  // the sensor was read at this tick (by the observer or the gain control)
};

struct Series {
    std::vector<SensorPoint> sensor;
    std::vector<Step> gravity;    // the gravity direction of each read, as the program classifies
    std::vector<Step> display;    // the panel's rotation in degrees
    std::vector<Step> paused;     // 1 while rotation is paused
    std::vector<Step> autoPaused; // 1 while auto-pause holds the display
    std::vector<Step> gain;       // 1 high, 0 low, -1 not set yet
    // The machine, as the player shaped it: -1 where the machine has no such thing.
    std::vector<Step> tabletMode; // 1 folded into tablet mode, 0 not; -1 no rotation switch
    std::vector<Step> docked;     // 1 in its cradle
    std::vector<Step> monitors;   // a Topology: 0 panel alone, 1 extended, 2 clone, 3 external
    std::vector<Step> asleep;     // 1 while the machine sleeps
    std::vector<Step> console;    // 1 while the user has the console, 0 another user
    std::vector<Step> balloon;    // 1 while a balloon of the program is up
    std::vector<Step> offer;      // while the program offers a turn: the rotation it offers
    std::vector<Tick> ticks;      // the observer's decisions (needs the program's trace)
    bool traced = false;          // the program wrote its trace, so `ticks` is complete
    struct Mark {
        std::uint64_t t = 0;
        std::string label;
    };
    std::vector<Mark> events;
    std::vector<Mark> menus; // each tray menu when it closed: the item chosen, or none
    std::uint64_t endMs = 0;
};

// A stretch of time in which the display did not follow gravity, and the observer's reason. The
// drawing's "why not turned" lane and the text timeline's "not turned" lines both come from here.
struct WhyNot {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    Decision decision = Decision::Holding;
    std::string detail;
    bool waiting = false;     // a hold that ended in a turn to its direction: it only waited
    std::size_t tick = 0;     // the tick where the stretch begins
    std::string Text() const; // "held too briefly", "forbidden direction", ... ("holding")
};

// Where gravity pointed somewhere the display did not go, or where the observer did not read it
// at all, the observer's reason at each tick, joined into stretches of one reason. No direction
// and failed reads count always. Each stretch lasts to the next tick, at most one period.
std::vector<WhyNot> WhyNotTurned(const Series& series);
// The most common time between two observing ticks (500 ms when there are too few).
std::uint64_t TickPeriod(const Series& series);
// The reason as the timeline and the drawing name it; empty for a turn or an agreement.
std::string ReasonText(Decision decision, const std::string& detail);

// What the program keeps that the machine does not show: the observer's auto-pause, and its
// gravity classification with the thresholds it derived from setting.ini.
struct ProgramProbe {
    std::function<std::optional<bool>()> autoPaused;
    std::function<std::optional<bool>()> paused;
    std::function<std::optional<int>(const Reading&)> gravity;
    std::function<std::optional<bool>()> sessionActive;
};

enum class Lane { TabletMode, Docked, Monitors, Asleep, Console };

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
    // The machine's state for the drawing, from now on.
    void State(Lane lane, int value);
    void Finish();

    ProgramProbe probe;
    bool showTrace = false;
    bool pollAtTraceLines = true; // PlayOptions::pollAtTraceLines
    // The screen lies over the sensor turned by half a turn (a convertible in tablet mode). The
    // timeline and the drawing both give gravity in the screen's frame, where it compares with
    // the display's rotation; the gravity lines then name the sensor's direction as well.
    bool screenMirrored = false;
    bool keepSensorSeries = true; // every read in Data().sensor

    // Every line, the times in one column as wide as the longest needs.
    std::vector<std::string> Lines() const;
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
    void PollOffer();
    void PollGain();
    void PollSensor();
    void PollProgram();
    void PollProcesses();
    void Gravity(int direction);
    void GravityOfRead(int direction);
    void ObserverSaid(std::u16string_view message);
    void Decided(Decision decision, std::string detail = {});
    static constexpr int kReadFailed = -2;
    void PushStep(std::vector<Step>& steps, int value);

    void SayWhyNotTurned();
    void NoteRead();

    sim::Machine& machine_;
    struct Entry {
        std::string time; // as scenarios write it
        std::string text; // the rest of the line, after the time
    };
    std::vector<Entry> lines_;
    std::vector<std::size_t> tickLines_; // for each tick, the lines before its decision
    bool reasonsSaid_ = false;
    std::uint64_t lastRead_ = 0;
    bool readYet_ = false;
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
    int offer_ = -1; // the rotation the button on the screen offers
    std::size_t gains_ = 0;
    int gain_ = -1;
    int gravity_ = -3;
    // Whose read the driver answers now, from the trace's section heads.
    enum class Reader { Unknown, Observer, Gain } reader_ = Reader::Unknown;
    int gainShown_ = -3; // the antenna gain's read last shown apart from the observer's
    bool tickOpen_ = false;
    std::size_t processes_ = 0;
    int sampleReads_ = 0;
    int samplesSeen_ = 0;
};

// Text of the simulated machine for a terminal: UTF-8, line breaks as " / ", and the
// access-key marks of menu texts removed ("E&xit" is "Exit", "&&" is "&").
std::string Printable(std::u16string_view text, bool menuText = false);

} // namespace vt
