#include "html_writer.h"

#include <algorithm>
#include <initializer_list>

#include "value_text.h"

namespace kezreport {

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
    "svg text{font-family:'DejaVu Sans',Arial,sans-serif;font-size:11px;fill:#33404d}";

const char* GroupColour(Group g) {
    switch (g) {
    case Group::Audio: return "#3b7dd8";
    case Group::Video: return "#d9822b";
    default: return "#6c8f3b";
    }
}

struct Bar {
    std::string label;
    unsigned permille;  // bar length, of the whole
    std::string value;  // printed beside the bar
};

// A horizontal bar chart: labels on the left, bars on a common 0-100% scale.
void WriteChart(std::ostream& out, const DecodedField& f, const char* cls, const std::vector<Bar>& bars) {
    const int labelWidth = 96, barWidth = 190, valueWidth = 52, row = 18, top = 4;
    const int width = labelWidth + barWidth + valueWidth, height = top * 2 + row * int(bars.size());
    bool empty = std::all_of(bars.begin(), bars.end(), [](const Bar& b) { return b.permille == 0; });
    out << "<figure><figcaption>" << HtmlEscape(f.info->title) << " <span>" << f.info->name << "</span>"
        << (empty ? " <em>(all zero)</em>" : "") << "</figcaption>\n";
    out << "<svg class=\"chart " << cls << "\" data-field=\"" << f.info->name << "\" width=\"" << width
        << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << " " << height
        << "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\"><title>" << HtmlEscape(f.info->title)
        << "</title>\n";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& b = bars[i];
        int y = top + row * int(i);
        int len = int(std::min(b.permille, 1000u) * unsigned(barWidth) / 1000u);
        out << "<text x=\"" << labelWidth - 6 << "\" y=\"" << y + 13 << "\" text-anchor=\"end\">"
            << HtmlEscape(b.label) << "</text>"
            << "<rect x=\"" << labelWidth << "\" y=\"" << y + 3 << "\" width=\"" << barWidth
            << "\" height=\"12\" fill=\"#edf0f3\"/>"
            << "<rect class=\"bar\" x=\"" << labelWidth << "\" y=\"" << y + 3 << "\" width=\"" << len
            << "\" height=\"12\" fill=\"" << GroupColour(f.info->group) << "\"/>"
            << "<text x=\"" << labelWidth + barWidth + 6 << "\" y=\"" << y + 13 << "\">" << HtmlEscape(b.value)
            << "</text>\n";
    }
    out << "</svg></figure>\n";
}

void WriteShareChart(std::ostream& out, const DecodedField& f) {
    std::vector<Bar> bars;
    for (const ClassShare& s : f.shares) bars.push_back({s.name, s.percent * 10, std::to_string(s.percent) + "%"});
    WriteChart(out, f, "share-chart", bars);
}

void WriteHistogramChart(std::ostream& out, const DecodedField& f) {
    std::vector<Bar> bars;
    for (const Bucket& b : f.buckets) bars.push_back({b.range, b.tenths, TenthsText(b.tenths) + "%"});
    WriteChart(out, f, "histogram-chart", bars);
}

bool IsFigure(const DecodedField& f) {
    return f.info->kind != Kind::ShareWord && f.info->kind != Kind::HistogramWords;
}

void WriteFigures(std::ostream& out, const DecodedRecord& rec, std::initializer_list<Group> groups) {
    out << "<table class=\"figures\">\n";
    for (Group g : groups) {
        out << "<tr class=\"group\"><th colspan=\"3\">" << GroupTitle(g) << "</th></tr>\n";
        for (const DecodedField& f : rec.fields) {
            if (f.info->group != g || !IsFigure(f)) continue;
            out << "<tr><td>" << HtmlEscape(f.info->title) << "</td><td class=\"name\">" << f.info->name
                << "</td><td class=\"value\">" << HtmlEscape(ScalarText(f)) << "</td></tr>\n";
        }
    }
    out << "</table>\n";
}

void WriteCharts(std::ostream& out, const DecodedRecord& rec, Group g, Kind kind, const char* heading) {
    out << "<h3>" << heading << "</h3>\n<div class=\"charts\">\n";
    for (const DecodedField& f : rec.fields) {
        if (f.info->group != g || f.info->kind != kind) continue;
        if (kind == Kind::ShareWord)
            WriteShareChart(out, f);
        else
            WriteHistogramChart(out, f);
    }
    out << "</div>\n";
}

}  // namespace

void WriteHtml(std::ostream& out, const std::vector<DecodedRecord>& records, const std::string& source) {
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        << "<title>Gross report: " << HtmlEscape(source) << "</title><style>" << kStyle << "</style></head><body>\n";
    out << "<h1>Gross report</h1><p class=\"sub\">" << HtmlEscape(source) << ", " << records.size()
        << (records.size() == 1 ? " record" : " records") << " of " << kRecordSize << " bytes</p>\n";
    for (const DecodedRecord& rec : records) {
        out << "<section class=\"record\" id=\"record-" << rec.index + 1 << "\">\n<h2>Record " << rec.index + 1
            << " of " << records.size() << " <small>(bytes " << rec.offset << "-" << rec.offset + kRecordSize - 1
            << ")</small></h2>\n";
        if (!rec.notes.empty()) {
            out << "<ul class=\"notes\">\n";
            for (const std::string& n : rec.notes) out << "<li>" << HtmlEscape(n) << "</li>\n";
            out << "</ul>\n";
        }
        out << "<h3>Main figures</h3>\n<div class=\"columns\">\n";
        WriteFigures(out, rec, {Group::Common, Group::Audio});
        WriteFigures(out, rec, {Group::Video});
        out << "</div>\n";
        WriteCharts(out, rec, Group::Audio, Kind::ShareWord, "Audio class shares");
        WriteCharts(out, rec, Group::Video, Kind::ShareWord, "Video class shares");
        WriteCharts(out, rec, Group::Video, Kind::HistogramWords, "Video histograms (share of samples per bucket)");
        out << "</section>\n";
    }
    out << "</body></html>\n";
}

}  // namespace kezreport
