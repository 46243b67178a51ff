/*
 * Writes the fleet as one HTML page with inline SVG charts, plus a separate page for each of the
 * worst calls. WriteFleetPage sets the order of the sections and reads finished totals from
 * FleetGroups. The table and curve writers take lists of sides, so the same code serves the whole
 * fleet (one side) and a comparison (two). Charts share Plot for turning values into pixels and
 * RoundAxis for their scales. WriteWorst is the one section that opens files of its own, and so
 * the one that can fail.
 */
#include "fleet_page.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "html_writer.h"
#include "output_file.h"
#include "page_file.h"

namespace kez::report {

// Puts the call pages beside the main page: "out/fleet.html" with n = 3 gives
// "out/fleet-call-3.html".
std::string WorstCallPagePath(const std::string& pagePath, std::size_t n) {
    std::string base = pagePath;
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t dot = base.rfind('.');
    // A dot counts as an extension just after the last slash. In "out.d/fleet" the dot is at 3 and
    // the slash at 5, so nothing is cut.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return base + "-call-" + std::to_string(n) + ".html";
}

namespace {

// A file name beside the page as a link that means that file and nothing else: every byte
// but the unreserved ones percent-encoded ('#', '?', '%', ':' included), after "./", so that
// a page named like a scheme ("javascript:...") links to its file too.
std::string RelativeLink(const std::string& fileName) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string link = "./";
    // The byte is taken as unsigned so that values from 0x80 up give a table index of 8 to 15
    // below, not a negative one. "a b#.html" becomes "./a%20b%23.html".
    for (unsigned char c : fileName) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '~' || c == '-') {
            link += char(c);
        } else {
            link += '%';
            link += kHex[c >> 4];
            link += kHex[c & 15];
        }
    }
    return link;
}

}  // namespace

namespace {

// The class names here must match those the writers below put on their tables, cells and SVG
// elements; "n bad" is what turns a figure red.
const char kStyle[] =
    "<style>"
    "table.fleet{border-collapse:collapse;font-size:13px;margin:4px 0 12px}"
    "table.fleet th{text-align:left;background:#eef2f6;padding:4px 10px;font-weight:bold}"
    "table.fleet td{padding:3px 10px;border-bottom:1px solid #edf0f3;white-space:nowrap}"
    "table.fleet td.n{text-align:right;font-family:'DejaVu Sans Mono',monospace}"
    "table.fleet td.n.bad{color:#b3261e;font-weight:bold}"
    "table.fleet td.id{font-family:'DejaVu Sans Mono',monospace}"
    "table.fleet th.side{background:#dde7f3}"
    "svg .axis{stroke:#9aa5b1;stroke-width:1}svg .grid{stroke:#e3e8ee;stroke-width:1}"
    "svg .limit{stroke:#c62828;stroke-width:1;stroke-dasharray:4 3}"
    "svg text.small{font-size:10px;fill:#5b6673}"
    "div.legend{font-size:12px;color:#33404d}div.legend b{display:inline-block;width:18px;height:3px;"
    "vertical-align:middle;margin:0 4px 0 10px}"
    "</style>\n";

// Curves and their legends index this table the same way, which is what ties a name to its line.
const char* const kColours[] = {"#3b7dd8", "#d9822b", "#6c8f3b", "#8e44ad"};

std::string Fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string PctText(uint64_t part, uint64_t whole) {
    return whole ? Fixed(100.0 * double(part) / double(whole), 1) : "-";
}

// The long percent unit is shortened and set without a space, as in "12%"; other units follow a
// space, so the unit "ms" gives "350 ms".
std::string WithUnit(uint64_t v, const FleetMeasure& m) {
    const std::string unit = std::strcmp(m.unit, "% of samples") == 0 ? "%" : m.unit;
    return std::to_string(v) + (unit == "%" ? "" : " ") + unit;
}

// A round top for an axis that must reach v: at most six steps of 1, 2 or 5 times a power of ten.
void RoundAxis(double v, double& top, double& step) {
    // Zero or less is treated as 1, so the axis has a height and the power-of-ten loops end.
    if (v <= 0) v = 1;
    double p = 1;
    while (p * 10 <= v) p *= 10;
    while (p > v) p /= 10;
    // p is now the largest power of ten not above v, and the first step that needs at most six
    // divisions wins. For v = 37, p is 10: steps 1, 2 and 5 need 37, 18.5 and 7.4 divisions, step
    // 10 needs 3.7, and the top becomes 40.
    for (double m : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0}) {
        step = m * p;
        if (step >= 1 && v / step <= 6) break;
    }
    // For a very small v even 10 * p stays below 1; the step is then 1, so that labels remain
    // whole numbers.
    if (step < 1) step = 1;
    // Rounds up to a whole number of steps. The small subtraction keeps an exact multiple where it
    // is: v = 100 with step 20 gives 100, not 120.
    top = step * double(uint64_t((v + step - 1e-9) / step));
    // Makes up for that subtraction when v lies just above a multiple.
    if (top < v) top += step;
}

// Whole numbers lose their decimals: 2 prints as "2", 2.5 as "2.5".
std::string Num(double v) { return v == double(int64_t(v)) ? std::to_string(int64_t(v)) : Fixed(v, 1); }

// The drawing area inside its margins, with the scale of both axes. By default x runs from pixel
// 46 to 328 and y from 136 at zero up to 10 at yTop. xTop and yTop must not be zero, since X and Y
// divide by them.
struct Plot {
    int width = 340, height = 170, left = 46, right = 12, top = 10, bottom = 34;
    double xTop = 1, xStep = 1, yTop = 100, yStep = 25;
    // Values past the top are held at the edge of the plot, so a curve cannot run out of it.
    double X(double v) const { return left + (width - left - right) * std::min(v, xTop) / xTop; }
    // SVG counts y downward, so the scaled height is subtracted from the baseline.
    double Y(double v) const { return height - bottom - (height - top - bottom) * std::min(v, yTop) / yTop; }
};

void Axes(std::ostream& out, const Plot& p, const std::string& xLabel, const std::string& yLabel,
          const std::vector<std::string>* xNames = nullptr) {
    // The tolerance keeps the line at yTop if repeated additions land slightly above it.
    for (double y = 0; y <= p.yTop + 1e-9; y += p.yStep)
        out << "<line class=\"grid\" x1=\"" << p.left << "\" x2=\"" << p.width - p.right << "\" y1=\"" << p.Y(y)
            << "\" y2=\"" << p.Y(y) << "\"/><text class=\"small\" x=\"" << p.left - 4 << "\" y=\"" << p.Y(y) + 3
            << "\" text-anchor=\"end\">" << Num(y) << "</text>\n";
    // Names sit at their index, so xTop must be the last index. With 11 days, every is 3: days 0,
    // 3 and 6 are named, 9 is dropped as too close to the end, and 10 is named. The label leaves
    // out the first five characters, so a name must have at least that many.
    if (xNames) {
        // Day names: the first, the last and a few between, so that they do not overlap.
        const std::size_t n = xNames->size(), every = std::max<std::size_t>(1, (n + 4) / 5);
        // The last day is named unless the one before it was named too close.
        for (std::size_t i = 0; i < n; ++i)
            if ((i % every == 0 && n - 1 - i > every / 2) || i + 1 == n)
                out << "<text class=\"small\" x=\"" << p.X(double(i)) << "\" y=\"" << p.height - p.bottom + 13
                    << "\" text-anchor=\"" << (i + 1 == n && n > 1 ? "end" : "middle") << "\">"
                    << HtmlEscape((*xNames)[i].substr(5)) << "</text>\n";
    } else {
        for (double x = 0; x <= p.xTop + 1e-9; x += p.xStep)
            out << "<line class=\"axis\" x1=\"" << p.X(x) << "\" x2=\"" << p.X(x) << "\" y1=\"" << p.height - p.bottom
                << "\" y2=\"" << p.height - p.bottom + 4 << "\"/><text class=\"small\" x=\"" << p.X(x) << "\" y=\""
                << p.height - p.bottom + 14 << "\" text-anchor=\"middle\">" << Num(x) << "</text>\n";
    }
    out << "<line class=\"axis\" x1=\"" << p.left << "\" x2=\"" << p.width - p.right << "\" y1=\""
        << p.height - p.bottom << "\" y2=\"" << p.height - p.bottom << "\"/><line class=\"axis\" x1=\"" << p.left
        << "\" x2=\"" << p.left << "\" y1=\"" << p.top << "\" y2=\"" << p.height - p.bottom << "\"/>\n";
    // The y label is turned around its own anchor point, so it stays in place beside the axis.
    out << "<text class=\"small\" x=\"" << (p.left + p.width - p.right) / 2 << "\" y=\"" << p.height - 4
        << "\" text-anchor=\"middle\">" << HtmlEscape(xLabel) << "</text><text class=\"small\" x=\"10\" y=\""
        << (p.top + p.height - p.bottom) / 2 << "\" text-anchor=\"middle\" transform=\"rotate(-90 10 "
        << (p.top + p.height - p.bottom) / 2 << ")\">" << HtmlEscape(yLabel) << "</text>\n";
}

// Opens the SVG element and leaves it open; the caller draws into it and writes the closing tag.
void SvgBegin(std::ostream& out, const Plot& p, const std::string& cls, const std::string& key,
              const std::string& title) {
    out << "<svg class=\"" << cls << "\" data-field=\"" << HtmlEscape(key) << "\" width=\"" << p.width << "\" height=\""
        << p.height << "\" viewBox=\"0 0 " << p.width << " " << p.height
        << "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\"><title>" << HtmlEscape(title) << "</title>\n";
}

// The share of calls at most x, as a step line per set of values (one, or the two sides of
// --compare), up to a round value past the highest p99.
void WriteCdf(std::ostream& out, const FleetMeasure& m, const std::vector<const ExactValues*>& sets) {
    Plot p;
    double reach = 0;
    // Reaching for the p99 and not the maximum keeps a few extreme calls from squeezing the curve
    // against the left edge.
    for (const ExactValues* v : sets) reach = std::max(reach, double(v->Percentile(99)));
    // A percentage axis reaches for at least 10, so tiny shares are not blown up, and for no more
    // than 100.
    if (std::strcmp(m.unit, "% of samples") == 0) reach = std::min(100.0, std::max(reach, 10.0));
    // The limit stretches the axis if it is below four times the reach. With a reach of 50, a
    // limit of 150 is taken in and the axis ends at 150; a limit of 300 is left out.
    RoundAxis(std::max(reach, double(m.limit && m.limit < reach * 4 ? m.limit : 0)), p.xTop, p.xStep);
    SvgBegin(out, p, "cdf", m.key, std::string(m.label) + ": share of calls at most a value");
    Axes(out, p, m.unit, "% of calls");
    // A limit beyond the axis would be held at the right edge by X and shown at a wrong value, so
    // it is not drawn.
    if (m.limit && m.limit <= p.xTop)
        out << "<line class=\"limit\" x1=\"" << p.X(m.limit) << "\" x2=\"" << p.X(m.limit) << "\" y1=\"" << p.top
            << "\" y2=\"" << p.height - p.bottom << "\"><title>the verdict's limit</title></line>\n";
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const ExactValues& v = *sets[s];
        // An empty set has no curve, and its count would be a zero divisor below.
        if (!v.Count()) continue;
        std::ostringstream d;
        d.precision(5);
        double y = p.Y(0);
        uint64_t seen = 0;
        d << "M" << p.X(0) << " " << y;
        // Each value adds a level stretch at the old share, then a rise to the new one. For the
        // values 10, 10, 30 and 40 the curve rises to 50% at 10, 75% at 30 and 100% at 40.
        for (const auto& e : v.Distinct()) {
            const double x = p.X(double(e.first));
            seen += e.second;
            d << " L" << x << " " << y;
            y = p.Y(100.0 * double(seen) / double(v.Count()));
            d << " L" << x << " " << y;
            // Later values would all be drawn on the right edge, so the first one at or past it
            // ends the curve.
            if (double(e.first) >= p.xTop) break;
        }
        // Carries the last share to the right edge when the values end before it.
        d << " L" << p.X(p.xTop) << " " << y;
        out << "<path d=\"" << d.str() << "\" fill=\"none\" stroke=\"" << kColours[s % 4]
            << "\" stroke-width=\"2\"/>\n";
    }
    out << "</svg>\n";
}

// heads and sides run in parallel: the heading at an index names the side at the same index. The
// side class marks headings when there are several sides.
void WriteMeasureTable(std::ostream& out, const std::vector<std::string>& heads,
                       const std::vector<const GroupStats*>& sides) {
    out << "<table class=\"fleet measures\"><tr><th>measure</th><th>unit</th>";
    for (const std::string& h : heads) {
        const std::string side = heads.size() > 1 ? " class=\"side\"" : "";
        out << "<th" << side << ">" << HtmlEscape(h) << " calls</th><th" << side << ">p50</th><th" << side
            << ">p90</th><th" << side << ">p99</th>";
    }
    out << "<th>verdict's limit</th></tr>\n";
    for (std::size_t k = 0; k < FleetMeasures().size(); ++k) {
        const FleetMeasure& m = FleetMeasures()[k];
        out << "<tr><td>" << HtmlEscape(m.label) << "</td><td>" << HtmlEscape(m.unit) << "</td>";
        for (const GroupStats* g : sides) {
            const ExactValues& v = g->measures[k];
            out << "<td class=\"n\">" << v.Count() << "</td>";
            for (unsigned pc : kPercentiles) {
                const uint64_t x = v.Percentile(pc);
                // Red means strictly over the limit; a percentile equal to it stays plain. A limit
                // of 0 stands for no limit. Without values the percentile is 0, so the dash is not
                // red.
                out << "<td class=\"n" << (m.limit && x > m.limit ? " bad" : "") << "\">"
                    << (v.Count() ? WithUnit(x, m) : "-") << "</td>";
            }
        }
        out << "<td>" << (m.limit ? WithUnit(m.limit, m) : "") << "</td></tr>\n";
    }
    out << "</table>\n";
}

// names and sides must have the same order, since the legend colours by place in names and
// WriteCdf by place in the sets. A single side gets no legend.
void WriteCdfs(std::ostream& out, const std::vector<const GroupStats*>& sides, const std::vector<std::string>& names) {
    if (names.size() > 1) {
        out << "<div class=\"legend\">";
        for (std::size_t s = 0; s < names.size(); ++s)
            out << "<b style=\"background:" << kColours[s % 4] << "\"></b>" << HtmlEscape(names[s]);
        out << " <span>(dashed red: the verdict's limit)</span></div>\n";
    }
    out << "<div class=\"charts\">\n";
    for (std::size_t k = 0; k < FleetMeasures().size(); ++k) {
        const FleetMeasure& m = FleetMeasures()[k];
        std::vector<const ExactValues*> sets;
        // Takes pointers into the groups' own statistics, so that the value counts are not copied
        // for each chart.
        for (const GroupStats* g : sides) sets.push_back(&g->measures[k]);
        out << "<figure><figcaption>" << HtmlEscape(m.label) << "<br><span>share of calls at most a value, in "
            << HtmlEscape(m.unit) << "</span></figcaption>\n";
        WriteCdf(out, m, sets);
        out << "</figure>\n";
    }
    out << "</div>\n";
}

// Expects at least one grouping field; WriteFleetPage checks that first. The heading columns and
// the parts of a group's key follow the same field order.
void WriteBreakdown(std::ostream& out, const FleetGroups& groups) {
    std::string by;
    for (std::size_t f : groups.By()) by += (by.empty() ? "" : ", ") + std::string(FleetFields()[f].label);
    out << "<h2>By " << HtmlEscape(by) << "</h2>\n<table class=\"fleet breakdown\"><tr>";
    for (std::size_t f : groups.By()) out << "<th>" << HtmlEscape(FleetFields()[f].label) << "</th>";
    out << "<th>calls</th><th>bad</th>";
    for (const FleetMeasure& m : FleetMeasures())
        out << "<th>" << HtmlEscape(m.label) << "<br><small>p50 / p90 / p99, " << HtmlEscape(m.unit) << "</small></th>";
    out << "</tr>\n";
    for (const auto& g : groups.Groups()) {
        out << "<tr>";
        for (const std::string& k : g.first) out << "<td>" << (k.empty() ? "(none)" : HtmlEscape(k)) << "</td>";
        // Compares the two bad shares by cross-multiplying, without division. If 10 of 100 fleet
        // calls are bad, a group of 20 compares bad * 100 with 20 * 10 * 3 / 2 = 300: 3 bad calls
        // stay plain, 4 turn red.
        const bool worse = g.second.withData && groups.All().withData &&
                           g.second.bad * groups.All().withData > g.second.withData * groups.All().bad * 3 / 2;
        out << "<td class=\"n\">" << g.second.calls << "</td><td class=\"n" << (worse ? " bad" : "") << "\">"
            << PctText(g.second.bad, g.second.withData) << "%</td>";
        for (std::size_t k = 0; k < FleetMeasures().size(); ++k) {
            const ExactValues& v = g.second.measures[k];
            const FleetMeasure& m = FleetMeasures()[k];
            // The three percentiles share one cell, and the p90 alone decides its colour.
            out << "<td class=\"n" << (m.limit && v.Percentile(90) > m.limit ? " bad" : "") << "\">";
            if (v.Count())
                out << v.Percentile(50) << " / " << v.Percentile(90) << " / " << v.Percentile(99);
            else
                out << "-";
            out << "</td>";
        }
        out << "</tr>\n";
    }
    out << "</table>\n<p class=\"note\">Red: a bad share half again the fleet's, or a p90 over the verdict's "
           "limit.</p>\n";
}

// One line per percentile across the days, and the bad share per day.
void WriteDays(std::ostream& out, const FleetGroups& groups) {
    // The names and statistics are filled in one pass, so an index means the same day in both and
    // in each series below.
    std::vector<std::string> days;
    std::vector<const GroupStats*> stats;
    for (const auto& d : groups.Days()) {
        days.push_back(d.first);
        stats.push_back(&d.second);
    }
    out << "<h2>Per day (UTC)</h2>\n<div class=\"legend\"><b style=\"background:" << kColours[0]
        << "\"></b>p50<b style=\"background:" << kColours[1] << "\"></b>p90<b style=\"background:" << kColours[3]
        << "\"></b>p99</div>\n<div class=\"charts\">\n";
    // Draws one chart over the shared days. A series must have one value per day, in the same
    // order, because its index is the x position.
    auto chart = [&](const std::string& key, const std::string& title, const std::string& unit,
                     const std::vector<std::vector<double>>& series) {
        Plot p;
        // The last day's index is the right edge. At least 1 is kept, since a single day would
        // otherwise give a zero divisor in X.
        p.xTop = double(std::max<std::size_t>(days.size() - 1, 1));
        double reach = 0;
        for (const auto& s : series)
            for (double y : s) reach = std::max(reach, y);
        // If all values are zero, RoundAxis gives an axis from 0 to 1 and the line lies on the
        // baseline.
        RoundAxis(reach, p.yTop, p.yStep);
        out << "<figure><figcaption>" << HtmlEscape(title) << "<br><span>per day, in " << HtmlEscape(unit)
            << "</span></figcaption>\n";
        SvgBegin(out, p, "days", key, title + " per day");
        Axes(out, p, "day", unit, &days);
        for (std::size_t s = 0; s < series.size(); ++s) {
            std::ostringstream d;
            d.precision(5);
            for (std::size_t i = 0; i < series[s].size(); ++i)
                d << (i ? " L" : "M") << p.X(double(i)) << " " << p.Y(series[s][i]);
            // A single series is red. With three, the p99 takes colour 3 instead of 2, to match
            // the legend written above.
            out << "<path d=\"" << d.str() << "\" fill=\"none\" stroke=\""
                << (series.size() == 1 ? "#c62828" : kColours[s == 2 ? 3 : s]) << "\" stroke-width=\"2\"/>\n";
        }
        out << "</svg></figure>\n";
    };
    std::vector<double> bad;
    // A day without call data is drawn as 0, which keeps one point per day.
    for (const GroupStats* g : stats) bad.push_back(g->withData ? 100.0 * double(g->bad) / double(g->withData) : 0);
    chart("bad", "bad calls", "% of calls", {bad});
    for (std::size_t k = 0; k < FleetMeasures().size(); ++k) {
        std::vector<std::vector<double>> series(3);
        // The first three entries of kPercentiles become the three lines, so their order must
        // match the legend's p50, p90, p99.
        for (const GroupStats* g : stats)
            for (std::size_t s = 0; s < 3; ++s) series[s].push_back(double(g->measures[k].Percentile(kPercentiles[s])));
        chart(FleetMeasures()[k].key, FleetMeasures()[k].label, FleetMeasures()[k].unit, series);
    }
    out << "</div>\n";
}

// Writes the table row and the linked page of a call in the same turn of the loop. A failure
// returns at once with error set, leaving the table in out unfinished and the pages written so far
// in place.
bool WriteWorst(std::ostream& out, const std::string& pagePath, const FleetGroups& groups, std::string& error) {
    const std::vector<WorstCall>& worst = groups.Worst();
    if (worst.empty()) return true;
    out << "<h2>The " << worst.size() << " worst calls</h2>\n<p class=\"note\">Most checks failed first, then the "
        << "most jitter, then the slowest connect. Each links to its record's own page.</p>\n"
        << "<table class=\"fleet worst\"><tr><th>#</th><th>call</th><th>day</th><th>client version</th>"
        << "<th>platform</th><th>network</th><th>checks failed</th>";
    for (const FleetMeasure& m : FleetMeasures())
        out << "<th>" << HtmlEscape(m.label) << "<br><small>" << HtmlEscape(m.unit) << "</small></th>";
    out << "</tr>\n";
    for (std::size_t i = 0; i < worst.size(); ++i) {
        const WorstCall& w = worst[i];
        // The number in the file name is the rank shown in the row, and the same path serves the
        // link and the file, so the two agree.
        const std::string path = WorstCallPagePath(pagePath, i + 1);
        const std::size_t slash = path.find_last_of("/\\");
        // The call pages lie in the main page's directory, so the link needs just the file name
        // and still works if the directory is moved.
        const std::string link = slash == std::string::npos ? path : path.substr(slash + 1);
        out << "<tr><td class=\"n\">" << i + 1 << "</td><td class=\"id\"><a href=\"" << HtmlEscape(RelativeLink(link))
            << "\">" << HtmlEscape(w.callId) << "</a></td>";
        // A bare record has no call details; its four cells are filled with dashes so the columns
        // stay aligned.
        if (w.hasCall)
            out << "<td>" << UtcDay(w.call.startUtcMs) << "</td><td>" << HtmlEscape(w.call.clientVersion) << "</td><td>"
                << HtmlEscape(w.call.platform) << "</td><td>" << HtmlEscape(w.call.network) << "</td>";
        else
            out << "<td>-</td><td>-</td><td>-</td><td>-</td>";
        out << "<td class=\"n\">" << w.failedChecks << "</td>";
        for (std::size_t k = 0; k < w.values.size(); ++k) {
            const FleetMeasure& m = FleetMeasures()[k];
            // The limit is made signed for the comparison. Compared as unsigned, the -1 of a
            // measure not taken would become a huge number and turn the cell red.
            out << "<td class=\"n" << (m.limit && w.values[k] > int64_t(m.limit) ? " bad" : "") << "\">"
                << (w.values[k] < 0 ? std::string("-") : WithUnit(uint64_t(w.values[k]), m)) << "</td>";
        }
        out << "</tr>\n";

        std::string why;
        std::FILE* f = OpenPageFile(path, why);
        if (!f) {
            error = "cannot write " + path + ": ";
            error += why;
            return false;
        }
        OutputFile page(f, path);
        // Decodes again from the copied bytes, passing the original index and offset so that the
        // record keeps its place in the input.
        const DecodedRecord rec = DecodeRecord(w.bytes.data(), std::size_t(w.index), std::size_t(w.offset));
        std::string about = "call " + w.callId;
        if (w.hasCall)
            about += " (client " + w.call.clientVersion + ", " + w.call.platform + ", " + w.call.network + ", " +
                     w.call.region + ", " + UtcDay(w.call.startUtcMs) + ")";
        WriteHtmlBegin(page, about);
        // The verdict was not stored with the worst call, so it is worked out again from the
        // decoded record.
        WriteHtmlRecord(page, rec, Judge(rec), 0);
        WriteHtmlEnd(page, 1, 0);
        // Finish is checked before the next call is handled, so a page that could not be completed
        // stops the run with its own error.
        if (!page.Finish()) {
            error = page.Error();
            return false;
        }
    }
    out << "</table>\n";
    return true;
}

}  // namespace

bool WriteFleetPage(std::ostream& out, const std::string& pagePath, const std::string& source,
                    const FleetSummary& fleet, const FleetGroups& groups, std::string& error) {
    const GroupStats& all = groups.All();
    WriteHtmlHead(out, "Fleet: " + source);
    out << kStyle << "<h1>Fleet</h1><p class=\"sub\">" << HtmlEscape(source) << ": " << all.calls
        << (all.calls == 1 ? " call" : " calls") << ", " << all.withData << " with call data";
    // Days are sorted by their text, so the first and last keys give the range.
    if (!groups.Days().empty())
        out << ", " << groups.Days().begin()->first << " to " << groups.Days().rbegin()->first << " (UTC)";
    out << "</p>\n<p class=\"headline " << (all.bad ? "bad" : "good") << "\">" << all.bad << " of " << all.withData
        << " calls bad (" << PctText(all.bad, all.withData) << "%)</p>\n";

    out << "<h2>Measures</h2>\n<p class=\"note\">Percentiles are nearest rank over the calls where the measure was "
           "taken: p90 is the value 90% of calls stay at or under.</p>\n";
    WriteMeasureTable(out, {"all"}, {&all});
    WriteCdfs(out, {&all}, {"all"});

    // The block below indexes sides 0 and 1 directly, so it runs for exactly two. Compared() has
    // the same order as CompareSides(), which matches names to figures.
    if (groups.CompareSides().size() == 2) {
        std::vector<std::string> names;
        for (const CompareSide& s : groups.CompareSides())
            names.push_back(std::string(FleetFields()[s.field].label) + " " + s.value);
        const std::vector<GroupStats>& c = groups.Compared();
        out << "<h2>" << HtmlEscape(names[0]) << " against " << HtmlEscape(names[1]) << "</h2>\n"
            << "<table class=\"fleet compare\"><tr><th></th><th class=\"side\">" << HtmlEscape(names[0])
            << "</th><th class=\"side\">" << HtmlEscape(names[1]) << "</th></tr><tr><td>calls</td><td class=\"n\">"
            << c[0].calls << "</td><td class=\"n\">" << c[1].calls << "</td></tr><tr><td>bad</td><td class=\"n\">"
            << PctText(c[0].bad, c[0].withData) << "%</td><td class=\"n\">" << PctText(c[1].bad, c[1].withData)
            << "%</td></tr></table>\n";
        WriteMeasureTable(out, names, {&c[0], &c[1]});
        WriteCdfs(out, {&c[0], &c[1]}, names);
    }
    if (!groups.By().empty()) WriteBreakdown(out, groups);
    // A single day would give lines of one point, so the section needs at least two.
    if (groups.Days().size() > 1) WriteDays(out, groups);
    // On failure the page ends here without its closing tags, and the caller learns of it from the
    // result and error.
    if (!WriteWorst(out, pagePath, groups, error)) return false;
    out << "<h2>Checks and error bits</h2>\n";
    fleet.WriteHtmlCounts(out);
    out << "</body></html>\n";
    return true;
}

}  // namespace kez::report
