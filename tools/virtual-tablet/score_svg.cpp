// The scores drawn: one row per way of deciding, the wrong-turn cost per hour on the left, latency
// of wanted turns on the right (the bar to the median, a whisker to the 95th percentile), and the
// missed turns written beside.
#include "score.h"
#include "svg.h"

#include <algorithm>
#include <cstdio>

namespace vt {

namespace {

// Each conversion in the format must take a double, as four doubles are passed whatever it names;
// snprintf ignores those left over. Output beyond 255 characters is cut off, so titles and names
// are joined on outside, where their length and any percent sign do no harm.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c, d);
    return buffer;
}

} // namespace

std::string DrawScoreSvg(const std::vector<ScoreRow>& rows, const std::string& title) {
    // Room for the longest name at some 7 pixels a character of the 12-pixel font.
    std::size_t longest = 0;
    for (const ScoreRow& r : rows) {
        longest = std::max(longest, r.name.size());
    }
    // The length counts bytes. Up to 52 the minimum holds (7 * 52 + 16 = 380); a name of 60 gives
    // 436.
    const double labelWidth = std::max(380.0, 7.0 * static_cast<double>(longest) + 16);
    const double panelWidth = 320;
    const double gap = 40;
    const double rowHeight = 22;
    const double top = 56;
    // The last 180 pixels hold the text that follows the longest whisker.
    const double width = labelWidth + 2 * panelWidth + gap + 180;
    const double height = top + rowHeight * static_cast<double>(rows.size()) + 30;
    // Both maxima start at 1, so the divisions below never meet zero when all rows score nothing,
    // and values under 1 are not stretched over the full panel.
    double mostWrong = 1;
    double mostLatency = 1;
    for (const ScoreRow& r : rows) {
        mostWrong = std::max(mostWrong, r.score.WrongCostPerHour());
        mostLatency =
            std::max(mostLatency, static_cast<double>(r.score.LatencyPercentile(95)) / 1000);
    }
    std::string svg = Format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" "
                             "height=\"%.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
                             width, height);
    svg += Format("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", width, height);
    svg += "<text x=\"10\" y=\"20\" font-size=\"15\" font-weight=\"bold\">" + SvgEscape(title) +
           "</text>\n";
    double left = labelWidth;
    double right = labelWidth + panelWidth + gap;
    svg += Format("<text x=\"%.0f\" y=\"44\">wrong-turn cost per hour</text>\n", left);
    svg += Format("<text x=\"%.0f\" y=\"44\">latency of wanted turns, s (median, 95th "
                  "percentile); missed</text>\n",
                  right);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TurnScore& s = rows[i].score;
        double y = top + rowHeight * static_cast<double>(i);
        // Blue marks the rows whose name holds neither word, grey the others. The match is
        // case-sensitive, so renaming a row can change its colour.
        bool orientix = rows[i].name.find("phone") == std::string::npos &&
                        rows[i].name.find("proxy") == std::string::npos;
        const char* colour = orientix ? "#2c7fb8" : "#999999";
        svg += Format("<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">", labelWidth - 8, y + 14) +
               SvgEscape(rows[i].name) + "</text>\n";
        // The costliest row fills the panel: with a maximum of 40, a cost of 10 gives 320 * 10 /
        // 40 = 80 pixels.
        double w = panelWidth * s.WrongCostPerHour() / mostWrong;
        svg += Format("<rect x=\"%.0f\" y=\"%.1f\" width=\"%.1f\" height=\"16\" fill=\"", left,
                      y + 2, w) +
               colour + "\"/>\n";
        svg += Format("<text x=\"%.1f\" y=\"%.1f\">%.1f</text>\n", left + w + 4, y + 14,
                      s.WrongCostPerHour());
        double median = static_cast<double>(s.LatencyPercentile(50)) / 1000;
        double p95 = static_cast<double>(s.LatencyPercentile(95)) / 1000;
        // Median and 95th percentile share one scale, so the whisker continues the bar: with a
        // maximum of 2 s, 0.5 s and 1.5 s end at 80 and 240 pixels.
        double wm = panelWidth * median / mostLatency;
        double wp = panelWidth * p95 / mostLatency;
        svg += Format("<rect x=\"%.0f\" y=\"%.1f\" width=\"%.1f\" height=\"16\" fill=\"", right,
                      y + 2, wm) +
               colour + "\"/>\n";
        // The bar covers y + 2 to y + 18, so y + 10 is its middle; the end stroke below reaches 5
        // pixels to either side of it.
        svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n",
                      right + wm, y + 10, right + wp, y + 10);
        svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n",
                      right + wp, y + 5, right + wp, y + 15);
        svg +=
            Format("<text x=\"%.1f\" y=\"%.1f\">%.2f / %.2f", right + wp + 4, y + 14, median, p95) +
            (s.missedTurns > 0 ? "; " + std::to_string(s.missedTurns) + " missed" : "") +
            "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace vt
