/*
 * Turns the text of a scenario file into a Scenario: settings of the simulated machine first, then
 * events in order of time. LoadScenario reads the file and hands its text to ParseScenario, which
 * gives it to a fresh Parser. The parser sends each line to the header branch or the timed branch
 * by its first character, and at the end makes sure that an "end" event closes the list. The small
 * readers at the top return an empty optional for bad input, and the parser turns that into a
 * ScenarioError naming file and line. So a scenario comes out whole or not at all. ParseTime,
 * FormatTime and ClockTime also stand on their own for times in text form.
 */
#include "scenario.h"

#include "attitude.h"
#include "platform/dialogs.h"
#include "platform/sim/registry.h"
#include "platform/sim/text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vt {

namespace {

// The result is a view into the caller's text, so that text has to outlive it. The cast to
// unsigned char matters for bytes above 127, as in UTF-8 text: a negative char passed to isspace
// is undefined behaviour.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// A comment starts with '#' at the start of the line or after a blank.
std::string_view StripComment(std::string_view s) {
    // A '#' inside a word stays: "title Case#3" is kept whole, while "title Case #3" is cut to
    // "title Case ". There is no quoting, so no value can hold a blank followed by '#'.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(s[i - 1])))) {
            return s.substr(0, i);
        }
    }
    return s;
}

// Splits at runs of blanks; the words are views into `s`. Blank text gives an empty list, so
// callers that take element 0 must first know that the line holds something.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        // Blanks at the end of the text leave i equal to start, which would otherwise add an empty
        // word.
        if (i > start) {
            words.push_back(s.substr(start, i - start));
        }
    }
    return words;
}

// The text after the first word, trimmed.
std::string_view Rest(std::string_view s) {
    // Inner blanks and letter case survive, unlike with Words and Lower: "title My  Tablet" gives
    // "My  Tablet". A single word gives an empty view.
    s = Trim(s);
    std::size_t i = 0;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
    return Trim(s.substr(i));
}

// %g drops needless zeros, so messages show 45 and 22.5 rather than 45.000000.
std::string Angle(double degrees) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", degrees);
    return text;
}

// Works on a copy, which lets messages still quote the word as the user wrote it.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The whole text must be the number. from_chars stops at the first character it can't use, so
// comparing `end` refuses "12x", and `ec` reports values that don't fit T. A leading '+' is
// refused, and a '-' is accepted only for signed T.
template <typename T>
std::optional<T> Integer(std::string_view s, int base = 10) {
    // from_chars knows no "0x" prefix, so it is taken off here. It remains optional: in base 16
    // "0407" and "0x0407" read the same, and a caller that insists on the prefix has to check for
    // it.
    if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
    }
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> Number(std::string_view s) {
    // from_chars for double is not everywhere yet; strtod on a copy is enough here.
    std::string copy(s);
    if (copy.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // strtod also takes "inf" and "nan" and returns infinity for a value too large; the isfinite
    // test refuses these. The comparison of `end` refuses trailing characters such as "12deg".
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Whole and up to three decimal places, as milliseconds times `unit`.
std::optional<std::uint64_t> Decimal(std::string_view s, std::uint64_t unit) {
    // With unit 1000, "1.5" gives 1 * 1000 for the whole part and 5 * 100 * 1000 / 1000 = 500 for
    // the fraction, together 1500. ".5" is accepted as 500, but "2." is refused because a dot
    // needs digits after it. Integer arithmetic keeps the result exact.
    std::size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    if (!whole.empty()) {
        auto w = Integer<std::uint64_t>(whole);
        // The cap keeps the multiplication far from the 64-bit limit: 100000000 * 1000 is only
        // 10^11.
        if (!w || *w > 100000000) {
            return std::nullopt;
        }
        value = *w * unit;
    }
    if (dot != std::string_view::npos) {
        if (fraction.empty() || fraction.size() > 3) {
            return std::nullopt;
        }
        auto f = Integer<std::uint64_t>(fraction);
        if (!f) {
            return std::nullopt;
        }
        std::uint64_t scale = 1;
        // Pads the fraction to thousandths: one digit is multiplied by 100, two digits by 10,
        // three by 1.
        for (std::size_t i = fraction.size(); i < 3; ++i) {
            scale *= 10;
        }
        std::uint64_t part = *f * scale * unit;
        if (part % 1000 != 0) {
            return std::nullopt; // finer than a millisecond
        }
        value += part / 1000;
    }
    return value;
}

// Used twice: printed in error messages and searched by IsListed to recognise an event written
// without its time. Entries must be separated by exactly a comma and one blank, also where two
// string pieces meet. ParseEvent does not read this list, so a new event has to be added in both
// places.
const char* const kEvents =
    "hold, flat, sample, sensor, dock, undock, tablet-mode, monitor, "
    "rotate-by-hand, menu, start, answer, sleep, resume, console, display-power, "
    "end-session, taskbar-restart, balloon-click, tap, end, hands, turn, "
    "glance, walk, ride, put-down, pick-up, carry, lie-on-side";
// The same double use for the machine settings: HeaderLine prints the list, and Run searches it to
// explain a setting that comes too late. HeaderLine's own chain of comparisons decides what is
// accepted.
const char* const kHeaders = "title, product, registry, setting, unset, display, access-library, "
                             "sensor-driver, debug-level, language, windows, command-line, "
                             "motion-seed, motion-style";

// Whether a word is one of a list written "a, b, c".
bool IsListed(std::string_view list, std::string_view word) {
    // Compares whole entries, so "tablet" does not match "tablet-mode". When no separator is left,
    // cut is npos: substr then yields the last entry, and the list becomes empty to end the loop.
    while (!list.empty()) {
        std::size_t cut = list.find(", ");
        if (list.substr(0, cut) == word) {
            return true;
        }
        list = cut == std::string_view::npos ? std::string_view() : list.substr(cut + 2);
    }
    return false;
}

// Holds the state of one pass over one text. Run moves the scenario out and nothing resets the
// other fields, so each text needs its own Parser. The handlers write straight into scenario_ and
// report errors by throwing, which discards whatever was built up to then.
class Parser {
public:
    explicit Parser(const std::filesystem::path& path) : path_(path) { scenario_.path = path; }

    Scenario Run(std::string_view text) {
        // The lines are collected before any is read because a registry block spans several:
        // InlineRegistry needs to look ahead and tell the loop where to go on. They are views into
        // `text`.
        std::vector<std::string_view> lines;
        while (!text.empty()) {
            std::size_t cut = text.find('\n');
            lines.push_back(text.substr(0, cut));
            text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Set before anything on the line is read, since Fail takes the line number from here.
            // Blank and comment lines count too.
            line_ = static_cast<int>(i) + 1;
            std::string_view raw = lines[i];
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
            }
            std::string_view s = Trim(StripComment(raw));
            if (s.empty()) {
                continue;
            }
            // The first character alone decides. A time therefore has to begin with a digit here:
            // "0.5s" or "+.5s" reaches TimedLine, while ".5s" is taken for a setting.
            if (std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '+') {
                TimedLine(s);
            } else {
                // The first event closes the machine section for good. The three messages tell
                // apart a forgotten time, a setting that comes too late and an unknown word.
                if (!scenario_.events.empty()) {
                    std::string word = Lower(Words(s)[0]);
                    if (IsListed(kEvents, word)) {
                        Fail("'" + std::string(Words(s)[0]) +
                             "' has no time: after the first timed event every line starts "
                             "with its time (such as 2s, or +1s after the previous event)");
                    }
                    if (IsListed(kHeaders, word)) {
                        Fail("'" + std::string(Words(s)[0]) +
                             "' describes the machine: it belongs before the first timed event");
                    }
                    Fail("expected a time and an event, not '" + std::string(Words(s)[0]) +
                         "' (after the first timed event every line starts with its time)");
                }
                // "registry" alone opens an inline block; with a name after it, it means a file
                // and goes to HeaderLine.
                if (Lower(Words(s)[0]) == "registry" && Words(s).size() == 1) {
                    // The returned index is that of the block's "end" line, and the loop's own ++i
                    // then steps past it. The block gets the raw lines, so '#' does not start a
                    // comment inside it.
                    i = InlineRegistry(lines, i);
                    continue;
                }
                HeaderLine(s);
            }
        }
        Finish();
        // The move is written out because a returned member, unlike a local variable, would be
        // copied.
        return std::move(scenario_);
    }

private:
    // [[noreturn]] lets functions such as TopologyWord finish with a call to Fail instead of a
    // return value.
    [[noreturn]] void Fail(const std::string& what) const {
        throw ScenarioError(path_.string() + ":" + std::to_string(line_) + ": " + what);
    }

    // Relative names count from the folder of the scenario file, not from the current directory,
    // so a scenario finds its files wherever the program is started.
    std::filesystem::path Resolve(std::string_view name) const {
        std::filesystem::path file(std::string{name});
        if (file.is_relative()) {
            file = path_.parent_path() / file;
        }
        return file;
    }

    // Loads the data into a registry that is thrown away, only to find errors now. A bad .reg file
    // is then reported while the scenario is parsed, at the line that names it, rather than when
    // it is played.
    void CheckRegistry(const RegistrySource& source) const {
        sim::Registry scratch;
        try {
            if (source.file.empty()) {
                scratch.LoadRegText(source.text, source.sourceName);
            } else {
                scratch.LoadRegFile(source.file);
            }
        } catch (const sim::RegFileError& e) {
            Fail(std::string("registry data: ") + e.what());
        }
    }

    // Indented .reg lines up to a line "end"; the header line may be left out.
    std::size_t InlineRegistry(const std::vector<std::string_view>& lines, std::size_t open) {
        // line_ does not advance while the block is read, so an error found in it, including a
        // missing "end", is reported at the opening line.
        int openLine = line_;
        std::size_t i = open + 1;
        std::u16string body;
        bool headerSeen = false;
        for (; i < lines.size(); ++i) {
            std::string_view s = Trim(lines[i]);
            if (Lower(s) == "end") {
                break;
            }
            if (!headerSeen && !s.empty() && s.front() != ';') {
                headerSeen = true;
                if (s != "Windows Registry Editor Version 5.00" && s != "REGEDIT4") {
                    body += u"Windows Registry Editor Version 5.00";
                }
            }
            body += u"\n" + sim::FromUtf8(s);
        }
        if (i == lines.size()) {
            Fail("the registry data opened here has no line 'end'");
        }
        // Blank lines in front keep the line numbers of the scenario file in messages; the
        // header stands on the line of the opening "registry".
        RegistrySource source;
        source.text = std::u16string(static_cast<std::size_t>(openLine - 1), u'\n') + body;
        source.sourceName = path_.string();
        source.line = openLine;
        CheckRegistry(source);
        scenario_.machine.registry.push_back(std::move(source));
        return i;
    }

    // Returns only when `ok` holds, so callers may dereference an optional right after checking it
    // here. The message is built before the call even when all is well, so its expression has to
    // be valid in both cases.
    void Expect(bool ok, const std::string& what) const {
        if (!ok) {
            Fail(what);
        }
    }

    int Degrees(std::string_view word) const {
        auto d = Integer<int>(word);
        Expect(d && (*d == 0 || *d == 90 || *d == 180 || *d == 270),
               "expected a rotation of 0, 90, 180 or 270 degrees, not '" + std::string(word) + "'");
        return *d;
    }

    // The header line and the monitor event share these words. Only the event may say "unplugged",
    // which means the same as "panel": the panel is left as the one display.
    Topology TopologyWord(std::string_view word, bool header) const {
        std::string w = Lower(word);
        if (w == "panel" || (!header && w == "unplugged")) {
            return Topology::Panel;
        }
        if (w == "extended") {
            return Topology::Extended;
        }
        if (w == "clone") {
            return Topology::Clone;
        }
        if (w == "external" || w == "only") {
            return Topology::ExternalOnly;
        }
        Fail(header ? "expected 'display panel', 'extended', 'clone' or 'external'"
                    : "expected 'monitor extended', 'clone', 'only' or 'unplugged'");
    }

    // motion-style [tremor X] [glance-ramp TIME] [noise X] [gain-error X] [offset X]
    void MotionStyleLine(const std::vector<std::string_view>& words, MachineSpec& m) {
        const char* usage = "expected 'motion-style' and any of 'tremor X', 'glance-ramp TIME', "
                            "'noise X', 'gain-error X', 'offset X' (such as 'tremor 1.2 "
                            "glance-ramp 0.5s')";
        // The keyword plus pairs of name and value always makes an odd count: "motion-style tremor
        // 1.2 glance-ramp 0.5s" has five words. The pairs may come in any order, and a repeated
        // name overwrites the earlier value.
        Expect(words.size() >= 3 && words.size() % 2 == 1, usage);
        for (std::size_t i = 1; i + 1 < words.size(); i += 2) {
            std::string name = Lower(words[i]);
            if (name == "glance-ramp") {
                auto t = ParseTime(words[i + 1]);
                Expect(t && *t > 0 && *t <= 5000, "expected 'glance-ramp' and 1ms to 5s");
                m.glanceRampMs = *t;
                continue;
            }
            // Every accepted range starts at 0, so -1 serves as the mark for "no usable number".
            // Text that stod throws on, or that has characters left over such as "1.2x", keeps or
            // gets this value and ends in the Fail below, as does an unknown name.
            double v = -1;
            try {
                std::size_t used = 0;
                v = std::stod(std::string(words[i + 1]), &used);
                if (used != words[i + 1].size()) {
                    v = -1;
                }
            } catch (const std::exception&) {
            }
            if (name == "tremor" && v >= 0 && v <= 5) {
                m.style.tremor = v;
            } else if (name == "noise" && v >= 0 && v <= 20) {
                m.noiseScale = v;
            } else if (name == "gain-error" && v >= 0 && v <= 0.2) {
                m.style.gainError = v;
            } else if (name == "offset" && v >= 0 && v <= 10) {
                m.style.offsetCounts = v;
            } else {
                Fail(std::string(usage) + "; tremor 0 to 5, noise 0 to 20, gain-error 0 to "
                                          "0.2, offset 0 to 10 counts");
            }
        }
    }

    // Repeating a setting that holds one value replaces the earlier one, while "registry",
    // "setting" and "unset" lines add up in the order of the file.
    void HeaderLine(std::string_view s) {
        auto words = Words(s);
        std::string key = Lower(words[0]);
        MachineSpec& m = scenario_.machine;
        // Checks that exactly one value follows the keyword and returns it in lower case. Some
        // branches call it for the check alone and then read words[1] themselves.
        auto one = [&](const char* what) {
            Expect(words.size() == 2, "expected '" + key + " " + what + "'");
            return Lower(words[1]);
        };
        if (key == "title") {
            m.title = std::string(Rest(s));
        } else if (key == "product") {
            std::string p = one("slate|convertible|note|none");
            if (p == "slate") {
                m.product = Product::Slate;
            } else if (p == "convertible") {
                m.product = Product::Convertible;
            } else if (p == "note") {
                m.product = Product::Note;
            } else if (p == "none") {
                m.product = Product::None;
            } else {
                Fail("expected 'product slate', 'convertible', 'note' or 'none'");
            }
        } else if (key == "registry") {
            // Takes all the text after the keyword rather than one word, so file names may contain
            // blanks.
            std::string_view name = Rest(s);
            RegistrySource source;
            source.file = Resolve(name);
            source.sourceName = source.file.string();
            source.line = line_;
            Expect(std::filesystem::is_regular_file(source.file),
                   "registry file '" + std::string(name) + "' not found (looked for " +
                       source.file.string() + ")");
            CheckRegistry(source);
            m.registry.push_back(std::move(source));
        } else if (key == "setting" || key == "unset") {
            Setting(key == "setting", Rest(s));
        } else if (key == "display") {
            Expect(words.size() == 2 || words.size() == 3,
                   "expected 'display panel|extended|clone|external [rotation]'");
            m.topology = TopologyWord(words[1], true);
            // Without a rotation the panel goes to 0, even if an earlier "display" line had set
            // another one.
            m.panelRotation = words.size() == 3 ? Degrees(words[2]) : 0;
        } else if (key == "access-library") {
            std::string a = one("gain|no-gain|missing");
            if (a == "gain") {
                m.library = AccessLibrary::Gain;
            } else if (a == "no-gain") {
                m.library = AccessLibrary::NoGain;
            } else if (a == "missing") {
                m.library = AccessLibrary::Missing;
            } else {
                Fail("expected 'access-library gain', 'no-gain' or 'missing'");
            }
        } else if (key == "sensor-driver") {
            std::string d = one("installed|missing");
            Expect(d == "installed" || d == "missing",
                   "expected 'sensor-driver installed' or 'missing'");
            m.sensorDriver = d == "installed";
        } else if (key == "debug-level") {
            one("N");
            auto level = Integer<std::uint32_t>(words[1]);
            Expect(level.has_value(), "expected 'debug-level' and a number, such as 1");
            m.debugLevel = *level;
        } else if (key == "language") {
            one("0xNNNN");
            // The 16-bit type sets the upper limit: 0x0407 gives 1031, and 0x10407 is refused for
            // not fitting.
            auto id = Integer<std::uint16_t>(words[1], 16);
            Expect(id.has_value() && words[1].size() > 2,
                   "expected 'language' and a language identifier such as 0x0407");
            m.language = *id;
        } else if (key == "windows") {
            one("MAJOR.MINOR");
            std::string_view v = words[1];
            std::size_t dot = v.find('.');
            auto major = Integer<std::uint32_t>(v.substr(0, dot));
            // Both parts are required: "6.1" gives 6 and 1, "6" has no minor part, and "6.1.2"
            // fails because "1.2" is no integer.
            auto minor = dot == std::string_view::npos ? std::nullopt
                                                       : Integer<std::uint32_t>(v.substr(dot + 1));
            Expect(major && minor, "expected 'windows' and a version such as 6.1");
            m.windowsVersion = {*major, *minor};
        } else if (key == "motion-seed") {
            one("N");
            auto seed = Integer<std::uint64_t>(words[1]);
            Expect(seed.has_value(), "expected 'motion-seed' and a number, such as 7");
            m.motionSeed = *seed;
        } else if (key == "motion-style") {
            MotionStyleLine(words, m);
        } else if (key == "command-line") {
            // Quotes and inner blanks are passed on unchanged, but a '#' after a blank has already
            // been cut off as a comment by Run.
            m.commandLine = sim::FromUtf8(Rest(s));
        } else {
            Fail("unknown machine setting '" + std::string(words[0]) +
                 "' (expected one of: " + kHeaders + "; or a time and an event)");
        }
    }

    // setting [Section] Key=Value    unset [Section] Key
    void Setting(bool set, std::string_view s) {
        const char* usage =
            set ? "expected 'setting [Section] Key=Value'" : "expected 'unset [Section] Key'";
        Expect(!s.empty() && s.front() == '[', usage);
        std::size_t close = s.find(']');
        // At least one character has to stand between the brackets, so "[]" is refused.
        Expect(close != std::string_view::npos && close > 1, usage);
        SettingOverride o;
        o.section = sim::FromUtf8(Trim(s.substr(1, close - 1)));
        std::string_view rest = Trim(s.substr(close + 1));
        o.line = line_;
        if (set) {
            // The first '=' divides key and value, so a value may contain more of them: "Path=x=y"
            // sets Path to "x=y". An empty value is allowed, an empty key is not.
            std::size_t eq = rest.find('=');
            Expect(eq != std::string_view::npos && !Trim(rest.substr(0, eq)).empty(), usage);
            o.key = sim::FromUtf8(Trim(rest.substr(0, eq)));
            o.value = sim::FromUtf8(Trim(rest.substr(eq + 1)));
        } else {
            // Refusing '=' catches an "unset" line written like a "setting" line, whose value
            // would otherwise become part of the key.
            Expect(!rest.empty() && rest.find('=') == std::string_view::npos, usage);
            o.key = sim::FromUtf8(rest);
        }
        scenario_.machine.settings.push_back(std::move(o));
    }

    void TimedLine(std::string_view s) {
        Expect(!ended_, "nothing can follow 'end'");
        auto words = Words(s);
        std::string_view timeWord = words[0];
        bool relative = timeWord.front() == '+';
        auto t = ParseTime(relative ? timeWord.substr(1) : timeWord);
        Expect(t.has_value(), "bad time '" + std::string(timeWord) +
                                  "' (expected a time such as 2s, 1.5s, 500ms, 1m30s, 1:30 "
                                  "or +2s after the previous event)");
        // With the last event at 2000 ms, "+1.5s" gives 3500. On the first timed line '+' counts
        // from 0, because last_ starts there.
        std::uint64_t at = relative ? last_ + *t : *t;
        // Equal times are allowed, and such events keep the order of the file. Only an absolute
        // time can go backwards.
        if (at < last_) {
            Fail("time goes backwards: " + std::string(timeWord) + " comes after " +
                 FormatTime(last_) + "s");
        }
        Expect(words.size() >= 2,
               "expected an event after the time (one of: " + std::string(kEvents) + ")");
        vt::Event e;
        e.atMs = at;
        e.line = line_;
        e.text = std::string(Rest(s));
        // For "2s hold pitch 45", e.text is "hold pitch 45" and the last argument is "pitch 45".
        // That argument is a view into e.text, so ParseEvent must not change e.text while using
        // it.
        ParseEvent(e, words, Rest(e.text));
        last_ = at;
        if (e.kind == vt::Event::Kind::Motion) {
            // The maximum is needed because an earlier motion can outlast a later one: 10 s from 2
            // s on ends at 12 s, and 1 s from 5 s on must not pull that back to 6 s.
            motionEnd_ = std::max(motionEnd_, at + e.motion.durationMs);
        }
        scenario_.events.push_back(std::move(e));
    }

    void ParseEvent(vt::Event& e, const std::vector<std::string_view>& all, std::string_view rest) {
        // Drops the time, so w[0] is the event's word and the arguments start at w[1]. TimedLine
        // has made sure that w[0] exists.
        std::vector<std::string_view> w(all.begin() + 1, all.end());
        std::string name = Lower(w[0]);
        // Demands exactly n arguments after the event's word. Events with optional arguments check
        // w.size() themselves.
        auto args = [&](std::size_t n, const std::string& usage) {
            Expect(w.size() == n + 1, "expected '" + usage + "'");
        };
        using K = vt::Event::Kind;
        if (name == "hold") {
            e.kind = K::Hold;
            bool pitchSeen = false;
            bool rollSeen = false;
            // Three words are one axis with its angle, five are both. The loop below takes the
            // pairs in either order, and the two flags refuse the same axis given twice.
            Expect(w.size() == 3 || w.size() == 5,
                   "expected 'hold pitch DEGREES roll DEGREES' (either may be left out)");
            for (std::size_t i = 1; i + 1 < w.size(); i += 2) {
                std::string axis = Lower(w[i]);
                auto value = Number(w[i + 1]);
                Expect(value.has_value() && *value >= -90 && *value <= 90,
                       "expected an angle from -90 to 90 degrees after '" + axis + "', not '" +
                           std::string(w[i + 1]) + "'");
                if (axis == "pitch" && !pitchSeen) {
                    e.pitch = *value;
                    pitchSeen = true;
                } else if (axis == "roll" && !rollSeen) {
                    e.roll = *value;
                    rollSeen = true;
                } else {
                    Fail("expected 'hold pitch DEGREES roll DEGREES', not '" + std::string(w[i]) +
                         "'");
                }
            }
            // Two angles can each be in range and still not fit together: pitch 60 and roll 60
            // give 0.75 + 0.75 = 1.5, above the limit of 1. This can only be tested once both are
            // known.
            Expect(AttitudePossible(e.pitch, e.roll),
                   "pitch " + Angle(e.pitch) + " and roll " + Angle(e.roll) +
                       " together are no possible attitude: both axes cannot point that far "
                       "down at once (sin² pitch + sin² roll must not exceed 1)");
        } else if (name == "flat") {
            args(0, "flat");
            e.kind = K::Flat;
        } else if (name == "sample") {
            e.kind = K::Sample;
            if (w.size() == 2) {
                auto raw = Integer<std::uint32_t>(w[1], 16);
                // The "0x" is demanded here because Integer treats it as optional: without this
                // test "sample 12" would silently be read as hexadecimal 12.
                Expect(raw.has_value() && w[1].size() > 2 && Lower(w[1].substr(0, 2)) == "0x",
                       "expected 'sample X Y Z' or 'sample 0xHHHHHHHH'");
                e.raw = *raw;
            } else {
                args(3, "sample X Y Z");
                auto x = Integer<int>(w[1]);
                auto y = Integer<int>(w[2]);
                auto z = Integer<int>(w[3]);
                Expect(x && y && *x >= -128 && *x <= 127 && *y >= -128 && *y <= 127,
                       "expected X and Y from -128 to 127");
                Expect(z && *z >= -34 && *z <= 221, "expected Z from -34 to 221");
                e.raw = SampleOf(*x, *y, *z);
            }
        } else if (name == "sensor") {
            // A bare "sensor" becomes an empty word and reaches the Fail below instead of reading
            // past the end of w.
            std::string what = w.size() >= 2 ? Lower(w[1]) : "";
            if (what == "fails") {
                e.kind = K::SensorFails;
                // Without a number e.count keeps the value a new Event starts with; a written
                // number has to be at least 1.
                if (w.size() == 3) {
                    auto n = Integer<int>(w[2]);
                    Expect(n && *n > 0, "expected 'sensor fails' and a number of reads, such as 3");
                    e.count = *n;
                } else {
                    args(1, "sensor fails [READS]");
                }
            } else if (what == "works") {
                args(1, "sensor works");
                e.kind = K::SensorWorks;
            } else {
                Fail("expected 'sensor fails [READS]' or 'sensor works'");
            }
        } else if (name == "dock") {
            args(0, "dock");
            e.kind = K::Dock;
        } else if (name == "undock") {
            args(0, "undock");
            e.kind = K::Undock;
        } else if (name == "tablet-mode") {
            args(1, "tablet-mode on|off");
            std::string v = Lower(w[1]);
            Expect(v == "on" || v == "off", "expected 'tablet-mode on' or 'tablet-mode off'");
            e.kind = K::TabletMode;
            e.on = v == "on";
        } else if (name == "monitor") {
            args(1, "monitor extended|clone|only|unplugged");
            e.kind = K::Monitor;
            e.topology = TopologyWord(w[1], false);
        } else if (name == "rotate-by-hand") {
            args(1, "rotate-by-hand 0|90|180|270");
            e.kind = K::RotateByHand;
            e.degrees = Degrees(w[1]);
        } else if (name == "menu") {
            e.kind = K::Menu;
            // "menu" alone means opening the menu and choosing nothing.
            std::string item = w.size() == 1 ? "dismiss" : Lower(w[1]);
            Expect(w.size() <= 2, "expected 'menu ITEM'");
            // Both words select the same item. Nothing here checks whether the program is paused
            // at that moment, so "menu resume" and "menu pause" give the same event.
            if (item == "pause" || item == "resume") {
                e.item = MenuItem::Pause;
            } else if (item == "auto-pause") {
                e.item = MenuItem::AutoPause;
            } else if (item == "balloon") {
                e.item = MenuItem::Balloon;
            } else if (item == "calibrate") {
                e.item = MenuItem::Calibrate;
            } else if (item == "help") {
                e.item = MenuItem::Help;
            } else if (item == "exit") {
                e.item = MenuItem::Exit;
            } else if (item == "dismiss") {
                e.item = MenuItem::Dismiss;
            } else {
                Fail("unknown menu item '" + std::string(w[1]) +
                     "' (expected pause, resume, auto-pause, balloon, calibrate, help, exit or "
                     "dismiss)");
            }
        } else if (name == "start") {
            e.kind = K::Start;
            // The text after "start" is kept as written, and it may be empty.
            e.commandLine = sim::FromUtf8(rest);
        } else if (name == "answer") {
            e.kind = K::Answer;
            Expect(w.size() >= 2, "expected 'answer ok|cancel|yes|no ...'");
            // The answers are stored in the order written, as the Windows button identifiers:
            // "answer ok no" gives IDOK, then IDNO.
            for (std::size_t i = 1; i < w.size(); ++i) {
                std::string a = Lower(w[i]);
                if (a == "ok") {
                    e.answers.push_back(win::IDOK);
                } else if (a == "cancel") {
                    e.answers.push_back(win::IDCANCEL);
                } else if (a == "yes") {
                    e.answers.push_back(win::IDYES);
                } else if (a == "no") {
                    e.answers.push_back(win::IDNO);
                } else {
                    Fail("expected the answers ok, cancel, yes or no, not '" + std::string(w[i]) +
                         "'");
                }
            }
        } else if (name == "sleep") {
            args(0, "sleep");
            // Sleep and resume have to alternate, which is checked here in the order of the file.
            // A scenario may end asleep, since Finish does not ask for a resume.
            Expect(!asleep_,
                   "the machine is asleep already (since line " + std::to_string(sleepLine_) + ")");
            e.kind = K::Sleep;
            asleep_ = true;
            sleepLine_ = line_;
        } else if (name == "resume") {
            args(0, "resume");
            Expect(asleep_, "'resume' needs a 'sleep' before it");
            e.kind = K::Resume;
            asleep_ = false;
        } else if (name == "console") {
            args(1, "console disconnect|connect");
            std::string v = Lower(w[1]);
            Expect(v == "connect" || v == "disconnect",
                   "expected 'console connect' or 'console disconnect'");
            e.kind = K::Console;
            e.on = v == "connect";
        } else if (name == "display-power") {
            args(1, "display-power off|on");
            std::string v = Lower(w[1]);
            Expect(v == "off" || v == "on", "expected 'display-power off' or 'display-power on'");
            e.kind = K::DisplayPower;
            e.on = v == "on";
        } else if (name == "end-session") {
            e.kind = K::EndSession;
            Expect(w.size() == 1 || (w.size() == 2 && Lower(w[1]) == "cancelled"),
                   "expected 'end-session' or 'end-session cancelled'");
            // True means the session really ends; the extra word "cancelled" makes it false.
            e.on = w.size() == 1;
        } else if (name == "taskbar-restart") {
            args(0, "taskbar-restart");
            e.kind = K::TaskbarRestart;
        } else if (name == "balloon-click") {
            args(0, "balloon-click");
            e.kind = K::BalloonClick;
        } else if (name == "tap") {
            args(0, "tap");
            e.kind = K::Tap;
        } else if (IsMotionWord(name)) {
            e.kind = K::Motion;
            // The result is an error text, so a value here means failure. The words are passed
            // with the event's word still in front, and the parsed motion is written into
            // e.motion.
            if (auto error = ParseMotion(w, e.motion)) {
                Fail(*error);
            }
        } else if (name == "end") {
            args(0, "end");
            e.kind = K::End;
            // From here on TimedLine refuses any further event.
            ended_ = true;
        } else {
            Fail("unknown event '" + std::string(w[0]) + "' (expected one of: " + kEvents + ")");
        }
    }

    // Guarantees that the last event is an End, even for an empty file. An "end" written in the
    // file is left as it is, also when a motion would run beyond it.
    void Finish() {
        auto& events = scenario_.events;
        if (events.empty() || events.back().kind != vt::Event::Kind::End) {
            vt::Event end;
            end.kind = vt::Event::Kind::End;
            // With the last event at 5 s and a motion running from 3 s to 13 s, the end comes
            // kDefaultTail after 13 s. With no events at all both values are 0, and the tail alone
            // remains.
            end.atMs = std::max(last_, motionEnd_) + kDefaultTail; // a motion plays out
            end.line = line_;
            end.text = "end";
            events.push_back(std::move(end));
        }
    }

    std::filesystem::path path_;
    Scenario scenario_;
    // Latest end of the motions read so far, in milliseconds; it matters only when the end has to
    // be implied.
    std::uint64_t motionEnd_ = 0;
    // Counted from 1, for messages and for the line kept in events, registry sources and settings.
    int line_ = 0;
    // Time of the latest event in milliseconds: the base for '+' times and the lower limit for
    // absolute ones.
    std::uint64_t last_ = 0;
    bool ended_ = false;
    bool asleep_ = false;
    int sleepLine_ = 0;
};

} // namespace

std::optional<std::uint64_t> ParseTime(std::string_view written) {
    // Keywords are not case-sensitive, units neither: 1S, 500MS, 1M30S.
    std::string lowered = Lower(written);
    // A view into `lowered`, which therefore has to be a named variable: a view of the temporary
    // returned by Lower would dangle.
    std::string_view text = lowered;
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        // m:ss or h:mm:ss; the part after a colon has two digits and stays below 60.
        auto twoDigits = [](std::string_view part) {
            // Accepts "05" and "05.5" but neither "5" nor "005", so "1:5" is refused instead of
            // being read as either 1:05 or 1:50.
            return part.size() >= 2 && std::isdigit(static_cast<unsigned char>(part[0])) &&
                   std::isdigit(static_cast<unsigned char>(part[1])) &&
                   (part.size() == 2 || part[2] == '.');
        };
        // Holds minutes until a second colon shows that the first part was hours. "1:02:03.5" ends
        // with 1 hour, 2 minutes and 3500 ms, together 3723500.
        auto lead = Integer<std::uint64_t>(text.substr(0, colon));
        std::string_view rest = text.substr(colon + 1);
        std::uint64_t hours = 0;
        std::size_t second = rest.find(':');
        if (second != std::string_view::npos) {
            std::string_view minutesPart = rest.substr(0, second);
            // The exact length is tested besides twoDigits because that also accepts a fraction,
            // which only the seconds may have.
            if (!lead || minutesPart.size() != 2 || !twoDigits(minutesPart)) {
                return std::nullopt;
            }
            hours = *lead;
            lead = Integer<std::uint64_t>(minutesPart);
            // Minutes stay below 60 only when hours are written. Without hours they may run on:
            // "90:00" is 5400000 ms.
            if (!lead || *lead >= 60 || hours > 1000) {
                return std::nullopt;
            }
            rest = rest.substr(second + 1);
        }
        if (!lead || !twoDigits(rest)) {
            return std::nullopt;
        }
        auto s = Decimal(rest, 1000);
        if (!s || *s >= 60000 || *lead > 100000) {
            return std::nullopt;
        }
        return hours * 3600000 + *lead * 60000 + *s;
    }
    // Has to come before the search for 'm' below, which would take the 'm' of "500ms" for minutes
    // and then refuse the lone "s". Only whole milliseconds are read, so "1.5ms" is refused.
    if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
        auto ms = Integer<std::uint64_t>(text.substr(0, text.size() - 2));
        if (!ms || *ms > 100000000000ull) {
            return std::nullopt;
        }
        return *ms;
    }
    std::uint64_t total = 0;
    std::size_t m = text.find('m');
    if (m != std::string_view::npos) {
        auto minutes = Integer<std::uint64_t>(text.substr(0, m));
        if (!minutes || *minutes > 100000) {
            return std::nullopt;
        }
        total = *minutes * 60000;
        // For "1m30s" the total is 60000 and "30s" remains for the code below, which brings it to
        // 90000. "2m" leaves nothing and returns at once.
        text.remove_prefix(m + 1);
        if (text.empty()) {
            return total;
        }
    }
    // A number without a unit is refused, so "5" is never guessed to be seconds or milliseconds.
    if (text.size() < 2 || text.back() != 's') {
        return std::nullopt;
    }
    auto s = Decimal(text.substr(0, text.size() - 1), 1000);
    // After minutes the seconds must stay below 60: "1m75s" is refused, while "75s" alone gives
    // 75000.
    if (!s || (m != std::string_view::npos && *s >= 60000)) {
        return std::nullopt;
    }
    return total + *s;
}

// Gives seconds without a unit. The milliseconds are padded to three digits, or 2005 would read as
// "2.5" instead of "2.005". The casts match %llu, since uint64_t may be a different type of the
// same size.
std::string FormatTime(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof(text), "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

// Leaves out the parts that would be zero in front: 83500 gives "1:23.500" and 3723500 gives
// "1:02:03.500". ParseTime reads these colon forms back, but not the form below a minute, which
// carries no unit.
std::string ClockTime(std::uint64_t ms) {
    if (ms < 60000) {
        return FormatTime(ms);
    }
    auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
    char text[48];
    if (ms < 3600000) {
        std::snprintf(text, sizeof(text), "%llu:%02llu.%03llu", u(ms / 60000), u(ms / 1000 % 60),
                      u(ms % 1000));
    } else {
        std::snprintf(text, sizeof(text), "%llu:%02llu:%02llu.%03llu", u(ms / 3600000),
                      u(ms / 60000 % 60), u(ms / 1000 % 60), u(ms % 1000));
    }
    return text;
}

// Opens no scenario file: the path serves for messages, for finding registry files beside it, and
// as Scenario::path. The text has to come without a byte-order mark.
Scenario ParseScenario(std::string_view text, const std::filesystem::path& path) {
    return Parser(path).Run(text);
}

Scenario LoadScenario(const std::filesystem::path& path) {
    std::error_code error;
    // Asked first because on some systems a folder can be opened as a stream and would then look
    // like an empty scenario. The overload with an error code doesn't throw; a path that can't be
    // examined goes on to the open below, which reports it.
    if (std::filesystem::is_directory(path, error)) {
        throw ScenarioError(path.string() + ": is a folder, not a scenario file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ScenarioError(path.string() + ": cannot open the scenario file" +
                            (std::filesystem::exists(path, error) ? "" : " (no such file)"));
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The UTF-8 byte-order mark that some editors write would otherwise stick to the first word,
    // making it an unknown setting, or hide a '#' at the start of the file.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    return ParseScenario(text, path);
}

} // namespace vt
