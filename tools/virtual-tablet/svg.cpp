/*
 * Draws a recorded Series as one standalone SVG picture, with time running left to right on a
 * scale that all lanes share. DrawSvg makes a Drawing and calls its Run once; step series, sensor
 * reads and reasons become coloured Pieces, which one routine paints into the lanes. Run places
 * the event labels first, since the rows they take push the lanes down, then fixes the lanes'
 * positions, then paints. The painting methods append to one stream, so their call order decides
 * what lies on top, and the SVG header is written last because it needs the final height. Text
 * widths are estimates from character counts, and whether a label fits, wraps or gets a number
 * rests on them.
 */
#include "svg.h"

#include "scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace vt {

namespace {

constexpr double kWidth = 1200;
constexpr double kLeft = 170;  // lane names
constexpr double kRight = 150; // room for the last labels and the sensor's scale
constexpr double kTop = 46;    // the title and its note
// Event labels stand in rows above the lanes; when they would need more rows than this, each
// group of events gets a number there and a line of the legend below.
constexpr int kLabelRows = 4;
constexpr double kRowH = 15;
// The font sizes of the style sheet's classes that the layout measures.
constexpr double kMarkFont = 11;
constexpr double kValueFont = 11;
constexpr double kSmallFont = 10;
// 1200 - 170 - 150 = 880 units for the time span; at kColumn units each that makes 440 columns for
// Pieces.
constexpr double kPlot = kWidth - kLeft - kRight;
// Steps narrower than this are summarised: their column shows the share of each value.
constexpr double kColumn = 2;
// Event marks closer than this share one label.
constexpr double kLabelGap = 16;

// One decimal for each coordinate keeps the output short and stable. The decimal sign follows the
// C locale, which has to stay a point, as SVG does not read "12,5" as one number.
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", v);
    return text;
}

// Characters, not bytes, of a UTF-8 text.
std::size_t TextChars(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the bytes that are not of
        // that form counts the characters: the two bytes of "×" count as one.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

const char* DirectionColour(int degrees) {
    switch (degrees) {
    case 0:
        return "#4e79a7";
    case 90:
        return "#f28e2b";
    case 180:
        return "#59a14f";
    case 270:
        return "#e15759";
    // Values outside the four quarter turns, such as the -1 that stands for no direction or no
    // panel, share one grey.
    default:
        return "#d9d9d9";
    }
}

// Text on a band: dark on light colours, white on dark ones.
const char* TextOn(const std::string& colour) {
    // Anything but the "#rrggbb" form gets dark text, so the parsing below finds three pairs of
    // digits. Those must be hexadecimal, as std::stoi throws on others.
    if (colour.size() != 7 || colour[0] != '#') {
        return "#222222";
    }
    auto part = [&](int i) { return std::stoi(colour.substr(1 + 2 * i, 2), nullptr, 16); };
    // The weights follow the eye's sensitivity to red, green and blue. "#4e79a7" is 78, 121, 167
    // and gives about 113, so white text; "#f1ce63" gives about 204, so dark text.
    double luminance = 0.299 * part(0) + 0.587 * part(1) + 0.114 * part(2);
    return luminance < 150 ? "#ffffff" : "#222222";
}

// "1:05", or "2:01:05" from an hour on; "0:00.5" below a second's precision is not needed.
std::string ClockText(std::uint64_t ms, bool hours) {
    std::uint64_t s = ms / 1000;
    char text[32];
    if (hours) {
        std::snprintf(
            text, sizeof(text), "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
            static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    } else {
        std::snprintf(text, sizeof(text), "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    }
    return text;
}

// Why the display did not follow gravity, as the drawing names and colours it.
struct Reason {
    std::string text;
    std::string colour;
};

// The colour of each reason; its name is the text timeline's (ReasonText).
Reason ReasonOf(const WhyNot& why) {
    // Waiting comes before the decision: while it is set, the decision is not looked at and the
    // stretch gets its own pale grey.
    if (why.waiting) {
        return {why.Text(), "#ededed"};
    }
    const char* colour = "";
    switch (why.decision) {
    case Decision::Holding:
        colour = "#f1ce63";
        break;
    case Decision::NoDirection:
        colour = "#bab0ac";
        break;
    case Decision::SensorFailed:
        colour = "#7b1f1f";
        break;
    case Decision::Forbidden:
        colour = "#ff9d9a";
        break;
    case Decision::AutoPause:
        colour = "#b07aa1";
        break;
    case Decision::Paused:
        colour = "#7f7f7f";
        break;
    case Decision::OtherSession:
        colour = "#499894";
        break;
    case Decision::NotPanelAlone:
        colour = "#8cd17d";
        break;
    case Decision::DisplayFailed:
        colour = "#d37295";
        break;
    case Decision::Profile:
        colour = "#a0cbe8";
        break;
    case Decision::Offered:
        colour = "#7fc97f";
        break;
    // These two are no reasons for staying put and leave the colour empty. With no default label,
    // a compiler that warns about switches can point out a Decision added later without a colour.
    case Decision::Turned:
    case Decision::Agrees:
        break;
    }
    return {why.Text(), colour};
}

// Shared by the machine's own lane and the reason lane, so that sleep looks the same in both.
const Reason kAsleep{"asleep", "#3b3b7a"};

// The value of a step series at t.
int ValueAt(const std::vector<Step>& steps, std::uint64_t t) {
    auto after = std::upper_bound(steps.begin(), steps.end(), t,
                                  [](std::uint64_t at, const Step& s) { return at < s.t; });
    return after == steps.begin() ? -1 : std::prev(after)->value;
}

// What a group of events holds, each distinct event once in its order, repeats counted:
// "tablet-mode on, hold roll -60 ×3, hold roll 60 ×2".
std::string GroupText(const std::vector<std::string>& texts) {
    // A vector searched from the front, not a map, because the order of first appearance has to
    // survive: "b, a, b" becomes "b ×2, a".
    std::vector<std::pair<std::string, int>> distinct;
    for (const std::string& text : texts) {
        auto it = std::find_if(distinct.begin(), distinct.end(),
                               [&](const auto& d) { return d.first == text; });
        if (it == distinct.end()) {
            distinct.push_back({text, 1});
        } else {
            ++it->second;
        }
    }
    std::string label;
    for (const auto& [text, n] : distinct) {
        label += (label.empty() ? "" : ", ") + text + (n > 1 ? " ×" + std::to_string(n) : "");
    }
    return label;
}

// Lines of at most `chars` characters, broken at blanks where there are any.
std::vector<std::string> Wrapped(const std::string& text, std::size_t chars) {
    // A word longer than `chars` is not split and stands on a line of its own, so a line can
    // exceed the limit. Runs of blanks shrink to one.
    std::vector<std::string> lines;
    std::string line;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // The 1 is the blank that would join the word. With chars = 10, "hold roll" has 9
        // characters and "60" would make 12, so "60" starts a new line.
        if (!line.empty() && TextChars(line) + 1 + TextChars(word) > chars) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Empty text still gives one empty line, so a caller can rely on at least one.
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Holds the state of a single picture: the time scale, the label layout and the body painted so
// far. The body is not cleared, so each picture needs a new Drawing. The series is kept by
// reference and has to outlive it.
class Drawing {
public:
    explicit Drawing(const Series& series) : series_(series) {
        // At least one second, so that X never divides by zero and an empty or very short
        // recording still gets an axis.
        end_ = std::max<std::uint64_t>(series.endMs, 1000);
    }

    // Time to horizontal position. Times past the end are held at the right edge, so steps or
    // reads beyond it stay inside the lane. With end_ = 10000, t = 2500 gives 170 + 880 * 0.25 =
    // 390.
    double X(std::uint64_t t) const {
        return kLeft + kPlot * static_cast<double>(std::min(t, end_)) / static_cast<double>(end_);
    }

    // Only the text is escaped; `attributes` goes into the tag as it stands and must be
    // well-formed markup.
    void Text(double x, double y, const std::string& text, const std::string& attributes = "") {
        out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" " << attributes << ">"
             << SvgEscape(text) << "</text>\n";
    }

    void Rect(double x, double y, double w, double h, const std::string& fill,
              const std::string& extra = "") {
        // `extra` follows the closing quote of the fill directly, so it has to bring its own
        // leading blank.
        out_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(w)
             << "\" height=\"" << Num(h) << "\" fill=\"" << fill << "\"" << extra << "/>\n";
    }

    void VLine(double x, double y0, double y1, const std::string& stroke) {
        out_ << "<line x1=\"" << Num(x) << "\" x2=\"" << Num(x) << "\" y1=\"" << Num(y0)
             << "\" y2=\"" << Num(y1) << "\" stroke=\"" << stroke << "\"/>\n";
    }

    void LaneName(double y, double h, const std::string& name, const std::string& note = "") {
        if (note.empty()) {
            Text(kLeft - 10, y + h / 2 + 4, name, "text-anchor=\"end\" class=\"lane\"");
        } else {
            Text(kLeft - 10, y + h / 2 - 1, name, "text-anchor=\"end\" class=\"lane\"");
            Text(kLeft - 10, y + h / 2 + 10, note, "text-anchor=\"end\" class=\"small\"");
        }
        // The frame has no fill, so it hides nothing drawn earlier. Pieces are painted one unit
        // inside it at top and bottom and leave those edges visible.
        Rect(kLeft, y, kPlot, h, "none", " stroke=\"#bbbbbb\"");
    }

    // Pieces of a lane: a colour and a label from a time to a time. Wide pieces are drawn as they
    // are, with their label where it fits; where pieces are too narrow to see, their column of
    // the lane shows the share of each colour instead.
    struct Piece {
        std::uint64_t from;
        std::uint64_t to;
        std::string colour;
        std::string label;
        std::string shortLabel; // where the label does not fit
    };

    static bool Fits(const std::string& label, double width) {
        // The 6 leaves three units of air on each side of a centred label. An empty label does not
        // fit, which lets callers pass a missing short label without a check.
        return !label.empty() && width > TextWidth(label, kValueFont) + 6;
    }

    // Works in passes over the same pieces: wide ones are drawn and the columns of narrow ones
    // marked dense, then the shares within dense columns are added up, then those columns are
    // painted over. The dense columns must come last, as a wide piece may reach into one and its
    // part is redrawn there as a share.
    void Pieces(const std::vector<Piece>& pieces, double y, double h) {
        const std::size_t columns = static_cast<std::size_t>(std::ceil(kPlot / kColumn));
        std::vector<bool> dense(columns, false);
        // Column of a position, held within 0 and the last one: the right edge of the plot would
        // otherwise give index 440 in a vector of 440.
        auto column = [&](double x) {
            return std::min(columns - 1,
                            static_cast<std::size_t>(std::max(0.0, x - kLeft) / kColumn));
        };
        for (const Piece& p : pieces) {
            double x0 = X(p.from);
            double x1 = X(p.to);
            // Under 1.5 units a rectangle of its own would hardly be seen, so the column it starts
            // in is summarised instead.
            if (x1 - x0 < 1.5) {
                dense[column(x0)] = true;
            } else {
                Rect(x0, y + 1, x1 - x0, h - 2, p.colour);
                // The full label if it fits, else the short one, which the next test may still
                // reject. The piece then stays unlabelled and the colour key has to explain it.
                const std::string& label = Fits(p.label, x1 - x0) ? p.label : p.shortLabel;
                if (Fits(label, x1 - x0)) {
                    Text((x0 + x1) / 2, y + h / 2 + 4, label,
                         // A style, not a fill attribute: the sheet's rule for text would win.
                         "text-anchor=\"middle\" class=\"value\" style=\"fill:" +
                             std::string(TextOn(p.colour)) + "\"");
                }
            }
        }
        // Each dense column: every colour that covers part of it, stacked by its share.
        std::vector<std::map<std::string, double>> cover(columns);
        // All pieces are counted here, the wide ones too, because a dense column is wiped to white
        // before its shares are drawn.
        for (const Piece& p : pieces) {
            double x0 = X(p.from);
            double x1 = X(p.to);
            for (std::size_t c = column(x0); c < columns; ++c) {
                double c0 = kLeft + kColumn * static_cast<double>(c);
                double c1 = c0 + kColumn;
                if (c0 >= x1) {
                    break;
                }
                if (dense[c]) {
                    // The overlap of piece and column. For the column from 200 to 202, a piece
                    // from 200.5 to 201.3 adds 0.8 to its colour; several short pieces of one
                    // colour add up to one share.
                    cover[c][p.colour] += std::min(x1, c1) - std::max(x0, c0);
                }
            }
        }
        for (std::size_t c = 0; c < columns; ++c) {
            if (!dense[c]) {
                continue;
            }
            double total = 0;
            for (const auto& [colour, share] : cover[c]) {
                total += share;
            }
            double top = y + 1;
            double x = kLeft + kColumn * static_cast<double>(c);
            // Wipes what wide pieces painted here. Where the shares do not fill the column, this
            // white remains and reads as no value.
            Rect(x, y + 1, kColumn, h - 2, "#ffffff");
            // However brief, a value present in the column keeps a third of its height.
            const double least = (h - 2) / 3;
            for (const auto& [colour, share] : cover[c]) {
                // Dividing by at least the column's width keeps uncovered time white instead of
                // stretching the shares; when pieces overlap and cover more than the width, the
                // larger total scales them down. The map sorts by colour, so neighbouring columns
                // stack their colours in the same order.
                double part = std::max(least, (h - 2) * share / std::max(total, kColumn));
                // Cut to the room left, so that the minimum heights cannot push the stack out of
                // the lane. In a lane 30 high, 28 are usable: if a quarter share comes first it is
                // raised from 7 to 9.3, and the three-quarter share after it is cut from 21 to
                // 18.7.
                part = std::min(part, y + h - 1 - top);
                Rect(x, top, kColumn, part, colour);
                top += part;
            }
        }
    }

    // Turns each step into a piece that lasts until the next step, the last one until the end of
    // the recording. `look` maps a value to label and colour; an empty colour means the value is
    // not drawn and leaves a gap. Of several steps at the same time only the last is kept, as the
    // others have no length.
    std::vector<Piece> StepPieces(const std::vector<Step>& steps,
                                  const std::function<Reason(int)>& look) const {
        std::vector<Piece> pieces;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::uint64_t from = steps[i].t;
            std::uint64_t to = i + 1 < steps.size() ? steps[i + 1].t : end_;
            Reason r = look(steps[i].value);
            if (to > from && !r.colour.empty()) {
                pieces.push_back({from, to, r.colour, r.text, ""});
            }
        }
        return pieces;
    }

    // The gravity lane: each read's direction until the next read, at most two observing
    // periods (the sensor is not read while asleep, for one); failed reads as dark marks.
    std::vector<Piece> GravityPieces() const {
        std::vector<Piece> pieces;
        // Limits how long one read is believed. With a period of 1000 and reads at 0, 1000 and
        // 5000, the pieces are 0 to 1000 and 1000 to 3000, and the lane stays empty until 5000.
        std::uint64_t period = TickPeriod();
        std::vector<std::uint64_t> reads;
        for (const SensorPoint& p : series_.sensor) {
            // Failed reads are left out and neighbours with the same time are taken once, so each
            // remaining read has a stretch of its own.
            if (p.ok && (reads.empty() || reads.back() != p.t)) {
                reads.push_back(p.t);
            }
        }
        for (std::size_t i = 0; i < reads.size(); ++i) {
            std::uint64_t from = reads[i];
            std::uint64_t next = i + 1 < reads.size() ? reads[i + 1] : end_;
            std::uint64_t to = std::min(next, from + 2 * period);
            int v = ValueAt(series_.gravity, from);
            if (to <= from) {
                continue;
            }
            // Touching pieces of the same look are joined. Without this, a steady direction would
            // be one sliver per read, mostly too narrow to carry its label. Comparing colours is
            // enough, since each quarter turn has its own and the other values share the grey.
            if (!pieces.empty() && pieces.back().to == from &&
                pieces.back().colour == DirectionColour(v)) {
                pieces.back().to = to;
            } else {
                pieces.push_back({from, to, DirectionColour(v),
                                  v < 0 ? "no direction" : std::to_string(v), v < 0 ? "none" : ""});
            }
        }
        return pieces;
    }

    // The vt:: is needed: inside the class the plain name means this method, which hides the
    // namespace's function.
    std::uint64_t TickPeriod() const { return vt::TickPeriod(series_); }

    // The observer's reasons where the display did not follow gravity (the text timeline's
    // "not turned" lines come from the same stretches), and the machine asleep.
    std::vector<Piece> ReasonPieces() const {
        std::vector<Piece> pieces;
        for (const WhyNot& why : WhyNotTurned(series_)) {
            Reason r = ReasonOf(why);
            pieces.push_back({why.from, std::min(why.to, end_), r.colour, r.text, ""});
        }
        for (const Piece& p :
             StepPieces(series_.asleep, [](int v) { return v == 1 ? kAsleep : Reason{}; })) {
            pieces.push_back(p);
        }
        // The two sources are merged by start time, as Run lists the reasons in its key in the
        // order they first appear here.
        std::sort(pieces.begin(), pieces.end(),
                  [](const Piece& a, const Piece& b) { return a.from < b.from; });
        return pieces;
    }

    void Sensor(double y, double h) {
        // The range starts at ±70 and only widens, so small movements are not blown up to the full
        // height and hi - lo is at least 140, which keeps the division in Y sound.
        int lo = -70;
        int hi = 70;
        for (const SensorPoint& p : series_.sensor) {
            if (p.ok) {
                lo = std::min({lo, p.reading.x, p.reading.y, p.reading.z});
                hi = std::max({hi, p.reading.x, p.reading.y, p.reading.z});
            }
        }
        // Maps counts to height with four units of margin at top and bottom; larger values lie
        // higher, as SVG's y grows downward. With h = 150 and the range at ±70, a count of 0 falls
        // at y + 75, the middle.
        auto Y = [&](int v) {
            return y + h - (h - 8) * static_cast<double>(v - lo) / static_cast<double>(hi - lo) - 4;
        };
        // Zero and one g in each direction.
        for (int v : {-kCountsPerG, 0, kCountsPerG}) {
            if (v >= lo && v <= hi) {
                out_ << "<line x1=\"" << Num(kLeft) << "\" x2=\"" << Num(kWidth - kRight)
                     << "\" y1=\"" << Num(Y(v)) << "\" y2=\"" << Num(Y(v))
                     << "\" stroke=\"#dddddd\"/>\n";
                // The scale beside the lane, off the data.
                Text(kWidth - kRight + 4, Y(v) + 3.5, v == 0 ? "0" : (v > 0 ? "+1 g" : "-1 g"),
                     "class=\"small\"");
            }
        }
        // The pointer to member picks the field of a reading, so one loop can draw all three
        // lines.
        struct Axis {
            const char* name;
            const char* colour;
            int Reading::*value;
        };
        const Axis axes[] = {{"X", "#d62728", &Reading::x},
                             {"Y", "#2ca02c", &Reading::y},
                             {"Z", "#1f77b4", &Reading::z}};
        // Decided by the number of all reads, failed ones included, against the 880 units of the
        // plot, so the three axes are drawn in the same way.
        const bool envelope = static_cast<double>(series_.sensor.size()) > kPlot;
        for (const Axis& axis : axes) {
            if (envelope) {
                // More reads than pixels: each pixel column shows the range its reads span.
                const std::size_t columns = static_cast<std::size_t>(kPlot);
                // The start values are the wrong way round on purpose: a column without a good
                // read keeps top below bottom, which marks it as a gap further down. They suppose
                // that readings lie within ±1000 counts.
                std::vector<int> top(columns, -1000);
                std::vector<int> bottom(columns, 1000);
                for (const SensorPoint& p : series_.sensor) {
                    if (p.ok) {
                        // A read at the very end lies at 880, one past the last column, hence the
                        // limit.
                        auto c = std::min(columns - 1, static_cast<std::size_t>(X(p.t) - kLeft));
                        top[c] = std::max(top[c], p.reading.*axis.value);
                        bottom[c] = std::min(bottom[c], p.reading.*axis.value);
                    }
                }
                std::string upper;
                std::string lower;
                auto flush = [&] {
                    if (!upper.empty()) {
                        out_ << "<polygon fill=\"" << axis.colour << "\" fill-opacity=\"0.6\" "
                             << "stroke=\"" << axis.colour << "\" stroke-width=\"1\" points=\""
                             << upper << lower << "\"/>\n";
                    }
                    upper.clear();
                    lower.clear();
                };
                for (std::size_t c = 0; c < columns; ++c) {
                    // A column without good reads ends the current polygon, so a pause in the
                    // reads shows as a gap and is not bridged.
                    if (top[c] < bottom[c]) {
                        flush();
                        continue;
                    }
                    double x0 = kLeft + static_cast<double>(c);
                    upper += Num(x0) + "," + Num(Y(top[c])) + " " + Num(x0 + 1) + "," +
                             Num(Y(top[c])) + " ";
                    // The lower edge is built back to front: each column goes before the earlier
                    // ones. Upper followed by lower then runs right along the top and back left
                    // along the bottom, one closed outline.
                    lower = Num(x0 + 1) + "," + Num(Y(bottom[c])) + " " + Num(x0) + "," +
                            Num(Y(bottom[c])) + " " + lower;
                }
                flush();
                continue;
            }
            std::string points;
            auto flush = [&] {
                if (!points.empty()) {
                    out_ << "<polyline fill=\"none\" stroke=\"" << axis.colour
                         << "\" stroke-width=\"1.5\" points=\"" << points << "\"/>\n";
                    points.clear();
                }
            };
            for (std::size_t i = 0; i < series_.sensor.size(); ++i) {
                const SensorPoint& p = series_.sensor[i];
                if (!p.ok) {
                    // A failed read ends the line here, and the next good read starts a new one.
                    flush();
                    continue;
                }
                // A sample holds until the next read: draw it as a step.
                std::uint64_t next = i + 1 < series_.sensor.size() ? series_.sensor[i + 1].t : p.t;
                double v = Y(p.reading.*axis.value);
                points += Num(X(p.t)) + "," + Num(v) + " " + Num(X(next)) + "," + Num(v) + " ";
            }
            flush();
        }
        // The key of the three lines, off the data: under the lane's name.
        double lx = kLeft - 10 - 3 * 30;
        for (std::size_t i = 0; i < 3; ++i) {
            double x = lx + 30.0 * static_cast<double>(i);
            Rect(x, y + h / 2 + 20, 12, 4, axes[i].colour);
            Text(x + 15, y + h / 2 + 26, axes[i].name, "class=\"small\"");
        }
    }

    // Failed reads: a dark mark across the lanes they concern, one per pixel at most.
    void FailedReads(double y, double h) {
        // Far enough left of the plot that the first failed read is drawn wherever it lies. `last`
        // moves only when a mark is drawn, so a long run of failures gives marks at least one unit
        // apart, not just the first one.
        double last = -10;
        for (const SensorPoint& p : series_.sensor) {
            double x = X(p.t);
            if (!p.ok && x - last >= 1) {
                out_ << "<rect x=\"" << Num(x - 1) << "\" y=\"" << Num(y + 1)
                     << "\" width=\"2.0\" height=\"" << Num(h - 2)
                     << "\" fill=\"#7b1f1f\" class=\"failed\"/>\n";
                last = x;
            }
        }
    }

    void Axis(double y) {
        // Takes the first step that divides the recording into at most 15 whole parts, so at most
        // 16 ticks. For 90000 ms, the step 5000 gives 18 parts and is too fine; 10000 gives 9 and
        // is taken. If none is coarse enough, the last one, six hours, stays.
        std::uint64_t step = 1000;
        for (std::uint64_t s : {1000, 2000, 5000, 10000, 20000, 30000, 60000, 120000, 300000,
                                600000, 1200000, 1800000, 3600000, 7200000, 10800000, 21600000}) {
            step = s;
            if (end_ / s <= 15) {
                break;
            }
        }
        // The same one-hour limit as in NumberedLegend, so the times listed there read like those
        // on the axis.
        bool hours = end_ >= 3600000;
        for (std::uint64_t t = 0; t <= end_; t += step) {
            double x = X(t);
            VLine(x, y, y + 5, "#555555");
            Text(x, y + 18, ClockText(t, hours), "text-anchor=\"middle\" class=\"small\"");
        }
        Text(kLeft - 30, y + 18, hours ? "h:mm:ss" : "m:ss", "text-anchor=\"end\" class=\"small\"");
    }

    // The user's events: a line across every lane, a label above. Events too close to tell
    // apart form one group. The labels stand in rows, each where it does not touch another; when
    // more rows would be needed, each group is numbered there and named in full in the legend.
    struct Group {
        std::uint64_t t;
        double x;
        std::vector<std::string> texts;
    };
    struct Label {
        double x;    // the event line
        double left; // the text's box
        double right;
        int row;
        std::string text;
        bool toTheLeft; // ends at its line, as there is no room on the right
    };

    // Measures from the first event of a group, not from the latest, so a steady run of events
    // cannot chain into one endless group. Events at x = 200, 210 and 220: the second joins the
    // first, the third is 20 away and starts a new group. The events have to be in time order.
    std::vector<Group> EventGroups() const {
        std::vector<Group> groups;
        for (const Series::Mark& mark : series_.events) {
            double x = X(mark.t);
            if (!groups.empty() && x - groups.back().x < kLabelGap) {
                groups.back().texts.push_back(mark.label);
            } else {
                groups.push_back({mark.t, x, {mark.label}});
            }
        }
        return groups;
    }

    // Places the texts in rows, each where it touches no other text; none when one would need
    // more than `rows` rows. (An event's line runs down from its label through the rows below:
    // the labels are drawn over the lines, each on a white halo.)
    static std::optional<std::vector<Label>>
    InRows(const std::vector<Group>& groups, const std::vector<std::string>& texts, int rows) {
        std::vector<Label> labels;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            double x = groups[i].x;
            double w = TextWidth(texts[i], kMarkFont);
            Label l{x, x + 3, x + 3 + w, 0, texts[i], false};
            // Too close to the right edge, the text goes to the left of its line. With x = 1040
            // and a width of 170 it would end at 1213, beyond 1196, so it takes 867 to 1037.
            if (l.right > kWidth - 4) {
                l = {x, x - 3 - w, x - 3, 0, texts[i], true};
                if (l.left < 4) {
                    return std::nullopt; // too long for the picture either way: numbered
                }
            }
            auto fits = [&](int row) {
                for (const Label& o : labels) {
                    // The usual test for overlapping ranges, widened by 6 so that neighbours in
                    // one row keep a gap.
                    if (o.row == row && o.right + 6 > l.left && l.right + 6 > o.left) {
                        return false;
                    }
                }
                return true;
            };
            int row = 0;
            while (row < rows && !fits(row)) {
                ++row;
            }
            if (row >= rows) {
                return std::nullopt;
            }
            l.row = row;
            labels.push_back(l);
        }
        return labels;
    }

    // Has to run before MarksHeight, Labels and NumberedLegend, which read the layout it stores.
    void LayOutLabels() {
        groups_ = EventGroups();
        std::vector<std::string> texts;
        for (const Group& g : groups_) {
            texts.push_back(GroupText(g.texts));
        }
        // All or nothing: if a single text finds no place, every group gets a number, so names and
        // numbers are not mixed.
        if (auto labels = InRows(groups_, texts, kLabelRows)) {
            labels_ = *labels;
        } else {
            numbered_ = true;
            std::vector<std::string> numbers;
            for (std::size_t i = 0; i < groups_.size(); ++i) {
                numbers.push_back(std::to_string(i + 1));
            }
            // Used without a check because it cannot come back empty: groups start at least 16
            // apart on 880 units, so there are at most 56, and 1000 rows hold them even one to a
            // row. The numbers are also too short to leave the picture.
            labels_ = *InRows(groups_, numbers, 1000);
        }
        // One row is kept even without events, so the lanes do not move up under the title.
        labelRows_ = 1;
        for (const Label& l : labels_) {
            labelRows_ = std::max(labelRows_, l.row + 1);
        }
    }

    // Height of the label rows with some air below: one row takes 25, four take 70.
    double MarksHeight() const { return kRowH * labelRows_ + 10; }

    void Labels(double axisY) {
        const double top = kTop + 4;
        auto baseline = [&](const Label& l) { return top + kRowH * (l.row + 1) - 4; };
        // All lines first, then all texts in a second loop. In a single loop, a later line could
        // cross an earlier label on top of its halo.
        for (const Label& l : labels_) {
            out_ << "<line x1=\"" << Num(l.x) << "\" x2=\"" << Num(l.x) << "\" y1=\""
                 << Num(baseline(l) - 9) << "\" y2=\"" << Num(axisY)
                 << "\" stroke=\"#888888\" stroke-opacity=\"0.6\" stroke-dasharray=\"3,3\"/>\n";
        }
        for (const Label& l : labels_) {
            Text(l.toTheLeft ? l.right : l.left, baseline(l), l.text,
                 std::string(l.toTheLeft ? "text-anchor=\"end\" " : "") + "class=\"mark\"");
        }
    }

    // The numbered groups in full, in two columns; returns the height used.
    double NumberedLegend(double y, bool draw) {
        if (!numbered_) {
            return 0;
        }
        // (1200 - 170 - 20) / 2 = 505 for each column, with 20 between them. The 12 taken off
        // below is the indent of an entry's continuation lines.
        const double column = (kWidth - kLeft - 20) / 2;
        const double charW = TextWidth("m", kSmallFont);
        const std::size_t chars = static_cast<std::size_t>((column - 12) / charW);
        const double lineH = 12.5;
        // Each entry's lines, then the entries flow down the first column and on into the second.
        std::vector<std::vector<std::string>> entries;
        std::size_t total = 0;
        bool hours = end_ >= 3600000;
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            std::string head =
                std::to_string(i + 1) + " \u00b7 " + ClockText(groups_[i].t, hours) + " \u00b7 ";
            std::vector<std::string> lines = Wrapped(head + GroupText(groups_[i].texts), chars);
            total += lines.size();
            entries.push_back(std::move(lines));
        }
        std::size_t half = (total + 1) / 2;
        std::size_t used = 0;
        double x = kLeft;
        double yy = y;
        double height = 0;
        for (const auto& lines : entries) {
            // Looked at only between entries, so an entry is not torn across the columns. With
            // entries of 3, 1 and 2 lines, half is 3: the first fills the left column and the
            // others go to the right. The test on x lets the change happen once.
            if (used >= half && x == kLeft) {
                x = kLeft + column + 20;
                yy = y;
            }
            for (std::size_t j = 0; j < lines.size(); ++j) {
                if (draw) {
                    Text(x + (j == 0 ? 0 : 12), yy, lines[j], "class=\"small\"");
                }
                yy += lineH;
                ++used;
            }
            // The taller column decides, as the second starts again at y.
            height = std::max(height, yy - y);
        }
        if (draw) {
            Text(kLeft - 10, y, "events", "text-anchor=\"end\" class=\"small\"");
        }
        return height;
    }

    // Menus (each a mark, at the moment it closed, with what was chosen where there is room)
    // and balloons (while they are up).
    void MenusAndBalloons(double y, double h) {
        // Balloons and offers come first, so that the thin menu marks drawn after them stay
        // visible on top.
        Pieces(StepPieces(series_.balloon,
                          [](int v) {
                              return v == 1 ? Reason{"balloon", "#ffbe7d"} : Reason{};
                          }),
               y, h);
        Pieces(StepPieces(series_.offer,
                          [](int v) {
                              return v >= 0 ? Reason{"offer: a tap turns to " + std::to_string(v),
                                                     "#7fc97f"}
                                            : Reason{};
                          }),
               y, h);
        const auto& menus = series_.menus;
        for (std::size_t i = 0; i < menus.size(); ++i) {
            double x = X(menus[i].t);
            Rect(x - 1.5, y + 1, 3, h - 2, "#6b4c9a");
            // Room up to the next menu's mark, or to the lane's end for the last one, less a
            // margin.
            double room = (i + 1 < menus.size() ? X(menus[i + 1].t) : kWidth - kRight) - x - 10;
            std::string label = "menu: " + menus[i].label;
            // Falls back in steps: with "menu: " in front, then the choice alone, then no text at
            // all if that is too wide as well.
            if (TextWidth(label, kSmallFont) > room) {
                label = menus[i].label;
            }
            double w = TextWidth(label, kSmallFont);
            // Turns the label's width back into time, the reverse of X's scale, so that it can be
            // compared with the balloons. With end_ = 88000, a width of 80 and the margin of 8
            // cover 8800 ms.
            auto span = static_cast<std::uint64_t>((w + 8) * static_cast<double>(end_) / kPlot);
            if (w <= room && !BalloonAt(menus[i].t, menus[i].t + span)) {
                // On a halo: the events' lines run through this lane.
                Text(
                    x + 4, y + h / 2 + 3.5, label,
                    "class=\"small\" style=\"paint-order:stroke;stroke:#ffffff;stroke-width:3px\"");
            }
        }
    }

    // Whether a balloon is up somewhere between two times (a menu's label would sit on it).
    bool BalloonAt(std::uint64_t from, std::uint64_t to) const {
        const auto& b = series_.balloon;
        for (std::size_t i = 0; i < b.size(); ++i) {
            std::uint64_t end = i + 1 < b.size() ? b[i + 1].t : end_;
            // Both comparisons are strict, so a balloon that ends just where the label starts, or
            // starts where it ends, does not count.
            if (b[i].value == 1 && b[i].t < to && end > from) {
                return true;
            }
        }
        return false;
    }

    // Colour keys in a line, on to the next line where the width ends; returns the lines used.
    int Legend(double x, double y, const std::vector<Reason>& entries) {
        int lines = 1;
        double at = x;
        for (const Reason& r : entries) {
            double w = 16 + TextWidth(r.text, kSmallFont);
            // The first entry of a line is placed even if it is too wide, as a further line would
            // give it no more room.
            if (at > x && at + w > kWidth - 10) {
                at = x;
                y += 16;
                ++lines;
            }
            Rect(at, y - 9, 12, 12, r.colour, " stroke=\"#999999\"");
            Text(at + 16, y + 1, r.text, "class=\"small\"");
            at += w + 12;
        }
        return lines;
    }

    std::string Run(const std::string& title) {
        struct Lane {
            std::string name;
            std::string note;
            std::vector<Piece> pieces;
        };
        // For lanes that are on or off: only the value 1 is drawn. The look is captured by value,
        // so the stored function does not depend on the lambda's parameter.
        auto flag = [&](const std::vector<Step>& steps, Reason on) {
            return StepPieces(steps, [on](int v) { return v == 1 ? on : Reason{}; });
        };
        std::vector<Lane> machine;
        // This lane appears only if the series holds tablet-mode steps; the lanes added without a
        // condition keep their place even when they stay empty.
        if (!series_.tabletMode.empty()) {
            machine.push_back(
                {"tablet mode", "", flag(series_.tabletMode, {"tablet mode", "#9d7660"})});
        }
        machine.push_back({"docked", "", flag(series_.docked, {"docked", "#a0cbe8"})});
        machine.push_back({"monitors", "", StepPieces(series_.monitors, [](int v) {
                               switch (v) {
                               case 1:
                                   return Reason{"extended", "#8cd17d"};
                               case 2:
                                   return Reason{"clone", "#8cd17d"};
                               case 3:
                                   return Reason{"external only", "#59a14f"};
                               case 4:
                                   return Reason{"no display", "#555555"};
                               default:
                                   return Reason{};
                               }
                           })});
        machine.push_back({"asleep", "", flag(series_.asleep, kAsleep)});
        machine.push_back({"console", "", StepPieces(series_.console, [](int v) {
                               return v == 0 ? Reason{"another user", "#499894"} : Reason{};
                           })});
        machine.push_back({"paused", "", flag(series_.paused, {"paused", "#7f7f7f"})});
        machine.push_back(
            {"auto-pause holds", "", flag(series_.autoPaused, {"auto-pause", "#b07aa1"})});
        machine.push_back({"antenna gain", "", StepPieces(series_.gain, [](int v) {
                               return v == 1   ? Reason{"high", "#edc948"}
                                      : v == 0 ? Reason{"low", "#76b7b2"}
                                               : Reason{};
                           })});

        const double sensorH = 150;
        const double bandH = 30;
        const double flagH = 18;
        const double gap = 8;
        // The positions below need the number of label rows. With one row and eight machine lanes,
        // the sensor lane starts at 71, the menus at 343, the machine at 383 and the axis at 567.
        LayOutLabels();
        double y = kTop + MarksHeight();
        const double sensorY = y;
        y += sensorH + gap;
        const double gravityY = y;
        y += bandH + gap;
        const double displayY = y;
        y += bandH + gap;
        const double reasonY = y;
        y += bandH + gap;
        const double menuY = y;
        // The extra 14 makes room for the heading "the machine", which stands just above its first
        // lane.
        y += flagH + gap + 14;
        const double machineY = y;
        y += static_cast<double>(machine.size()) * (flagH + 4) + gap;
        const double axisY = y;

        // The body first: its height is known once the legends below the axis are laid out.
        Text(kLeft, 22, title, "class=\"title\"");
        Text(kLeft, 38,
             series_.traced
                 ? "Below the display: why it did not follow gravity, as the program decided "
                   "at each observing tick (from its trace)."
                 : "The program's trace was off (debug-level 0): why the display did not follow "
                   "gravity is not known.",
             "class=\"small\"");

        // Before the lanes, so the coloured bands cover the events' dashed lines; those show
        // through only where a lane is empty.
        Labels(axisY);

        LaneName(sensorY, sensorH, "sensor X, Y, Z", "counts, 64 = 1 g");
        Sensor(sensorY, sensorH);
        // After the curves, so the dark marks lie on top of them. The gravity lane gets the same
        // marks after its pieces, which may run on beneath a failed read.
        FailedReads(sensorY, sensorH);
        LaneName(gravityY, bandH, "gravity direction", "in the screen's frame");
        Pieces(GravityPieces(), gravityY, bandH);
        FailedReads(gravityY, bandH);
        LaneName(displayY, bandH, "display rotation");
        Pieces(StepPieces(
                   series_.display,
                   [](int v) {
                       return Reason{v < 0 ? "no panel" : std::to_string(v), DirectionColour(v)};
                   }),
               displayY, bandH);
        LaneName(reasonY, bandH, "why not turned", "the program's reason");
        // Kept, as the key below the axis is built from the same pieces and so names just the
        // reasons that were drawn.
        std::vector<Piece> reasons = ReasonPieces();
        Pieces(reasons, reasonY, bandH);
        LaneName(menuY, flagH,
                 series_.offer.size() > 1 ||
                         (series_.offer.size() == 1 && series_.offer[0].value >= 0)
                     ? "menus, balloons, offers"
                     : "menus, balloons");
        MenusAndBalloons(menuY, flagH);
        for (std::size_t i = 0; i < machine.size(); ++i) {
            double ly = machineY + static_cast<double>(i) * (flagH + 4);
            LaneName(ly, flagH, machine[i].name);
            Pieces(machine[i].pieces, ly, flagH);
        }
        Text(kLeft - 10, machineY - 4, "the machine", "text-anchor=\"end\" class=\"small\"");

        Axis(axisY);
        y = axisY + 40;
        int lines = Legend(kLeft, y,
                           {{"0", DirectionColour(0)},
                            {"90", DirectionColour(90)},
                            {"180", DirectionColour(180)},
                            {"270", DirectionColour(270)},
                            {"no direction", DirectionColour(-1)},
                            {"not read", "#ffffff"},
                            {"failed read", "#7b1f1f"}});
        // From here on the position moves down by what each block used, so absent reasons or
        // numbers leave no hole.
        y += 16 * lines + 4;
        // The reasons that occur, each once.
        std::vector<Reason> seen;
        for (const Piece& p : reasons) {
            // Told apart by text, not by colour, so two reasons that share a colour still get an
            // entry each.
            if (std::none_of(seen.begin(), seen.end(),
                             [&](const Reason& r) { return r.text == p.label; })) {
                seen.push_back({p.label, p.colour});
            }
        }
        if (!seen.empty()) {
            Text(kLeft - 10, y + 1, "reasons", "text-anchor=\"end\" class=\"small\"");
            y += 16 * Legend(kLeft, y, seen) + 4;
        }
        if (numbered_) {
            y += NumberedLegend(y, true) + 6;
        }
        Text(kLeft, y + 2,
             "Gravity in the screen's frame, as in the text timeline: on a convertible in "
             "tablet mode the sensor in the base reads the mirror.",
             "class=\"small\"");
        Text(kLeft, y + 15,
             numbered_ ? "Where changes come too quick to draw apart, a column shows the share of "
                         "each colour; the events are numbered above and named in the list."
                       : "Where changes come too quick to draw apart, a column shows the share of "
                         "each colour; events close together share one label.",
             "class=\"small\"");
        const double height = y + 26;

        std::ostringstream svg;
        // The white background comes right after the styles, before the body, since later shapes
        // cover earlier ones. The font sizes of the mark, value and small classes have to match
        // kMarkFont, kValueFont and kSmallFont: if only one side changes, labels overlap or are
        // dropped although they would fit.
        svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(kWidth) << "\" height=\""
            << Num(height) << "\" viewBox=\"0 0 " << Num(kWidth) << " " << Num(height)
            << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n"
            << "<style>text{font-size:12px;fill:#222222} .lane{font-size:13px} "
               ".small{font-size:10px;fill:#555555} .value{font-size:11px} "
               ".mark{font-size:11px;paint-order:stroke;stroke:#ffffff;stroke-width:3px} "
               ".title{font-size:16px;font-weight:bold}</style>\n"
            << "<rect x=\"0\" y=\"0\" width=\"" << Num(kWidth) << "\" height=\"" << Num(height)
            << "\" fill=\"#ffffff\"/>\n"
            << out_.str() << "</svg>\n";
        return svg.str();
    }

private:
    const Series& series_;
    std::uint64_t end_ = 1;
    std::ostringstream out_;
    std::vector<Group> groups_;
    std::vector<Label> labels_;
    int labelRows_ = 1;
    bool numbered_ = false;
};

} // namespace

double TextWidth(const std::string& text, double fontSize) {
    // An estimate with one average width per character, as no font is loaded here. It grows in
    // proportion to the number of characters, whatever they are.
    return kCharWidth * fontSize * static_cast<double>(TextChars(text));
}

std::string SvgEscape(const std::string& text) {
    // Works in a single pass, so the "&" of an inserted entity is not escaped again. Apostrophes
    // stay as they are, which suits element text and attributes in double quotes. The bytes of
    // UTF-8 characters pass through unchanged.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string DrawSvg(const Series& series, const std::string& title) {
    // The Drawing lives until the end of this statement, so its reference to the series does not
    // outlast the call.
    return Drawing(series).Run(title);
}

} // namespace vt
