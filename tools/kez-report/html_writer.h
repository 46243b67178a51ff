// Self-contained pages (no script, no outside resource): per record a headline, a table of
// the main figures with bad values coloured, and an inline SVG bar chart for every class-share
// word and every histogram. Written record by record, so that any number of records streams.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_HTML_WRITER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_HTML_WRITER_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "record_decoder.h"
#include "verdict.h"

namespace kez::report {

// The page's head and style, up to the opened body.
void WriteHtmlHead(std::ostream& out, const std::string& title);

struct ChartBar {
    std::string label;
    unsigned permille;  // bar length, of the whole
    std::string value;  // printed beside the bar
    bool bad;           // coloured as a problem
};

// A horizontal bar chart in a figure: <svg class="chart CLS" data-field="FIELD">.
void WriteBarChart(std::ostream& out, const std::string& cls, const std::string& field, const std::string& caption,
                   const std::string& note, const std::vector<ChartBar>& bars, const char* colour = "#3b7dd8");

// The record page: begin (total 0 when unknown), one section per record, end. leftOut
// records were not drawn (the page keeps to a size a browser opens).
void WriteHtmlBegin(std::ostream& out, const std::string& source);
void WriteHtmlRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict, uint64_t total);
void WriteHtmlEnd(std::ostream& out, uint64_t records, uint64_t leftOut);

// All of it for records in memory.
void WriteHtml(std::ostream& out, const std::vector<DecodedRecord>& records, const std::string& source);

// s with &, <, >, " and ' escaped.
std::string HtmlEscape(const std::string& s);

}  // namespace kez::report

#endif
