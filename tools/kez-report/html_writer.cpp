/*
 * Turns decoded records and their verdicts into HTML, written straight to the stream.
 * WriteHtmlBegin leaves the body open, WriteHtmlRecord adds one complete section, and WriteHtmlEnd
 * closes the page, so they must be called in that order. Within a section, fields of the two
 * charted kinds become bar charts and the other kinds become table rows, picked by group and kind
 * from the same field list. The charts all end in WriteBarChart, which computes the SVG geometry
 * itself. Nothing is kept between calls.
 */
#include "html_writer.h"

#include <algorithm>
#include <initializer_list>

#include "value_text.h"

namespace kez::report {

// Works byte by byte on the input alone, so the ampersand of an entity just added is not escaped
// again. Quotes are replaced as well, which lets the result stand inside an attribute such as
// data-field. Bytes of a multi-byte character pass through unchanged.
std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// The adjacent literals join into one string, which WriteHtmlHead puts inside the style element.
// The selectors must match the class names written below, for instance good, bad and nodata on the
// headline.
const char kStyle[] =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;margin:24px;color:#1d2733;background:#fff}"
    "h1{font-size:21px;margin:0 0 4px}"
    "p.sub{color:#5b6673;margin:0 0 16px;font-size:13px}"
    "section.record{margin-bottom:36px}"
    "h2{font-size:18px;border-bottom:2px solid #c9d2dc;padding-bottom:4px}"
    "h3{font-size:15px;margin:20px 0 8px;color:#33404d}"
    "ul.notes{background:#fff4e0;border:1px solid #f0c36d;padding:8px 8px 8px 28px;font-size:13px}"
    "table.figures{border-collapse:collapse;font-size:13px}"
    "table.figures th{text-align:left;background:#eef2f6;padding:4px 10px}"
    "table.figures td{padding:2px 10px;border-bottom:1px solid #edf0f3}"
    "table.figures td.name{font-family:'DejaVu Sans Mono',monospace;color:#4a5663}"
    "table.figures td.value{font-family:'DejaVu Sans Mono',monospace;font-weight:bold}"
    "tr.group th{background:#d9e2ec}"
    "div.columns{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}"
    "div.charts{display:flex;flex-wrap:wrap;gap:12px}"
    "figure{margin:0;border:1px solid #d5dce3;border-radius:4px;padding:6px 8px;background:#fbfcfd}"
    "figcaption{font-size:13px;font-weight:bold;margin-bottom:2px}"
    "figcaption span{font-weight:normal;font-family:'DejaVu Sans Mono',monospace;color:#6b7785;font-size:11px}"
    "figcaption em{font-weight:normal;color:#9aa5b1}"
    "svg text{font-family:'DejaVu Sans',Arial,sans-serif;font-size:11px;fill:#33404d}"
    "p.headline{font-size:16px;font-weight:bold;padding:8px 12px;border-radius:4px;margin:8px 0 12px}"
    "p.headline.good{background:#e3f4e1;border:1px solid #7cbf73;color:#205c19}"
    "p.headline.bad{background:#fde4e1;border:1px solid #e0857a;color:#8c1d12}"
    "p.headline.nodata{background:#eef2f6;border:1px solid #c9d2dc;color:#4a5663}"
    "tr.bad td{background:#fde4e1}tr.bad td.value{color:#b3261e}"
    "figure.bad{border-color:#e0857a;background:#fff6f5}"
    "p.note{font-size:13px;color:#5b6673}";

// Groups other than audio and video, Common among them, share the last colour.
const char* GroupColour(Group g) {
    switch (g) {
    case Group::Audio: return "#3b7dd8";
    case Group::Video: return "#d9822b";
    default: return "#6c8f3b";
    }
}

}  // namespace

// Caption, note, field, labels and values are escaped here, so callers pass them plain. The chart
// class and the colour go out as they stand and must already be fit for an attribute.
void WriteBarChart(std::ostream& out, const std::string& cls, const std::string& field, const std::string& caption,
                   const std::string& note, const std::vector<ChartBar>& bars, const char* colour) {
    // Labels are right-aligned before the bars: room for the longest at about 6.5 px a letter.
    std::size_t longest = 0;
    // The size is in bytes, so a label with multi-byte characters gets more room than its letters
    // need.
    for (const ChartBar& b : bars) longest = std::max(longest, b.label.size());
    // A label of 20 letters gives 130 + 12 = 142 px, while one of 10 gives 77 and is raised to the
    // minimum of 96.
    const int labelWidth = std::max(96, int(longest * 13 / 2) + 12), barWidth = 190, valueWidth = 52, row = 18, top = 4;
    // Four bars give a height of 8 + 72 = 80 px.
    const int width = labelWidth + barWidth + valueWidth, height = top * 2 + row * int(bars.size());
    // This is also true for an empty list, so a chart without bars is marked as all zero.
    bool empty = std::all_of(bars.begin(), bars.end(), [](const ChartBar& b) { return b.permille == 0; });
    bool bad = std::any_of(bars.begin(), bars.end(), [](const ChartBar& b) { return b.bad; });
    out << "<figure" << (bad ? " class=\"bad\"" : "") << "><figcaption>" << HtmlEscape(caption) << "<br><span>"
        << HtmlEscape(note) << "</span>" << (empty ? " <em>(all zero)</em>" : "") << "</figcaption>\n";
    out << "<svg class=\"chart " << cls << "\" data-field=\"" << HtmlEscape(field) << "\" width=\"" << width
        << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << " " << height
        << "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\"><title>" << HtmlEscape(caption) << "</title>\n";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const ChartBar& b = bars[i];
        int y = top + row * int(i);
        // The length is capped at the full track, so a value above 1000 cannot run into the
        // printed number. Multiplying first keeps the precision: 333 gives 63270 / 1000 = 63 px.
        // Values of 5 and less round down to no bar, and only the text beside it shows them.
        int len = int(std::min(b.permille, 1000u) * unsigned(barWidth) / 1000u);
        // SVG paints in document order, so the grey track must come before the coloured bar that
        // lies on it. The label ends 6 px left of the track, and both texts share a baseline at y
        // + 13, within the bar's span of y + 3 to y + 15.
        out << "<text x=\"" << labelWidth - 6 << "\" y=\"" << y + 13 << "\" text-anchor=\"end\">" << HtmlEscape(b.label)
            << "</text>"
            << "<rect x=\"" << labelWidth << "\" y=\"" << y + 3 << "\" width=\"" << barWidth
            << "\" height=\"12\" fill=\"#edf0f3\"/>"
            << "<rect class=\"bar\" x=\"" << labelWidth << "\" y=\"" << y + 3 << "\" width=\"" << len
            << "\" height=\"12\" fill=\"" << (b.bad ? "#c62828" : colour) << "\"/>"
            << "<text x=\"" << labelWidth + barWidth + 6 << "\" y=\"" << y + 13 << "\">" << HtmlEscape(b.value)
            << "</text>\n";
    }
    out << "</svg></figure>\n";
}

namespace {

// A field's chart: its title and member name, in its group's colour; bars of classes over a
// verdict threshold in red.
void WriteChart(std::ostream& out, const DecodedField& f, const char* cls, const std::vector<ChartBar>& bars) {
    WriteBarChart(out, cls, f.info->name, f.info->title, f.info->name, bars, GroupColour(f.info->group));
}

void WriteShareChart(std::ostream& out, const DecodedField& f, const Verdict& verdict) {
    // A series over its threshold shows the classes that put it there in red.
    const Finding* finding = verdict.Find(*f.info);
    std::vector<ChartBar> bars;
    for (std::size_t k = 0; k < f.shares.size(); ++k) {
        const ClassShare& s = f.shares[k];
        // The bar length wants thousandths, hence percent times 10: 25% becomes 250. Without a
        // finding no class is red; with fromClass 2, classes 2 and 3 are.
        bars.push_back({s.name, s.percent * 10, std::to_string(s.percent) + "%", finding && k >= finding->fromClass});
    }
    WriteChart(out, f, "share-chart", bars);
}

void WriteHistogramChart(std::ostream& out, const DecodedField& f) {
    std::vector<ChartBar> bars;
    // Tenths of a percent are already thousandths of the whole, so they serve as the bar length
    // unscaled. Histogram bars are never marked bad.
    for (const Bucket& b : f.buckets) bars.push_back({b.range, b.tenths, TenthsText(b.tenths) + "%", false});
    WriteChart(out, f, "histogram-chart", bars);
}

// True for the kinds shown as one table row; the two excluded kinds are drawn by WriteCharts
// instead.
bool IsFigure(const DecodedField& f) { return f.info->kind != Kind::ShareWord && f.info->kind != Kind::HistogramWords; }

void WriteFigures(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict,
                  std::initializer_list<Group> groups) {
    out << "<table class=\"figures\">\n";
    for (Group g : groups) {
        out << "<tr class=\"group\"><th colspan=\"3\">" << GroupTitle(g) << "</th></tr>\n";
        // The whole list is scanned once per group, so rows follow the groups as passed and,
        // within a group, the record's field order.
        for (const DecodedField& f : rec.fields) {
            if (f.info->group != g || !IsFigure(f)) continue;
            out << (verdict.Flags(*f.info) ? "<tr class=\"bad\"><td>" : "<tr><td>") << HtmlEscape(f.info->title)
                << "</td><td class=\"name\">" << f.info->name << "</td><td class=\"value\">"
                << HtmlEscape(ScalarText(f)) << "</td></tr>\n";
        }
    }
    out << "</table>\n";
}

// Any kind other than ShareWord is drawn as a histogram, so pass only ShareWord or HistogramWords.
// The heading appears even if no field matches.
void WriteCharts(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict, Group g, Kind kind,
                 const char* heading) {
    out << "<h3>" << heading << "</h3>\n<div class=\"charts\">\n";
    for (const DecodedField& f : rec.fields) {
        if (f.info->group != g || f.info->kind != kind) continue;
        if (kind == Kind::ShareWord)
            WriteShareChart(out, f, verdict);
        else
            WriteHistogramChart(out, f);
    }
    out << "</div>\n";
}

}  // namespace

void WriteHtmlHead(std::ostream& out, const std::string& title) {
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        << "<title>" << HtmlEscape(title) << "</title><style>" << kStyle << "</style></head><body>\n";
}

void WriteHtmlBegin(std::ostream& out, const std::string& source) {
    WriteHtmlHead(out, "Gross report: " + source);
    out << "<h1>Gross report</h1><p class=\"sub\">" << HtmlEscape(source) << ", records of " << kRecordSize
        << " bytes</p>\n";
}

void WriteHtmlRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict, uint64_t total) {
    // The index counts from 0, but the heading and the anchor count from 1: index 0 becomes
    // record-1.
    out << "<section class=\"record\" id=\"record-" << rec.index + 1 << "\">\n<h2>Record " << rec.index + 1;
    // A total of 0 means the number of records is not known, and "of N" is dropped.
    if (total) out << " of " << total;
    // The range includes its last byte, hence the minus 1.
    out << " <small>(bytes " << rec.offset << "-" << rec.offset + kRecordSize - 1 << ")</small></h2>\n";
    // Any status other than Good and Bad takes the neutral style.
    const char* cls = verdict.status == Verdict::Good ? "good" : verdict.status == Verdict::Bad ? "bad" : "nodata";
    out << "<p class=\"headline " << cls << "\">" << HtmlEscape(verdict.Headline()) << "</p>\n";
    // Without this test a record with no notes would show an empty coloured box.
    if (!rec.notes.empty()) {
        out << "<ul class=\"notes\">\n";
        for (const std::string& n : rec.notes) out << "<li>" << HtmlEscape(n) << "</li>\n";
        out << "</ul>\n";
    }
    out << "<h3>Main figures</h3>\n<div class=\"columns\">\n";
    WriteFigures(out, rec, verdict, {Group::Common, Group::Audio});
    WriteFigures(out, rec, verdict, {Group::Video});
    out << "</div>\n";
    WriteCharts(out, rec, verdict, Group::Audio, Kind::ShareWord, "Audio class shares");
    WriteCharts(out, rec, verdict, Group::Video, Kind::ShareWord, "Video class shares");
    // Only the video group's histograms are drawn. A histogram field in another group would need
    // its own call here, as the tables skip that kind too.
    WriteCharts(out, rec, verdict, Group::Video, Kind::HistogramWords,
                "Video histograms (share of samples per bucket)");
    out << "</section>\n";
}

void WriteHtmlEnd(std::ostream& out, uint64_t records, uint64_t leftOut) {
    if (leftOut)
        out << "<p class=\"note\">" << leftOut << " further records are left out of this page; pick them with "
            << "--records N-M, or see them all with --summary.</p>\n";
    out << "<p class=\"note\">" << records << (records == 1 ? " record" : " records") << " decoded.</p>\n";
    out << "</body></html>\n";
}

// The number of records is known here, so each heading can show it, and nothing is left out.
void WriteHtml(std::ostream& out, const std::vector<DecodedRecord>& records, const std::string& source) {
    WriteHtmlBegin(out, source);
    for (const DecodedRecord& rec : records) WriteHtmlRecord(out, rec, Judge(rec), records.size());
    WriteHtmlEnd(out, records.size(), 0);
}

}  // namespace kez::report
