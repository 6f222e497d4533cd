/*
 * Turns a recorded trace and its label file into timed readings and score labels, and converts
 * between these and scenarios. ParseRecording reads the label statements first, since they name
 * the trace and the tick that counts as time 0, and then has TraceSamples pick the sample lines
 * out of the trace. RecordingScenario makes events of the samples for a play, while
 * LabelsOfScenario goes the other way and writes a scenario's labels as text that ParseRecording
 * accepts. Mistakes in the input are thrown as ScenarioError, with the file and line.
 */
#include "recording.h"

#include "attitude.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vt {

namespace {

constexpr std::string_view kSampleLine = "- Sample : Tick ";

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A monitor may save the trace as UTF-16: its lines are ASCII, so every other byte goes.
std::string Narrow(std::string_view text) {
    // The bytes FF FE at the start mark little-endian UTF-16; any other text is passed on
    // unchanged.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
        static_cast<unsigned char>(text[1]) == 0xFE) {
        std::string out;
        out.reserve(text.size() / 2);
        for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
            // The high byte comes second. A character outside the first 256 becomes a question
            // mark, so the rest of its line can still be read.
            out.push_back(text[i + 1] == 0 ? text[i] : '?');
        }
        return out;
    }
    return std::string(text);
}

// Takes a number off the front of the text and leaves what follows it for the next call. Fails on
// anything that is no number or does not fit the type; only leading spaces are gone then.
template <typename T>
bool Number(std::string_view& text, T& value) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Compares the beginning only, with no need for a space after it: in "X12", Word takes the X and
// Number then reads 12.
bool Word(std::string_view& text, std::string_view word) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    if (text.substr(0, word.size()) != word) {
        return false;
    }
    text.remove_prefix(word.size());
    return true;
}

// The words are views into the line, which must outlive them. A carriage return at the end counts
// as space and drops out.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

std::string Ms(std::uint64_t ms) {
    return std::to_string(ms) + "ms";
}

} // namespace

std::vector<TimedReading> TraceSamples(std::string_view trace,
                                       std::optional<std::uint32_t> startTick, int* backAtLine) {
    std::string text = Narrow(trace);
    std::vector<TimedReading> samples;
    // With a start tick the first sample already has a distance: start 1000 and ticks 1700 and
    // 2400 give the times 700 and 1400. Without one the first sample is at 0.
    std::optional<std::uint32_t> previous = startTick;
    std::uint64_t now = 0;
    std::istringstream in(text);
    int lineNo = 0;
    if (backAtLine != nullptr) {
        *backAtLine = 0;
    }
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Searched for anywhere in the line, as a monitor may put its own columns in front.
        std::size_t at = line.find(kSampleLine);
        if (at == std::string::npos) {
            continue;
        }
        std::string_view rest = std::string_view(line).substr(at + kSampleLine.size());
        std::uint32_t tick = 0;
        Reading r;
        if (!Number(rest, tick) || !Word(rest, "X") || !Number(rest, r.x) || !Word(rest, "Y") ||
            !Number(rest, r.y) || !Word(rest, "Z") || !Number(rest, r.z)) {
            continue; // cut short by the monitor: not a sample
        }
        // The tick counts on through its wrap: only the step from the last one matters. A
        // sample from before the start tick is no part of the recording.
        if (samples.empty() && startTick && static_cast<std::int32_t>(tick - *startTick) < 0) {
            continue;
        }
        // Reading stops at the first step back, and the samples before it are returned. The caller
        // learns of it through backAtLine, if it passed one.
        if (!samples.empty() && static_cast<std::int32_t>(tick - *previous) < 0) {
            if (backAtLine != nullptr) {
                *backAtLine = lineNo;
            }
            break;
        }
        // Summed in 64 bits, so the time keeps growing where the 32-bit tick wraps.
        now += previous ? static_cast<std::uint32_t>(tick - *previous) : 0;
        previous = tick;
        samples.push_back({now, r});
    }
    return samples;
}

Recording ParseRecording(std::string_view labelText, const std::filesystem::path& path) {
    Recording rec;
    rec.path = path;
    std::optional<std::filesystem::path> traceFile;
    std::optional<std::uint32_t> startTick;
    int lineNo = 0;
    // Does not return, so the code after a failed check can rely on what was checked.
    auto fail = [&](const std::string& what) {
        throw ScenarioError(path.string() + ":" + std::to_string(lineNo) + ": " + what);
    };
    auto time = [&](std::string_view w) {
        auto t = ParseTime(w);
        if (!t) {
            fail("'" + std::string(w) + "' is no time (such as 83.5s, 1:23.5 or 500ms)");
        }
        return *t;
    };
    std::istringstream in{std::string(labelText)};
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        std::string_view line = raw;
        // Without a '#', find gives npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        std::vector<std::string_view> w = Words(line);
        if (w.empty()) {
            continue;
        }
        std::string what = Lower(w[0]);
        if (what == "trace" && w.size() == 2) {
            // Taken relative to the folder of the label file. Being a single word, the name cannot
            // contain spaces.
            traceFile = path.parent_path() / std::string(w[1]);
        } else if (what == "start" && w.size() == 2) {
            std::uint32_t tick = 0;
            std::string_view v = w[1];
            // Something left over after the number, as in 12x, is refused too.
            if (!Number(v, tick) || !v.empty()) {
                fail("expected 'start TICK', the trace's tick at time 0");
            }
            startTick = tick;
        } else if (what == "want") {
            if (w.size() != 4 || Lower(w[2]) != "from" ||
                (w[1] != "0" && w[1] != "90" && w[1] != "180" && w[1] != "270")) {
                fail("expected 'want 0|90|180|270 from TIME'");
            }
            std::uint64_t t = time(w[3]);
            if (!rec.labels.wanted.empty() && t < rec.labels.wanted.back().t) {
                fail("the wishes must be in time order");
            }
            // std::stoi cannot fail here, as the word is one of the four checked above.
            rec.labels.wanted.push_back({t, std::stoi(std::string(w[1]))});
        } else if (what == "lying") {
            if (w.size() != 5 || Lower(w[1]) != "from" || Lower(w[3]) != "to") {
                fail("expected 'lying from TIME to TIME'");
            }
            std::uint64_t from = time(w[2]);
            std::uint64_t to = time(w[4]);
            if (to < from) {
                fail("the span ends before it starts");
            }
            // The span is lengthened by a fixed time after its end; LabelsOfScenario takes the
            // same amount off again when it writes the line.
            rec.labels.ambiguous.push_back({from, to + kAmbiguousAfterMs});
        } else if (what == "glance") {
            if ((w.size() != 5 && w.size() != 7) || Lower(w[1]) != "from" || Lower(w[3]) != "to" ||
                (w.size() == 7 && Lower(w[5]) != "held")) {
                fail("expected 'glance from TIME to TIME [held DURATION]'");
            }
            std::uint64_t from = time(w[2]);
            std::uint64_t to = time(w[4]);
            if (to < from) {
                fail("the span ends before it starts");
            }
            // Left out, the hold is the whole span: a glance from 10s to 14s is held 4000 ms, and
            // with held 2.5s it is 2500.
            std::uint64_t held = w.size() == 7 ? time(w[6]) : to - from;
            if (held > to - from) {
                fail("a glance cannot stay over longer than it lasts");
            }
            rec.labels.glances.push_back({from, to, held});
        } else {
            fail("unknown statement '" + std::string(w[0]) +
                 "' (expected trace, start, want, lying or glance)");
        }
    }
    lineNo = 0;
    if (!traceFile) {
        fail("no 'trace FILE' names the recorded trace");
    }
    if (rec.labels.wanted.empty()) {
        fail("no 'want' line says what was wanted: nothing to score");
    }
    // Read as bytes, since Narrow pairs them up and a text-mode conversion could shift the pairs.
    std::ifstream file(*traceFile, std::ios::binary);
    if (!file) {
        fail("cannot open the trace " + traceFile->string());
    }
    std::string trace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int back = 0;
    rec.samples = TraceSamples(trace, startTick, &back);
    if (back != 0) {
        throw ScenarioError(traceFile->string() + ":" + std::to_string(back) +
                            ": the tick goes back (another run of the program, or Windows "
                            "restarted): a recording is one run, save each in a trace of its own");
    }
    if (rec.samples.empty()) {
        fail(traceFile->string() + " has no sample lines (\"" + std::string(kSampleLine) +
             "...\": record at DebugLevel 2)");
    }
    return rec;
}

Recording LoadRecording(const std::filesystem::path& labelFile) {
    std::ifstream in(labelFile, std::ios::binary);
    if (!in) {
        throw ScenarioError(labelFile.string() + ": cannot open the recording's label file");
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseRecording(text, labelFile);
}

// Needs at least one sample, because the end is placed at the last one's time; ParseRecording
// refuses a recording without any.
Scenario RecordingScenario(const Recording& recording) {
    Scenario s;
    s.path = recording.path;
    s.machine.title = recording.path.stem().string();
    for (const TimedReading& r : recording.samples) {
        Event e;
        e.kind = Event::Kind::Sample;
        e.atMs = r.t;
        e.raw = SampleOf(r.reading);
        e.text = "sample " + std::to_string(r.reading.x) + " " + std::to_string(r.reading.y) + " " +
                 std::to_string(r.reading.z);
        s.events.push_back(std::move(e));
    }
    Event end;
    end.kind = Event::Kind::End;
    // Same time as the last sample but later in the list, so that sample is still played before
    // the end.
    end.atMs = recording.samples.back().t;
    s.events.push_back(end);
    return s;
}

std::string LabelsOfScenario(const Scenario& scenario, const std::string& traceFile) {
    // Built from the same settings as the player's own model, so the labels describe the motion
    // that a play of this scenario shows.
    MotionModel model(scenario.events, scenario.machine.motionSeed, scenario.machine.glanceRampMs,
                      scenario.machine.noiseScale, scenario.machine.turnMs,
                      scenario.machine.glanceSwayDeg, scenario.machine.style);
    const ScoreLabels& l = model.Labels();
    std::string text = "# the labels of " + scenario.path.filename().string() + "\n";
    text += "trace " + traceFile + "\nstart 0\n";
    for (const Step& s : l.wanted) {
        text += "want " + std::to_string(s.value) + " from " + Ms(s.t) + "\n";
    }
    for (const ScoreLabels::Span& s : l.ambiguous) {
        text += "lying from " + Ms(s.from) + " to " + Ms(s.to - kAmbiguousAfterMs) + "\n";
    }
    for (const ScoreLabels::Glance& g : l.glances) {
        text +=
            "glance from " + Ms(g.from) + " to " + Ms(g.to) + " held " + Ms(g.heldOverMs) + "\n";
    }
    return text;
}

} // namespace vt
