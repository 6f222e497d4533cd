#include "svg.h"

#include "scenario.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace vt {

namespace {

constexpr double kWidth = 1200;
constexpr double kLeft = 130;  // lane names
constexpr double kRight = 150; // room for the last labels, which lean to the right
constexpr double kMarks = 150; // event labels above the lanes
constexpr double kTop = 40;    // the title

std::string Escape(const std::string& text) {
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

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", v);
    return text;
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
    default:
        return "#d9d9d9";
    }
}

class Drawing {
public:
    Drawing(const Series& series) : series_(series) {
        end_ = std::max<std::uint64_t>(series.endMs, 1000);
    }

    double X(std::uint64_t t) const {
        return kLeft +
               (kWidth - kLeft - kRight) * static_cast<double>(t) / static_cast<double>(end_);
    }

    void Text(double x, double y, const std::string& text, const std::string& attributes = "") {
        out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" " << attributes << ">"
             << Escape(text) << "</text>\n";
    }

    void Rect(double x, double y, double w, double h, const std::string& fill,
              const std::string& extra = "") {
        out_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(w)
             << "\" height=\"" << Num(h) << "\" fill=\"" << fill << "\"" << extra << "/>\n";
    }

    void LaneName(double y, double h, const std::string& name) {
        Text(kLeft - 10, y + h / 2 + 4, name, "text-anchor=\"end\" class=\"lane\"");
        Rect(kLeft, y, kWidth - kLeft - kRight, h, "none", " stroke=\"#bbbbbb\"");
    }

    // Each step from its time to the next one's.
    template <typename Fill>
    void Steps(const std::vector<Step>& steps, double y, double h, Fill fill, bool labels) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::uint64_t from = steps[i].t;
            std::uint64_t to = i + 1 < steps.size() ? steps[i + 1].t : end_;
            if (to <= from) {
                continue;
            }
            std::string colour = fill(steps[i].value);
            if (colour.empty()) {
                continue;
            }
            double x0 = X(from);
            double x1 = X(to);
            Rect(x0, y + 1, x1 - x0, h - 2, colour);
            if (labels && x1 - x0 > 26) {
                std::string label = steps[i].value < 0 ? "none" : std::to_string(steps[i].value);
                Text((x0 + x1) / 2, y + h / 2 + 4, label, "text-anchor=\"middle\" class=\"value\"");
            }
        }
    }

    void Sensor(double y, double h) {
        int lo = -70;
        int hi = 70;
        for (const SensorPoint& p : series_.sensor) {
            if (p.ok) {
                lo = std::min({lo, p.reading.x, p.reading.y, p.reading.z});
                hi = std::max({hi, p.reading.x, p.reading.y, p.reading.z});
            }
        }
        auto Y = [&](int v) {
            return y + h - (h - 8) * static_cast<double>(v - lo) / static_cast<double>(hi - lo) - 4;
        };
        // Zero and one g in each direction.
        for (int v : {-kCountsPerG, 0, kCountsPerG}) {
            if (v >= lo && v <= hi) {
                out_ << "<line x1=\"" << Num(kLeft) << "\" x2=\"" << Num(kWidth - kRight)
                     << "\" y1=\"" << Num(Y(v)) << "\" y2=\"" << Num(Y(v))
                     << "\" stroke=\"#dddddd\"/>\n";
                Text(kLeft + 4, Y(v) - 3, v == 0 ? "0" : (v > 0 ? "+1 g" : "-1 g"),
                     "class=\"small\"");
            }
        }
        struct Axis {
            const char* name;
            const char* colour;
            int Reading::*value;
        };
        const Axis axes[] = {{"X", "#d62728", &Reading::x},
                             {"Y", "#2ca02c", &Reading::y},
                             {"Z", "#1f77b4", &Reading::z}};
        for (const Axis& axis : axes) {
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
        for (const SensorPoint& p : series_.sensor) {
            if (!p.ok) {
                out_ << "<line x1=\"" << Num(X(p.t)) << "\" x2=\"" << Num(X(p.t)) << "\" y1=\""
                     << Num(y + 2) << "\" y2=\"" << Num(y + h - 2)
                     << "\" stroke=\"#000000\" stroke-opacity=\"0.5\"/>\n";
            }
        }
        double lx = kWidth - kRight - 150;
        for (std::size_t i = 0; i < 3; ++i) {
            Rect(lx + 50.0 * static_cast<double>(i), y + 6, 14, 4, axes[i].colour);
            Text(lx + 50.0 * static_cast<double>(i) + 18, y + 12, axes[i].name, "class=\"small\"");
        }
    }

    void Axis(double y) {
        std::uint64_t step = 1000;
        for (std::uint64_t s : {1000, 2000, 5000, 10000, 20000, 30000, 60000, 120000, 300000}) {
            step = s;
            if (end_ / s <= 20) {
                break;
            }
        }
        for (std::uint64_t t = 0; t <= end_; t += step) {
            double x = X(t);
            out_ << "<line x1=\"" << Num(x) << "\" x2=\"" << Num(x) << "\" y1=\"" << Num(y)
                 << "\" y2=\"" << Num(y + 5) << "\" stroke=\"#555555\"/>\n";
            std::string label = FormatTime(t);
            label = label.substr(0, label.find('.')) + " s";
            Text(x, y + 18, label, "text-anchor=\"middle\" class=\"small\"");
        }
    }

    std::string Run(const std::string& title) {
        struct Lane {
            const char* name;
            double height;
        };
        const double sensorH = 170;
        const double bandH = 30;
        const double flagH = 18;
        const double gap = 10;
        double y = kTop + kMarks;
        const double sensorY = y;
        y += sensorH + gap;
        const double gravityY = y;
        y += bandH + gap;
        const double displayY = y;
        y += bandH + gap;
        const double pauseY = y;
        y += flagH + gap;
        const double autoY = y;
        y += flagH + gap;
        const double gainY = y;
        y += bandH + gap;
        const double axisY = y;
        const double height = axisY + 60;

        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(kWidth)
             << "\" height=\"" << Num(height) << "\" viewBox=\"0 0 " << Num(kWidth) << " "
             << Num(height) << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n"
             << "<style>text{font-size:12px;fill:#222222} .lane{font-size:13px} "
                ".small{font-size:10px;fill:#555555} .value{font-size:11px;fill:#ffffff} "
                ".mark{font-size:11px} .title{font-size:16px;font-weight:bold}</style>\n";
        Rect(0, 0, kWidth, height, "#ffffff");
        Text(kLeft, 24, title, "class=\"title\"");

        // The user's events: a line across every lane, the label above; events too close to
        // tell apart share one label.
        struct Label {
            double x;
            std::string text;
        };
        std::vector<Label> labels;
        for (const Series::Mark& mark : series_.events) {
            double x = X(mark.t);
            out_ << "<line x1=\"" << Num(x) << "\" x2=\"" << Num(x) << "\" y1=\""
                 << Num(kTop + kMarks - 4) << "\" y2=\"" << Num(axisY)
                 << "\" stroke=\"#888888\" stroke-dasharray=\"3,3\"/>\n";
            if (!labels.empty() && x - labels.back().x < 12) {
                labels.back().text += ", " + mark.label;
            } else {
                labels.push_back({x, mark.label});
            }
        }
        for (const Label& label : labels) {
            double ly = kTop + kMarks - 8;
            out_ << "<text x=\"" << Num(label.x + 3) << "\" y=\"" << Num(ly)
                 << "\" class=\"mark\" transform=\"rotate(-40 " << Num(label.x + 3) << " "
                 << Num(ly) << ")\">" << Escape(label.text) << "</text>\n";
        }

        LaneName(sensorY, sensorH, "sensor X, Y, Z");
        Sensor(sensorY, sensorH);
        LaneName(gravityY, bandH, "gravity direction");
        Steps(
            series_.gravity, gravityY, bandH, [](int v) { return std::string(DirectionColour(v)); },
            true);
        LaneName(displayY, bandH, "display rotation");
        Steps(
            series_.display, displayY, bandH, [](int v) { return std::string(DirectionColour(v)); },
            true);
        LaneName(pauseY, flagH, "paused");
        Steps(
            series_.paused, pauseY, flagH,
            [](int v) { return std::string(v == 1 ? "#7f7f7f" : ""); }, false);
        LaneName(autoY, flagH, "auto-pause holds");
        Steps(
            series_.autoPaused, autoY, flagH,
            [](int v) { return std::string(v == 1 ? "#b07aa1" : ""); }, false);
        LaneName(gainY, bandH, "antenna gain");
        Steps(
            series_.gain, gainY, bandH,
            [](int v) { return std::string(v == 1   ? "#edc948"
                                           : v == 0 ? "#76b7b2"
                                                    : ""); }, false);
        for (std::size_t i = 0; i < series_.gain.size(); ++i) {
            std::uint64_t to = i + 1 < series_.gain.size() ? series_.gain[i + 1].t : end_;
            int v = series_.gain[i].value;
            double x0 = X(series_.gain[i].t);
            double x1 = X(to);
            if (v >= 0 && x1 - x0 > 30) {
                Text((x0 + x1) / 2, gainY + bandH / 2 + 4, v == 1 ? "high" : "low",
                     "text-anchor=\"middle\" class=\"small\"");
            }
        }
        Axis(axisY);
        Text(kLeft, axisY + 36,
             "Colours: 0 blue, 90 orange, 180 green, 270 red, no direction grey. Black ticks in "
             "the sensor lane: failed reads.",
             "class=\"small\"");
        Text(kLeft, axisY + 50,
             "On a convertible in tablet mode the display turns to the mirror of the gravity "
             "direction (0 and 180, 90 and 270 swap).",
             "class=\"small\"");
        out_ << "</svg>\n";
        return out_.str();
    }

private:
    const Series& series_;
    std::uint64_t end_ = 1;
    std::ostringstream out_;
};

} // namespace

std::string DrawSvg(const Series& series, const std::string& title) {
    return Drawing(series).Run(title);
}

} // namespace vt
