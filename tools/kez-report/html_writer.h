// One self-contained page (no script, no outside resource): per record a table of the main
// figures and an inline SVG bar chart for every class-share word and every histogram.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_HTML_WRITER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_HTML_WRITER_H

#include <ostream>
#include <string>
#include <vector>

#include "record_decoder.h"

namespace kezreport {

// source names the input in the page's heading.
void WriteHtml(std::ostream& out, const std::vector<DecodedRecord>& records, const std::string& source);

// s with &, <, >, " and ' escaped.
std::string HtmlEscape(const std::string& s);

}  // namespace kezreport

#endif
