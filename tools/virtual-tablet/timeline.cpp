/*
 * Turns what a simulated machine does into two records of one run: text lines stamped with the
 * machine's clock, and step and point series for a drawing. Poll compares the parts of the machine
 * with what was last seen and records the differences, while Trace hands the program's own
 * messages to ObserverSaid, which draws at most one decision from each observer tick. Both write
 * into the same lines and series, so a change is dated when it is noticed, not when it happened.
 * Finish comes last: it polls once more, sets the end time and slips the reasons worked out by
 * WhyNotTurned in among the lines already written.
 */
#include "timeline.h"

#include "devices/CDisplayMgr.h"
#include "platform/sim/machine.h"
#include "platform/sim/text.h"
#include "scenario.h"
#include "setup.h"

#include <algorithm>
#include <cstdio>

namespace vt {

namespace {

// PollRegistry goes through these in this order, so several values changed between two polls are
// told in it.
constexpr const char16_t* kUserValues[] = {u"Pause", u"AutoPause", u"BalloonPause", u"InitStatus"};

// Only a four-byte DWORD is shown by value, and as a signed number: the bytes FF FF FF FF read -1.
// Anything else, a DWORD of a wrong size included, is shown by its size and type alone.
std::string RegistryText(const sim::RegValue& value) {
    if (value.type == win::REG_DWORD && value.data.size() == 4) {
        // The lowest byte comes first. Each byte is widened before its shift, since a byte of 0x80
        // or more shifted by 24 would not fit a signed int.
        std::uint32_t v = static_cast<std::uint32_t>(value.data[0]) |
                          static_cast<std::uint32_t>(value.data[1]) << 8 |
                          static_cast<std::uint32_t>(value.data[2]) << 16 |
                          static_cast<std::uint32_t>(value.data[3]) << 24;
        return std::to_string(static_cast<std::int32_t>(v));
    }
    return "(" + std::to_string(value.data.size()) + " bytes of type " +
           std::to_string(value.type) + ")";
}

std::string ButtonsOf(win::UINT type) {
    // The low four bits name the button set; icon and default button sit in higher bits. MB_YESNO
    // with a question icon is 0x24, and 0x24 & 0xF gives 4, "Yes, No".
    switch (type & 0xF) {
    case win::MB_OK:
        return "OK";
    case win::MB_OKCANCEL:
        return "OK, Cancel";
    case win::MB_YESNO:
        return "Yes, No";
    default:
        return "buttons " + std::to_string(type & 0xF);
    }
}

std::string AnswerName(int answer) {
    switch (answer) {
    case win::IDOK:
        return "OK";
    case win::IDCANCEL:
        return "Cancel";
    case win::IDYES:
        return "Yes";
    case win::IDNO:
        return "No";
    default:
        return std::to_string(answer);
    }
}

// PollDisplay compares these words to notice a change, so two sets of monitors that read alike,
// such as one external monitor swapped for another, give no line.
std::string TopologyText(const sim::Display& display) {
    std::vector<const sim::Monitor*> active;
    for (const sim::Monitor& m : display.monitors) {
        if (m.active) {
            active.push_back(&m);
        }
    }
    if (active.empty()) {
        return "no display";
    }
    auto name = [](const sim::Monitor& m) {
        return m.outputTechnology == win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL
                   ? std::string("the built-in panel")
                   : std::string("an external monitor");
    };
    if (active.size() == 1) {
        return name(*active[0]) + " alone";
    }
    // One active monitor that clones another is enough to call the whole set a clone, even where a
    // third one extends the desktop. TopologyOf judges alike, so the line and the lane agree.
    bool clone = false;
    for (const sim::Monitor* m : active) {
        clone = clone || m->cloneOf >= 0;
    }
    std::string text = name(*active[0]);
    for (std::size_t i = 1; i < active.size(); ++i) {
        text += " and " + name(*active[i]);
    }
    return text + (clone ? ", showing the same desktop" : ", the desktop extended");
}

// The monitors as the drawing's lane counts them: 0 the panel alone, 1 extended, 2 clone,
// 3 an external monitor alone, 4 no display.
int TopologyOf(const sim::Display& display) {
    int active = 0;
    bool panel = false;
    bool clone = false;
    for (const sim::Monitor& m : display.monitors) {
        if (m.active) {
            ++active;
            panel = panel || m.outputTechnology == win::DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL;
            clone = clone || m.cloneOf >= 0;
        }
    }
    // The count is settled before cloning is looked at: a single active monitor is "alone" even if
    // its cloneOf is still set.
    if (active == 0) {
        return 4;
    }
    if (active == 1) {
        return panel ? 0 : 3;
    }
    return clone ? 2 : 1;
}

} // namespace

// Puts a text on one line. A run of line breaks becomes one " / ", other control characters become
// spaces, and with menuText the ampersands that mark access keys go: "Save && E&xit" reads "Save &
// Exit".
std::string Printable(std::u16string_view text, bool menuText) {
    std::u16string out;
    bool breakPending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            // The break is only remembered here and written when another character follows, so
            // breaks at the end of a text vanish and "\r\n\r\n" counts once.
            breakPending = true;
            continue;
        }
        if (breakPending) {
            out += u" / ";
            breakPending = false;
        }
        if (menuText && c == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out.push_back(u'&');
                // Skips the second ampersand of a pair, which the next round would otherwise take
                // for an access key mark of its own.
                ++i;
            }
            continue;
        }
        out.push_back(c < 0x20 ? u' ' : c);
    }
    return sim::ToUtf8(out);
}

// Also meets -1, which PollDisplay uses when there is no monitor; that falls to the default name.
std::string Timeline::RotationName(int degrees) {
    switch (degrees) {
    case 0:
        return "0 (landscape)";
    case 90:
        return "90 (portrait)";
    case 180:
        return "180 (landscape, flipped)";
    case 270:
        return "270 (portrait, flipped)";
    default:
        return "an unnamed rotation";
    }
}

Timeline::Timeline(sim::Machine& machine) : machine_(machine) {}

// The time is the clock's at the call, so a change must be reported before the clock moves on to
// carry its own time. Kinds are padded to ten characters, the length of "auto-pause" and "not
// turned"; a longer one pushes its text out of the column.
void Timeline::Line(const std::string& kind, const std::string& text) {
    // The user's doing and the trace stand out by a mark of their own; the machine's answers
    // name what changed in a column.
    char head[64];
    if (kind == ">" || kind == "|") {
        std::snprintf(head, sizeof(head), "  %s ", kind.c_str());
    } else {
        std::snprintf(head, sizeof(head), "    %-10s ", kind.c_str());
    }
    lines_.push_back({ClockTime(machine_.clock.Now()), head + text});
}

// Sets the times flush right, in a column at least nine wide. The width is the maximum over the
// entries, so the subtraction below cannot go under zero.
std::vector<std::string> Timeline::Lines() const {
    std::size_t width = 9;
    for (const Entry& e : lines_) {
        width = std::max(width, e.time.size());
    }
    std::vector<std::string> lines;
    lines.reserve(lines_.size());
    for (const Entry& e : lines_) {
        lines.push_back(std::string(width - e.time.size(), ' ') + e.time + e.text);
    }
    return lines;
}

void Timeline::UserEvent(const std::string& text) {
    Line(">", text);
}

void Timeline::Say(const std::string& kind, const std::string& text) {
    Line(kind, text);
}

// Reaches the drawing's series only and writes no line, just as UserEvent writes a line and leaves
// the series alone; an event wanted in both needs both calls.
void Timeline::MarkEvent(const std::string& label) {
    series_.events.push_back({machine_.clock.Now(), label});
}

// Lets the caller set lanes directly. Monitors is also pushed by PollDisplay, so a value given
// here for that lane holds only until a poll finds another.
void Timeline::State(Lane lane, int value) {
    switch (lane) {
    case Lane::TabletMode:
        PushStep(series_.tabletMode, value);
        break;
    case Lane::Docked:
        PushStep(series_.docked, value);
        break;
    case Lane::Monitors:
        PushStep(series_.monitors, value);
        break;
    case Lane::Asleep:
        PushStep(series_.asleep, value);
        break;
    case Lane::Console:
        PushStep(series_.console, value);
        break;
    }
}

// Closes the open tick with its first conclusion; later ones in the same tick return at once.
// ObserverSaid must have opened the tick, so a message outside one records nothing.
void Timeline::Decided(Decision decision, std::string detail) {
    if (!tickOpen_) {
        return;
    }
    tickOpen_ = false;
    std::uint64_t now = machine_.clock.Now();
    // The read flag is set if the sensor was read at this very instant before the decision. A read
    // that follows at the same instant is added by NoteRead.
    series_.ticks.push_back({now, decision, std::move(detail), readYet_ && lastRead_ == now});
    // Kept in step with series_.ticks, one entry for each tick at the same index. The value is the
    // number of lines written so far, so the reason will stand before the next line.
    tickLines_.push_back(lines_.size());
}

// The observer's trace says what it decided; the section heads say whose read the sensor
// answers next.
void Timeline::ObserverSaid(std::u16string_view message) {
    series_.traced = true;
    auto is = [&](std::u16string_view text) { return message == text; };
    auto starts = [&](std::u16string_view text) { return message.substr(0, text.size()) == text; };
    if (is(u"### OnRotationObserveTimer")) {
        // From here on reads count as the observer's, until a gain control heading or the end of
        // the timer says otherwise.
        reader_ = Reader::Observer;
        tickOpen_ = true;
    } else if (is(u"### GainControl : Start")) {
        reader_ = Reader::Gain;
    } else if (is(u"### GainControl : End")) {
        reader_ = Reader::Unknown;
    } else if (is(u"Leave : Rotation observing timer")) {
        reader_ = Reader::Unknown;
        // A reason is the tick's conclusion: it stands after what the tick read and changed.
        if (!series_.ticks.empty() && series_.ticks.back().t == machine_.clock.Now()) {
            // Moves the reason's place down to here, but only for a tick decided at this same
            // instant; an older tick keeps its place.
            tickLines_.back() = lines_.size();
        }
    } else if (is(u"Pause/NotCurrent/NotSingleLCD")) {
        // One message covers three causes, and the probes tell them apart, pause first. A probe
        // that is not set or has no answer counts as not paused and as an active session, which
        // leaves "not the panel alone".
        std::optional<bool> paused = probe.paused ? probe.paused() : std::nullopt;
        std::optional<bool> session = probe.sessionActive ? probe.sessionActive() : std::nullopt;
        Decided(paused.value_or(false)    ? Decision::Paused
                : !session.value_or(true) ? Decision::OtherSession
                                          : Decision::NotPanelAlone);
    } else if (starts(u"PC Profile : PROFILE_") && message.ends_with(u" = Disable")) {
        // Cuts the name out of the message: "PC Profile : PROFILE_X = Disable" gives "PROFILE_X",
        // which ReasonText later searches for its parts.
        std::u16string_view name = message.substr(std::u16string_view(u"PC Profile : ").size());
        name = name.substr(0, name.find(u' '));
        // A failure while the gain control is reading is not the observer's conclusion, so the
        // tick stays open for the observer's own.
        Decided(Decision::Profile, sim::ToUtf8(name));
    } else if (is(u"* Sensor Failed") && reader_ == Reader::Observer && tickOpen_) {
        Decided(Decision::SensorFailed);
    } else if (is(u"* Get Gravity No Direction")) {
        Decided(Decision::NoDirection);
    } else if (is(u"* Gravity : NG direction")) {
        Decided(Decision::Forbidden);
    } else if (is(u"* Get Display Dir Failed") || is(u"* Change Display Dir Failed")) {
        // A turn is recorded as soon as its direction is announced, which closes the tick. If the
        // display then fails, that record is rewritten here and the call below does nothing; in a
        // tick still open, the call below records the failure.
        if (!tickOpen_ && !series_.ticks.empty()) {
            series_.ticks.back().decision = Decision::DisplayFailed; // after "turned" began
        }
        Decided(Decision::DisplayFailed);
    } else if (is(u"* Gravity Countinous Time < Gravity Countinous Time Threshold") ||
               is(u"* Gravity Countinous Time < Offer Hold")) {
        Decided(Decision::Holding);
    } else if (starts(u"#### Turn Offered : ") || is(u"* Turn Offered : Not Taken")) {
        Decided(Decision::Offered);
    } else if (is(u"# Auto Pause = Enter")) {
        Decided(Decision::AutoPause);
    } else if (is(u"# Auto Pause = Release")) {
        // Auto-pause was already taken as this tick's decision at the "Enable" message. A release
        // in the same instant takes it back, and the tick counts as one where display and gravity
        // agree.
        if (!series_.ticks.empty() && series_.ticks.back().t == machine_.clock.Now() &&
            series_.ticks.back().decision == Decision::AutoPause) {
            series_.ticks.back().decision = Decision::Agrees;
        }
    } else if (is(u"* Gravity direction = Display direction")) {
        Decided(Decision::Agrees);
    } else if (starts(u"- Rotation Dir : ")) {
        Decided(Decision::Turned);
    } else if (is(u"# Auto Pause = Enable") && probe.autoPaused &&
               probe.autoPaused().value_or(false)) {
        // Auto-pause holding returns without a line of its own, unless it releases.
        Decided(Decision::AutoPause);
    }
}

// Takes one raw trace line, feeds its message to ObserverSaid and, if wanted, shows the line in
// the timeline.
void Timeline::Trace(std::u16string_view line) {
    // Polling comes before the message is understood: changes made up to now then stand above this
    // line, and failed reads are charged to the reader that was at work, which the message may be
    // about to change.
    if (pollAtTraceLines) {
        Poll();
    }
    // "KvOrientix 2026/12/18 09:00(00) message"
    std::size_t head = line.find(u") ");
    // The stamp ends at the first ") ". A line without one brings no decision but can still be
    // shown below.
    if (head != std::u16string_view::npos) {
        std::u16string_view message = line.substr(head + 2);
        while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r')) {
            message.remove_suffix(1);
        }
        ObserverSaid(message);
    }
    if (showTrace) {
        std::u16string_view body = line;
        while (!body.empty() && (body.back() == u'\n' || body.back() == u'\r')) {
            body.remove_suffix(1);
        }
        Line("|", sim::ToUtf8(body));
    }
}

// Keeps each series so that neighbouring steps differ in value and no two share a time. ValueAt
// searches by time and relies on that order.
void Timeline::PushStep(std::vector<Step>& steps, int value) {
    if (!steps.empty() && steps.back().value == value) {
        return;
    }
    std::uint64_t now = machine_.clock.Now();
    if (!steps.empty() && steps.back().t == now) {
        steps.back().value = value; // several changes at one instant: the last one holds
        // The overwritten step may now repeat the one before it. With {0, 1} and {5, 2}, a push of
        // 1 at time 5 makes {5, 1}, which is dropped, leaving {0, 1}.
        if (steps.size() >= 2 && steps[steps.size() - 2].value == value) {
            steps.pop_back();
        }
        return;
    }
    steps.push_back({now, value});
}

// The order decides how changes found in one poll are listed. PollDisplay must also come before
// PollOffer, which reckons from the rotation_ it stores.
void Timeline::Poll() {
    PollMenus();
    PollRegistry();
    PollDialogs();
    PollDisplay();
    PollSensor();
    PollGain();
    PollTray();
    PollOffer();
    PollProcesses();
    PollProgram();
}

// processes_ counts the entries already told, so each start gives one line however often this is
// polled. Menus, dialogs, balloons, gains and display changes are followed with the same kind of
// counter.
void Timeline::PollProcesses() {
    auto started = machine_.kernel.Started();
    for (; processes_ < started.size(); ++processes_) {
        Line("program", "starts " + Printable(started[processes_]->commandLine));
    }
}

void Timeline::PollMenus() {
    const sim::Menus& menus = machine_.menus;
    for (; menusOpened_ < menus.tracked.size(); ++menusOpened_) {
        std::string items;
        for (const sim::MenuItem& item : menus.tracked[menusOpened_].items) {
            if (!items.empty()) {
                items += " | ";
            }
            if ((item.flags & win::MF_SEPARATOR) != 0) {
                items += "-";
                continue;
            }
            if ((item.flags & win::MF_CHECKED) != 0) {
                items += "[x] ";
            }
            items += Printable(item.text, true);
        }
        Line("menu", "opens: " + items);
    }
    // The last one may still be open (a trace line written inside its modal loop).
    std::size_t closed = menus.tracked.size() - (menus.open > 0 ? 1 : 0);
    // With three menus tracked and one of them open, this stops at two; the third is told by a
    // later poll, once its choice is known.
    for (; menusClosed_ < closed; ++menusClosed_) {
        const sim::TrackedMenu& menu = menus.tracked[menusClosed_];
        std::string chosen;
        // The menu records only the chosen id, so its text is looked up among the items. An id of
        // 0 means nothing was chosen, and separators are passed over since their id names no
        // choice.
        for (const sim::MenuItem& item : menu.items) {
            if (menu.chosen != 0 && item.id == menu.chosen &&
                (item.flags & win::MF_SEPARATOR) == 0) {
                chosen = Printable(item.text, true);
            }
        }
        Line("menu",
             menu.chosen == 0 ? std::string("closed, nothing chosen") : "chosen: " + chosen);
        series_.menus.push_back({machine_.clock.Now(), menu.chosen == 0 ? "nothing" : chosen});
    }
}

void Timeline::PollTray() {
    // The program's icon: the one on a window of this process.
    const sim::NotifyIcon* icon = nullptr;
    for (const sim::NotifyIcon& candidate : machine_.notificationArea.icons) {
        // Icons of other processes, and icons whose window no longer exists, are passed over.
        const sim::Window* w = machine_.windows.Get(candidate.hWnd);
        if (w != nullptr && w->processId == sim::kThisProcessId) {
            icon = &candidate;
            break;
        }
    }
    if (icon == nullptr) {
        if (icon_.shown) {
            Line("tray", "icon removed");
            // The balloon counter is not reset with the rest: the list of balloons shown goes on,
            // and a reset would tell the old ones again when the icon returns.
            icon_.shown = false;
            icon_.image.clear();
            icon_.tip.clear();
        }
    } else {
        std::string image = "no image";
        if (const sim::Image* i = machine_.resources.Get(icon->hIcon)) {
            image = i->id == 108   ? "blue image (108, low gain)"
                    : i->id == 129 ? "green image (129, high gain)"
                    : i->id == 130 ? "blue image with the pause mark (130, low gain)"
                    : i->id == 131 ? "green image with the pause mark (131, high gain)"
                                   : "image " + std::to_string(i->id);
        }
        std::string tip = Printable(icon->tip);
        // A newly shown icon gets one line with both image and tip; after that, only the part that
        // changed is told.
        if (!icon_.shown) {
            Line("tray", "icon shown: " + image + ", tip \"" + tip + "\"");
        } else {
            if (image != icon_.image) {
                Line("tray", "icon shows the " + image);
            }
            if (tip != icon_.tip) {
                Line("tray", "tip \"" + tip + "\"");
            }
        }
        icon_.shown = true;
        icon_.image = image;
        icon_.tip = tip;
    }
    // Pushed with or without an icon, so that a balloon's stretch ends when the icon goes.
    PushStep(series_.balloon, icon != nullptr && icon->balloon ? 1 : 0);
    const auto& balloons = machine_.notificationArea.balloonsShown;
    for (; icon_.balloons < balloons.size(); ++icon_.balloons) {
        const sim::Balloon& b = balloons[icon_.balloons];
        Line("balloon", "\"" + Printable(b.title) + "\": " + Printable(b.text));
    }
}

// A window of the program on the screen is its offer of a turn (the only one it ever shows). It
// stands at the edge that the turn makes the top: the right one for a turn by 90, the bottom for
// 180, the left one for 270.
void Timeline::PollOffer() {
    const sim::Window* shown = nullptr;
    for (const sim::Window* w : machine_.windows.Windows()) {
        if (w->visible && w->proc != nullptr) {
            shown = w;
        }
    }
    // -1 means no offer. It also stands while the rotation is unknown or there is no monitor, as
    // the edge could not be turned into a direction then.
    int offered = -1;
    std::string edge;
    if (shown != nullptr && rotation_ >= 0 && !machine_.display.monitors.empty()) {
        const sim::Monitor& panel = machine_.display.monitors[0];
        // The panel's size is taken as that of the unturned panel, so the sides are swapped at 90
        // and 270 to match the window's screen coordinates.
        bool turned = rotation_ == 90 || rotation_ == 270;
        long width = turned ? panel.height : panel.width;
        long height = turned ? panel.width : panel.height;
        long x = (shown->rect.left + shown->rect.right) / 2;
        long y = (shown->rect.top + shown->rect.bottom) / 2;
        int by = 0;
        // The window's centre decides: the outer quarters of the width are tried first, then the
        // lower half. On a 1920 by 1080 panel at 90 the screen is 1080 wide; a centre at x = 1000
        // lies beyond 810, so the edge is the right one and the offer is 90 + 90 = 180.
        if (x < width / 4) {
            by = 270, edge = "left";
        } else if (x > width - width / 4) {
            by = 90, edge = "right";
        } else if (y > height / 2) {
            by = 180, edge = "bottom";
        } else {
            edge = "top";
        }
        offered = (rotation_ + by) % 360;
    }
    // Offers are compared by the rotation they lead to, so a button that shifts along the same
    // edge gives no new line.
    if (offered != offer_) {
        if (offered == -1) {
            Line("offer", "button gone");
        } else {
            Line("offer", "button at the " + edge + " edge, " +
                              std::to_string(shown->rect.right - shown->rect.left) +
                              " px: a tap turns to " + RotationName(offered));
        }
        offer_ = offered;
    }
    PushStep(series_.offer, offered);
}

void Timeline::PollDialogs() {
    const auto& shown = machine_.dialogs.shown;
    for (; dialogs_ < shown.size(); ++dialogs_) {
        const sim::MessageBoxRecord& box = shown[dialogs_];
        Line("dialog", "\"" + Printable(box.caption) + "\": " + Printable(box.text) + " [" +
                           ButtonsOf(box.type) + "] -> " + AnswerName(box.answer));
    }
}

void Timeline::PollRegistry() {
    for (const char16_t* name : kUserValues) {
        auto value = machine_.registry.GetValue(win::HKEY_CURRENT_USER, kProductKey, name);
        // A missing value becomes an empty text, the same as a name not met before. A value absent
        // from the start therefore gives no line, while one present at the first poll is told.
        std::string text = value ? RegistryText(*value) : std::string();
        auto& known = registry_[name];
        if (text != known) {
            Line("registry", sim::ToUtf8(name) + (value ? " = " + text : " removed"));
            known = text;
        }
        // The registry stands in for the pause lane only where no probe can ask the program
        // itself. Anything but 1, a missing value included, counts as not paused.
        if (std::u16string_view(name) == u"Pause" && !probe.paused) {
            PushStep(series_.paused, text == "1" ? 1 : 0);
        }
    }
}

void Timeline::PollDisplay() {
    const sim::Display& display = machine_.display;
    std::string topology = TopologyText(display);
    if (topology != topology_) {
        // The first poll only takes note of the monitors, since nothing has changed yet.
        if (!topology_.empty()) {
            Line("display", "now " + topology);
        }
        topology_ = topology;
    }
    const auto& log = display.ApplyLog();
    for (; applies_ < log.size(); ++applies_) {
        // Only refusals are told here; a change that was accepted shows by its effect on the
        // monitors or the rotation.
        if (log[applies_].result != win::ERROR_SUCCESS) {
            Line("display", "refused the new configuration (error " +
                                std::to_string(log[applies_].result) + ")");
        }
    }
    // The first monitor is taken for the panel, and its rotation is the one the drawing follows;
    // -1 stands for no monitor.
    int rotation = display.monitors.empty()
                       ? -1
                       : CDisplayMgr::DirectionOfRotation(display.monitors[0].rotation);
    if (rotation != rotation_) {
        // -2 marks a rotation never polled, so the starting one gives no line. It still enters the
        // series below, where gravity is compared with it.
        if (rotation_ != -2) {
            Line("display", "turned to " + RotationName(rotation));
        }
        rotation_ = rotation;
    }
    PushStep(series_.display, rotation);
    PushStep(series_.monitors, TopologyOf(display));
}

void Timeline::PollGain() {
    const auto& gains = machine_.embeddedController.gainsSet;
    // Each setting since the last poll is gone through, so a switch there and back gives two
    // lines, though both carry the time of this poll. Repeats of the same gain are silent.
    for (; gains_ < gains.size(); ++gains_) {
        int gain = gains[gains_] != 0 ? 1 : 0;
        if (gain != gain_) {
            Line("gain", gain == 1 ? "antenna gain set high" : "antenna gain set low");
            gain_ = gain;
        }
    }
    PushStep(series_.gain, gain_);
}

// Joins a read to its tick whichever comes first: Decided looks back at lastRead_, and here a tick
// already decided at this instant is marked. readYet_ keeps the initial lastRead_ from passing for
// a read.
void Timeline::NoteRead() {
    std::uint64_t now = machine_.clock.Now();
    lastRead_ = now;
    readYet_ = true;
    if (!series_.ticks.empty() && series_.ticks.back().t == now) {
        series_.ticks.back().read = true; // read after the observer decided, in its tick
    }
}

// Takes one sample that arrived. The count lets PollSensor tell the failed reads from the good
// ones, so this must be called once for each sample.
void Timeline::SensorRead(std::uint32_t sample) {
    ++samplesSeen_;
    NoteRead();
    SensorPoint point{machine_.clock.Now(), Decode(sample), true};
    // Turning this off leaves out good samples only: failed reads are still stored by PollSensor,
    // and gravity is still worked out below.
    if (keepSensorSeries) {
        series_.sensor.push_back(point);
    }
    if (probe.gravity) {
        if (auto g = probe.gravity(point.reading)) {
            GravityOfRead(*g);
        }
    }
}

namespace {

// Half a turn: 90 becomes 270 and 0 becomes 180, while negative codes pass unchanged. Applied
// twice it gives the first direction back, which is how GravityText recovers the sensor's own
// reading.
int Mirrored(int direction) {
    return direction < 0 ? direction : (direction + 180) % 360;
}

// `direction` in the screen's frame; where the screen lies mirrored over the sensor, the line
// says so and what the sensor itself reads.
std::string GravityText(int direction, bool mirrored) {
    // Tested before the other negative values, which all read as no clear direction.
    if (direction == -2) {
        return "not read: the sensor read failed";
    }
    if (direction < 0) {
        return "no clear direction";
    }
    std::string text = "points to " + std::to_string(direction);
    if (mirrored) {
        text += " in the screen's frame (the sensor in the base reads " +
                std::to_string(Mirrored(direction)) + ")";
    }
    return text;
}

} // namespace

// The gravity lines follow the observer's reads, which decide the rotation. The antenna gain
// control reads the sensor on its own within the same tick; its read is shown only where it
// disagrees with the observer's, and says whose it is. Both in the screen's frame, as the
// drawing has them.
void Timeline::GravityOfRead(int sensorDirection) {
    int direction = screenMirrored ? Mirrored(sensorDirection) : sensorDirection;
    if (reader_ == Reader::Gain) {
        // Once the gain control agrees again, what was shown is forgotten, so a later disagreement
        // is told anew. While it lasts, the same one is told once.
        if (direction == gravity_) {
            gainShown_ = -3;
        } else if (direction != gainShown_) {
            Line("gravity",
                 "the antenna gain's own read: " + GravityText(direction, screenMirrored));
            gainShown_ = direction;
        }
    } else {
        // Reads made under no known heading are treated like the observer's, so a program that
        // writes no trace still gets its gravity lines.
        Gravity(direction);
        gainShown_ = -3;
    }
    // A failed read says nothing of the tablet's position, so the lane keeps its last value. Reads
    // of the gain control do enter the lane.
    if (direction != kReadFailed) {
        PushStep(series_.gravity, direction);
    }
}

void Timeline::Gravity(int direction) {
    if (direction != gravity_) {
        Line("gravity", GravityText(direction, screenMirrored));
        gravity_ = direction;
    }
}

void Timeline::PollSensor() {
    // Reads that reached the driver without giving a sample failed.
    int reads = machine_.shockSensorDriver.sampleReads;
    // If the driver's count went from 10 to 14 and three samples came in, one read failed. It gets
    // the time of this poll, as the driver's count carries none.
    int failed = (reads - sampleReads_) - samplesSeen_;
    for (int i = 0; i < failed; ++i) {
        NoteRead();
        series_.sensor.push_back({machine_.clock.Now(), {}, false});
        if (probe.gravity) {
            GravityOfRead(kReadFailed);
        }
    }
    // Both counts start over together; otherwise samples of this stretch would be taken off the
    // reads of the next and hide failures.
    sampleReads_ = reads;
    samplesSeen_ = 0;
}

void Timeline::PollProgram() {
    if (probe.paused) {
        if (auto paused = probe.paused()) {
            PushStep(series_.paused, *paused ? 1 : 0);
        }
    }
    if (probe.autoPaused) {
        if (auto held = probe.autoPaused()) {
            int value = *held ? 1 : 0;
            // Before any step is stored, only a hold is news; a program that starts without one
            // gives no line. The test must come before PushStep, which overwrites the value it
            // compares with.
            if (series_.autoPaused.empty() ? value == 1
                                           : series_.autoPaused.back().value != value) {
                Line("auto-pause", value == 1 ? "holds the display (turned by hand)"
                                              : "released: the display follows the tablet again");
            }
            PushStep(series_.autoPaused, value);
        }
    }
}

// The order matters: the last poll may still add steps, and endMs bounds the last stretch that
// SayWhyNotTurned asks for.
void Timeline::Finish() {
    Poll();
    series_.endMs = machine_.clock.Now();
    SayWhyNotTurned();
}

// Each stretch in which the display did not follow gravity gets one line with the observer's
// reason, where the tick that began it decided: once per reason, again after the display
// followed or gravity agreed. A hold that ended in a turn only waited, and no direction or a
// failed read has its gravity line already.
void Timeline::SayWhyNotTurned() {
    // A second run would add the reasons again, and at wrong places, since tickLines_ counts lines
    // as they stood before the merge.
    if (reasonsSaid_) {
        return;
    }
    reasonsSaid_ = true;
    std::vector<Entry> merged;
    std::size_t next = 0;
    for (const WhyNot& why : WhyNotTurned(series_)) {
        if (why.waiting || why.decision == Decision::NoDirection ||
            why.decision == Decision::SensorFailed) {
            continue;
        }
        // Stretches come in the order of their ticks and the noted places never go backwards, so
        // one pass through the lines is enough.
        std::size_t at = tickLines_[why.tick];
        for (; next < at; ++next) {
            merged.push_back(std::move(lines_[next]));
        }
        char head[32];
        std::snprintf(head, sizeof(head), "    %-10s ", "not turned");
        // Built by hand rather than by Line, which would stamp the present time instead of the
        // start of the stretch.
        merged.push_back({ClockTime(why.from), head + why.Text()});
    }
    for (; next < lines_.size(); ++next) {
        merged.push_back(std::move(lines_[next]));
    }
    lines_ = std::move(merged);
}

// Gives the short reason for a decision that kept the display as it was. Turned and Agrees are no
// such reasons and give an empty text.
std::string ReasonText(Decision decision, const std::string& detail) {
    switch (decision) {
    case Decision::Holding:
        return "held too briefly";
    case Decision::NoDirection:
        return "no direction";
    case Decision::SensorFailed:
        return "sensor read failed";
    case Decision::Forbidden:
        return "forbidden direction";
    case Decision::AutoPause:
        return "auto-pause holds";
    case Decision::Paused:
        return "paused";
    case Decision::OtherSession:
        return "another user";
    case Decision::NotPanelAlone:
        return "not the panel alone";
    case Decision::DisplayFailed:
        return "display refused";
    case Decision::Offered:
        return "offered, not tapped";
    case Decision::Profile: {
        // A profile is read by the parts of its name. Without NOTE it is "docked", whatever else
        // it holds; with NOTE and CONVERTIBLE but no _DOCKED it is "notebook mode".
        bool docked = detail.find("_DOCKED") != std::string::npos;
        bool convertible = detail.find("CONVERTIBLE") != std::string::npos;
        return detail.find("NOTE") == std::string::npos ? "docked"
               : convertible ? (docked ? "docked, notebook mode" : "notebook mode")
               : docked      ? "a notebook, docked"
                             : "a notebook";
    }
    case Decision::Turned:
    case Decision::Agrees:
        break;
    }
    return {};
}

// WhyNotTurned also joins neighbouring ticks by this text, so a hold that only waited stays apart
// from one that was too brief.
std::string WhyNot::Text() const {
    return waiting ? std::string("holding") : ReasonText(decision, detail);
}

namespace {

// The value of a step series at t.
int ValueAt(const std::vector<Step>& steps, std::uint64_t t) {
    // Finds the first step later than t and takes the one before it, so a step at exactly t
    // already counts. With steps {0, 0} and {500, 90}, t = 499 gives 0 and t = 500 gives 90;
    // before the first step the answer is -1.
    auto after = std::upper_bound(steps.begin(), steps.end(), t,
                                  [](std::uint64_t at, const Step& s) { return at < s.t; });
    return after == steps.begin() ? -1 : std::prev(after)->value;
}

} // namespace

// The most frequent gap between ticks, so a long break does not stretch it: gaps of 500, 500 and
// 3000 give 500. On a tie the shorter gap wins, as the map is sorted and only a higher count
// replaces the best. With fewer than two ticks, or no gap above zero, it is 500.
std::uint64_t TickPeriod(const Series& series) {
    std::map<std::uint64_t, int> gaps;
    for (std::size_t i = 1; i < series.ticks.size(); ++i) {
        ++gaps[series.ticks[i].t - series.ticks[i - 1].t];
    }
    std::uint64_t best = 500;
    int most = 0;
    for (const auto& [gap, n] : gaps) {
        if (gap > 0 && n > most) {
            best = gap;
            most = n;
        }
    }
    return best;
}

// Turns the ticks that did not turn the display into stretches of time with one reason each. It
// needs the gravity and display steps as well as the ticks, and endMs for the last one.
std::vector<WhyNot> WhyNotTurned(const Series& series) {
    std::vector<WhyNot> stretches;
    const std::uint64_t period = TickPeriod(series);
    const std::uint64_t end = std::max<std::uint64_t>(series.endMs, 1000);
    const auto& ticks = series.ticks;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const Tick& tick = ticks[i];
        if (tick.decision == Decision::Turned || tick.decision == Decision::Agrees) {
            continue;
        }
        int gravity = ValueAt(series.gravity, tick.t);
        int display = ValueAt(series.display, tick.t);
        // These two have no usable direction to compare with the display, so they count without
        // the test below.
        bool always =
            tick.decision == Decision::NoDirection || tick.decision == Decision::SensorFailed;
        // Where nothing read the sensor at this tick (another user, say), the reason tells why
        // the program did not even look.
        if (!always && tick.read && (gravity < 0 || gravity == display)) {
            continue;
        }
        WhyNot why{tick.t, tick.t, tick.decision, tick.detail, false, i};
        if (tick.decision == Decision::Holding) {
            // The hold ends with a turn to this direction: it only waited.
            std::size_t j = i + 1;
            // Follows the hold as long as gravity stays the same. If the direction changes first,
            // the loop stops at another Holding tick, and this hold counts as too brief.
            while (j < ticks.size() && ticks[j].decision == Decision::Holding &&
                   ValueAt(series.gravity, ticks[j].t) == gravity) {
                ++j;
            }
            why.waiting = j < ticks.size() && ticks[j].decision == Decision::Turned;
        }
        std::uint64_t next = i + 1 < ticks.size() ? ticks[i + 1].t : end;
        // A tick vouches for one period at most. With a period of 500, a tick at 1000 followed by
        // one at 5000 covers 1000 to 1500, and the rest of the break gets no reason.
        why.to = std::min(next, tick.t + period);
        // Ticks at 1000 and 1500 with the same reason touch and become one stretch from 1000 to
        // 2000. It keeps the index of its first tick, by which SayWhyNotTurned places the line.
        if (!stretches.empty() && stretches.back().to == tick.t &&
            stretches.back().Text() == why.Text()) {
            stretches.back().to = why.to;
        } else if (why.to > tick.t) {
            // Reached only by a stretch with some length: a tick at or after the end, or one
            // followed by another at the same instant, starts none.
            stretches.push_back(std::move(why));
        }
    }
    return stretches;
}

} // namespace vt
