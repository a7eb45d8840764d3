/*
 * Turns run reports held as JSON into HTML pages with inline SVG plots, and into a plain text
 * table. Run draws one report; Table and Compare set several levels side by side and take their
 * rows from the same list of figures, so a figure added there shows up in both. A Chart is built
 * with its data range, gets its axes first and its data after, and is then closed and appended to
 * the page string. Nothing is shared between calls: each builds its own string and returns it.
 */
#include "game/bot/ReportPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace game::ReportPage {
using Json = nlohmann::ordered_json;

namespace {
// Works character by character over the input, so the ampersands it writes are not escaped a
// second time. The double quote is covered too, which makes the result fit for a double-quoted
// attribute as well as for text.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The precision is passed as an argument through the star in the format. Text longer than 47
// characters is cut by snprintf rather than written past the buffer.
std::string Number(double v, int decimals = 1) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

/// A level's name short enough for a plot's axis: its file name, cut to 20 characters.
std::string ShortName(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return (slash == std::string::npos ? name : name.substr(slash + 1)).substr(0, 20);
}

/// A median of counts may fall between two: it keeps its half.
std::string MedianText(double v, int decimals) { return Number(v, decimals == 0 && v != std::floor(v) ? 1 : decimals); }

// Picked by the level's index modulo 5, so a sixth level gets the first colour again. The modulus
// is written out where the palette is used and has to change with the number of colours here.
const char* const kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"};

/// A chart area in an SVG picture: data coordinates in, pixels out, with axes and ticks.
class Chart {
public:
    // An empty or reversed x range is widened to one unit, so that X never divides by zero.
    Chart(int width, int height, double x0, double x1, double y0, double y1)
        : w_(width), h_(height), x0_(x0), x1_(x1 > x0 ? x1 : x0 + 1), y0_(y0) {
        // Ticks at round steps (1, 2, 2.5 or 5 times a power of ten), the top on a tick.
        const double span = y1 > y0 ? y1 - y0 : 1.0;
        // Aims at about four steps over the span. For a span of 11.5, raw is 2.875 and power is 1;
        // raw is above 2.5 but not above 5, so the step is 5.
        const double raw = span / 4.0, power = std::pow(10.0, std::floor(std::log10(raw)));
        yStep_ = power * (raw <= power         ? 1
                          : raw <= 2 * power   ? 2
                          : raw <= 2.5 * power ? 2.5
                          : raw <= 5 * power   ? 5
                                               : 10);
        // Rounds the top up to a whole number of steps: a span of 11.5 with step 5 gives 2.3
        // steps, so 3, and the top is 15 above the bottom. The tiny subtraction keeps a quotient
        // that is whole but for rounding noise from gaining an extra step.
        y1_ = y0_ + std::ceil(span / yStep_ - 1e-9) * yStep_;
        svg_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w_) + "\" height=\"" +
               std::to_string(h_) + "\" viewBox=\"0 0 " + std::to_string(w_) + " " + std::to_string(h_) +
               "\" font-family=\"sans-serif\" font-size=\"11\">";
        svg_ += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
    }
    // Maps the data range onto the width between the margins: on a chart 900 wide, x0_ lands at
    // pixel 48 and x1_ at 886. Values outside the range are not clamped.
    double X(double x) const { return kLeft + (x - x0_) / (x1_ - x0_) * (w_ - kLeft - kRight); }
    // Flipped, because SVG pixels count downwards: on a chart 220 high, y0_ lands at pixel 190 and
    // y1_ at 14.
    double Y(double y) const { return h_ - kBottom - (y - y0_) / (y1_ - y0_) * (h_ - kTop - kBottom); }

    // Call it before drawing data: SVG paints in document order, so the grid lines then lie under
    // the curves and bars. Charts with one column per item pass false for xTicks and write their
    // own labels in that row.
    void Axes(const std::string& xLabel, const std::string& yLabel, bool xTicks = true) {
        const int decimals = yStep_ == std::floor(yStep_) ? 0 : yStep_ >= 0.1 ? 1 : 2;
        // The small allowance past the top keeps the last tick when repeated adding has pushed y
        // slightly above y1_.
        for (double y = y0_; y <= y1_ + yStep_ * 1e-6; y += yStep_) {
            Line(x0_, y, x1_, y, "#e4e4e4", 1);
            Text(kLeft - 4, Y(y) + 4, Number(y, decimals), "end", "#555");
        }
        for (int i = 0; i <= 4; ++i) {
            if (xTicks) {
                const double x = x0_ + (x1_ - x0_) * i / 4.0;
                Text(X(x), h_ - kBottom + 14, Number(x, 0), "middle", "#555");
            }
        }
        Raw("<line x1=\"" + Px(X(x0_)) + "\" y1=\"" + Px(Y(y0_)) + "\" x2=\"" + Px(X(x1_)) + "\" y2=\"" + Px(Y(y0_)) +
            "\" stroke=\"#333\"/>");
        Text((X(x0_) + X(x1_)) / 2, h_ - 4, xLabel, "middle", "#333");
        // Written out here because Text has no rotation. The turn is around the label's own anchor
        // point, so it stays centred on the axis and reads upwards.
        Raw("<text x=\"12\" y=\"" + Px((Y(y0_) + Y(y1_)) / 2) +
            "\" fill=\"#333\" text-anchor=\"middle\" transform=\"rotate(-90 12 " + Px((Y(y0_) + Y(y1_)) / 2) + ")\">" +
            Escaped(yLabel) + "</text>");
    }
    // Takes data coordinates, unlike Text, which takes pixels. The extra attributes go into the
    // tag as they are, so they must begin with a space and be valid markup.
    void Line(double xa, double ya, double xb, double yb, const std::string& color, double width,
              const std::string& extra = "") {
        Raw("<line x1=\"" + Px(X(xa)) + "\" y1=\"" + Px(Y(ya)) + "\" x2=\"" + Px(X(xb)) + "\" y2=\"" + Px(Y(yb)) +
            "\" stroke=\"" + color + "\" stroke-width=\"" + Number(width) + "\"" + extra + "/>");
    }
    void Polyline(const std::vector<std::pair<double, double>>& points, const std::string& color, bool steps = false) {
        std::string d;
        for (size_t i = 0; i < points.size(); ++i) {
            // Adds a corner at the new x with the previous y, so a value holds until the next
            // sample: (0,2) and (1,5) are drawn as (0,2), (1,2), (1,5).
            if (steps && i > 0) d += Px(X(points[i].first)) + "," + Px(Y(points[i - 1].second)) + " ";
            d += Px(X(points[i].first)) + "," + Px(Y(points[i].second)) + " ";
        }
        Raw("<polyline fill=\"none\" stroke=\"" + color + "\" stroke-width=\"2\" points=\"" + d + "\"/>");
    }
    // The bar is centred on x, its width is in data units, and it stands on the bottom of the
    // chart. The value must not be below y0_, as an SVG rectangle cannot have a negative height.
    void Bar(double x, double width, double value, const std::string& color) {
        Raw("<rect x=\"" + Px(X(x - width / 2)) + "\" y=\"" + Px(Y(value)) + "\" width=\"" +
            Px(X(x + width / 2) - X(x - width / 2)) + "\" height=\"" + Px(Y(y0_) - Y(value)) + "\" fill=\"" + color +
            "\"/>");
    }
    // The radius is in pixels. The fill is partly transparent, so overlapping dots look darker.
    void Dot(double x, double y, const std::string& color, double r = 3.5) {
        Raw("<circle cx=\"" + Px(X(x)) + "\" cy=\"" + Px(Y(y)) + "\" r=\"" + Number(r) + "\" fill=\"" + color +
            "\" fill-opacity=\"0.7\"/>");
    }
    /// At pixel coordinates.
    void Text(double px, double py, const std::string& text, const char* anchor, const std::string& color) {
        Raw("<text x=\"" + Px(px) + "\" y=\"" + Px(py) + "\" fill=\"" + color + "\" text-anchor=\"" + anchor + "\">" +
            Escaped(text) + "</text>");
    }
    // Appends without escaping; callers that put in outside text pass it through Escaped first.
    void Raw(const std::string& s) { svg_ += s; }
    // Returns a closed copy and leaves svg_ itself open.
    std::string Done() { return svg_ + "</svg>"; }

    // The left margin holds the tick values and the rotated label, the bottom one the tick row and
    // the x label. Public because Run places its gate labels relative to kTop.
    static constexpr double kLeft = 48, kRight = 14, kTop = 14, kBottom = 30;

private:
    static std::string Px(double v) { return Number(v, 1); }
    int w_, h_;
    double x0_, x1_, y0_, y1_ = 1, yStep_ = 1;
    std::string svg_;
};

// Escapes the title itself, so pass it raw. The body is left open for the caller to fill and
// close.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escaped(title) +
           "</title><style>body{font-family:sans-serif;margin:24px;color:#222;background:#f6f6f4}"
           "h1{font-size:22px}h2{font-size:16px;margin-top:28px}table{border-collapse:collapse;background:#fff}"
           "td,th{border:1px solid #ccc;padding:4px 10px;text-align:right}th{background:#eee}"
           "td:first-child,th:first-child{text-align:left}.row{display:flex;gap:18px;flex-wrap:wrap}"
           "svg{border:1px solid #ddd}.key span{display:inline-block;width:12px;height:12px;margin:0 4px 0 12px}"
           "</style></head><body>\n<h1>" +
           Escaped(title) + "</h1>\n";
}

// Never returns less than floor, which is also the result for an empty list; an entry without the
// key counts as 0. Callers use a floor of 1 to keep an axis from collapsing.
double Max(const Json& list, const char* key, double floor) {
    double m = floor;
    for (const Json& e : list) m = std::max(m, e.value(key, 0.0));
    return m;
}

/// The figures that a designer compares across seeds, by name and how each is read from a report.
struct Figure {
    const char* name;
    // A plain function pointer, so the lambdas in the list below cannot capture anything.
    double (*read)(const Json&);
    int decimals;
};
// The order here is the order of the rows in Table and Compare and of the small charts in Compare.
const Figure kFigures[] = {
    {"boxes destroyed", [](const Json& r) { return r.value("boxesDestroyed", 0.0); }, 0},
    {"diamonds", [](const Json& r) { return r.value("diamonds", 0.0); }, 0},
    {"cups placed", [](const Json& r) { return r["cups"].value("placed", 0.0); }, 0},
    {"cups removed", [](const Json& r) { return r["cups"].value("removed", 0.0); }, 0},
    {"gates taken", [](const Json& r) { return r.value("gatesTaken", 0.0); }, 0},
    {"run length (s)", [](const Json& r) { return r.value("runLength", 0.0); }, 1},
};

// One value per run in the order of the reports; Compare places its dots by that order.
std::vector<double> Values(const LevelRuns& level, const Figure& f) {
    std::vector<double> v;
    for (const Json& r : level.reports) v.push_back(f.read(r));
    return v;
}

// The map sorts by outcome name, so the listing does not depend on the order of the runs.
std::map<std::string, int> Outcomes(const LevelRuns& level) {
    std::map<std::string, int> counts;
    for (const Json& r : level.reports) ++counts[r.value("outcome", std::string("?"))];
    return counts;
}
}  // namespace

// Takes a copy because it sorts, which leaves the caller's order and iterators intact. For 1, 3,
// 4, 10 it returns 3.5.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string Run(const Json& report) {
    std::string title = "Run report: " + report.value("level", std::string("level"));
    // A run without a seed carries a null here, and the title then leaves the seed out.
    if (report.contains("seed") && !report["seed"].is_null()) title += ", seed " + report["seed"].dump();
    std::string page = Head(title);
    // The fields read with square brackets must exist in the report: on a const json that operator
    // has no fallback, whereas value() supplies a default.
    page +=
        "<table><tr><th>outcome</th><th>run length</th><th>diamonds</th><th>boxes destroyed</th>"
        "<th>boxes left</th><th>gates taken / met</th><th>bottles filled / collected</th>"
        "<th>cups placed / removed</th><th>pain healed</th></tr><tr><td>" +
        Escaped(report.value("outcome", std::string("?"))) + "</td><td>" + Number(report.value("runLength", 0.0)) +
        " s</td><td>" + report["diamonds"].dump() + "</td><td>" + report["boxesDestroyed"].dump() + "</td><td>" +
        report["boxesLeft"].dump() + "</td><td>" + report["gatesTaken"].dump() + " / " + report["gatesMet"].dump() +
        "</td><td>" + report["bottles"]["filled"].dump() + " / " + report["bottles"]["collected"].dump() + "</td><td>" +
        report["cups"]["placed"].dump() + " / " + report["cups"]["removed"].dump() + "</td><td>" +
        Number(report["pain"].value("healed", 0.0), 2) + " (" + report["pain"]["spotsHealed"].dump() +
        " spots)</td></tr></table>\n";

    const Json& timeline = report["timeline"];
    const Json& gates = report["gates"];
    const double length = Max(timeline, "distance", 1.0);
    // Gates stand at world z; the timeline's distance counts from the avatar's start.
    const double startZ = report.value("startZ", 0.0);

    // Draws one sampled quantity against distance, with the gates of one kind over the same axis.
    // The kind must be spelt as the report spells it, or no gate matches.
    const auto alongTrack = [&](const char* key, const char* label, const char* color, const char* kind) {
        Chart c(900, 220, 0.0, length, 0.0, Max(timeline, key, 1.0) * 1.15);
        c.Axes("distance along the track", label);
        // Counts only the taken gates, as passed ones get no label; the rows sit 10, 22 and 34
        // pixels below the top margin.
        int labelled = 0;
        for (const Json& g : gates) {
            if (g.value("kind", std::string()) != kind) continue;
            const double d = g.value("z", 0.0) - startZ;
            const bool taken = g.value("taken", false);
            const int value = g.value("value", 0);
            const std::string mark = taken ? (value >= 0 ? "#2ca02c" : "#d62728") : "#bbbbbb";
            // Gates go in before the curve, so the curve stays visible where they cross.
            c.Line(d, 0.0, d, Max(timeline, key, 1.0) * 1.15, mark, taken ? 2 : 1,
                   taken ? "" : " stroke-dasharray=\"3,3\"");
            // Three rows of labels, so that gates close together stay readable.
            if (taken)
                c.Text(c.X(d) + 2, Chart::kTop + 10 + 12 * (labelled++ % 3),
                       (value >= 0 ? "+" : "") + std::to_string(value), "start", mark);
        }
        std::vector<std::pair<double, double>> points;
        for (const Json& s : timeline) points.emplace_back(s.value("distance", 0.0), s.value(key, 0.0));
        c.Polyline(points, color, true);
        return c.Done();
    };
    page +=
        "<h2>Fire rate along the track (gates of its kind marked: taken solid with their value, passed "
        "dashed)</h2>\n" +
        alongTrack("rate", "shots per second", "#1f77b4", "Rate") + "\n";
    page += "<h2>Range along the track</h2>\n" + alongTrack("range", "range", "#9467bd", "Range") + "\n";

    {
        const double t1 = std::max(report.value("time", 1.0), 1.0);
        Chart c(900, 200, 0.0, t1, 0.0, std::max(Max(timeline, "diamonds", 1.0), 1.0) * 1.2);
        c.Axes("seconds", "diamonds");
        std::vector<std::pair<double, double>> points;
        for (const Json& s : timeline) points.emplace_back(s.value("t", 0.0), s.value("diamonds", 0.0));
        c.Polyline(points, "#ff7f0e", true);
        page += "<h2>Diamonds over time</h2>\n" + c.Done() + "\n";
    }
    {
        const Json& lines = report["lines"];
        // Scaled by the boxes a line started with, not by those left, so a bar's height shows how
        // much of the fullest line still stands.
        const double most = std::max(Max(lines, "boxes", 1.0), 1.0);
        // Half a unit of room on both sides lets bars sit on whole numbers: three lines give a
        // range from 0.5 to 3.5.
        Chart c(900, 200, 0.5, double(lines.size()) + 0.5, 0.0, most);
        c.Axes("line of the end wall, from the front", "boxes left", false);
        int i = 1;
        for (const Json& l : lines) {
            c.Bar(i, 0.6, l.value("left", 0.0), "#8c564b");
            // Puts the number where Axes would have put its tick text, which is switched off for
            // this chart.
            c.Text(c.X(i), c.Y(0) + 14, std::to_string(i), "middle", "#555");
            ++i;
        }
        page += "<h2>Boxes left per line at the end</h2>\n" + c.Done() + "\n";
    }
    return page + "</body></html>\n";
}

std::string Table(const std::vector<LevelRuns>& levels) {
    std::vector<std::string> heads;
    // The least column width; a longer heading widens all the columns.
    size_t width = 26;
    for (const LevelRuns& l : levels) {
        heads.push_back(l.name + " (" + std::to_string(l.reports.size()) + " runs)");
        width = std::max(width, heads.back().size());
    }
    const auto cell = [&](const std::string& text) {
        // The min keeps the unsigned subtraction from wrapping round when the text is wider than
        // the column; such a text is not cut and pushes the rest of its row to the right.
        return " | " + text + std::string(width - std::min(width, text.size()), ' ');
    };
    const auto label = [](const std::string& text) {
        return text + std::string(18 - std::min<size_t>(18, text.size()), ' ');
    };
    std::string out = label("");
    for (const std::string& h : heads) out += cell(h);
    out += "\n";
    for (const Figure& f : kFigures) {
        out += label(f.name);
        for (const LevelRuns& l : levels) {
            std::vector<double> v = Values(l, f);
            // Besides showing that there is nothing to report, this guards the code below, which
            // dereferences the smallest and largest element.
            if (v.empty()) {
                out += cell("-");
                continue;
            }
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            out += cell("median " + MedianText(Median(v), f.decimals) + " [" + Number(*lo, f.decimals) + " - " +
                        Number(*hi, f.decimals) + "]");
        }
        out += "\n";
    }
    out += label("outcomes");
    for (const LevelRuns& l : levels) {
        std::string text;
        for (const auto& [name, count] : Outcomes(l))
            text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
        out += cell(text);
    }
    return out + "\n";
}

std::string Compare(const std::vector<LevelRuns>& levels) {
    std::string title = "Balance: ";
    for (size_t i = 0; i < levels.size(); ++i) title += (i ? " vs " : "") + levels[i].name;
    std::string page = Head(title);
    page += "<div class=\"key\">";
    // The same index picks the colour of a level's dots and bars further down, so this key holds
    // for all the charts.
    for (size_t i = 0; i < levels.size(); ++i)
        page += "<span style=\"background:" + std::string(kPalette[i % 5]) + "\"></span>" + Escaped(levels[i].name);
    page += "</div>\n<h2>Median and spread over the runs</h2>\n<table><tr><th></th>";
    for (const LevelRuns& l : levels)
        page += "<th>" + Escaped(l.name) + " (" + std::to_string(l.reports.size()) + " runs)</th>";
    page += "</tr>";
    for (const Figure& f : kFigures) {
        page += "<tr><td>" + std::string(f.name) + "</td>";
        for (const LevelRuns& l : levels) {
            std::vector<double> v = Values(l, f);
            if (v.empty()) {
                page += "<td>-</td>";
                continue;
            }
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            page += "<td>" + MedianText(Median(v), f.decimals) + " <small>(" + Number(*lo, f.decimals) + " to " +
                    Number(*hi, f.decimals) + ")</small></td>";
        }
        page += "</tr>";
    }
    page += "<tr><td>outcomes</td>";
    for (const LevelRuns& l : levels) {
        std::string cell;
        for (const auto& [name, count] : Outcomes(l))
            cell += (cell.empty() ? "" : ", ") + name + " " + std::to_string(count);
        page += "<td>" + Escaped(cell) + "</td>";
    }
    page += "</tr></table>\n<h2>Every run, level by level (the bar is the median)</h2>\n<div class=\"row\">";
    for (const Figure& f : kFigures) {
        // One scale for all levels of a figure, so that their dots can be compared by height.
        double top = 1.0;
        for (const LevelRuns& l : levels)
            for (double v : Values(l, f)) top = std::max(top, v);
        Chart c(280, 200, 0.5, double(levels.size()) + 0.5, 0.0, top * 1.15);
        c.Axes(f.name, "", false);
        for (size_t i = 0; i < levels.size(); ++i) {
            const std::vector<double> v = Values(levels[i], f);
            const double x = double(i + 1);
            // The offsets run evenly from -0.25 to 0.25 in run order: three runs land at -0.25, 0
            // and 0.25, and a single run stays in the middle.
            for (size_t k = 0; k < v.size(); ++k) {
                // Spread sideways by run so equal values stay countable.
                const double jitter = v.size() > 1 ? (double(k) / double(v.size() - 1) - 0.5) * 0.5 : 0.0;
                c.Dot(x + jitter, v[k], kPalette[i % 5]);
            }
            const double m = Median(v);
            // Wider than the spread of the dots, so the median sticks out on both sides of them.
            c.Line(x - 0.35, m, x + 0.35, m, "#222", 2);
            c.Text(c.X(x), c.Y(0) + 14, ShortName(levels[i].name), "middle", "#555");
        }
        page += c.Done();
    }
    page += "</div>\n<h2>Boxes left per line at the end (median over the runs)</h2>\n";
    size_t lineCount = 0;
    double most = 1.0;
    for (const LevelRuns& l : levels)
        for (const Json& r : l.reports) {
            // Runs may differ in their number of lines; the chart has room for the longest.
            lineCount = std::max(lineCount, r["lines"].size());
            most = std::max(most, Max(r["lines"], "boxes", 1.0));
        }
    Chart c(900, 220, 0.5, double(std::max<size_t>(lineCount, 1)) + 0.5, 0.0, most);
    c.Axes("line of the end wall, from the front", "boxes left", false);
    // The bars of one line share 0.7 of a unit, which leaves a gap before the next line's group.
    // The max avoids dividing by zero when there are no levels.
    const double width = 0.7 / double(std::max<size_t>(levels.size(), 1));
    for (size_t line = 0; line < lineCount; ++line) {
        for (size_t i = 0; i < levels.size(); ++i) {
            // Only runs that have this line count towards its median. If a level has none, the
            // median is 0 and the bar has no height.
            std::vector<double> left;
            for (const Json& r : levels[i].reports)
                if (line < r["lines"].size()) left.push_back(r["lines"][line].value("left", 0.0));
            const double x = double(line + 1) - 0.35 + width * (double(i) + 0.5);
            c.Bar(x, width * 0.9, Median(left), kPalette[i % 5]);
        }
        c.Text(c.X(double(line + 1)), c.Y(0) + 14, std::to_string(line + 1), "middle", "#555");
    }
    page += c.Done() + "\n</body></html>\n";
    return page;
}

}  // namespace game::ReportPage
