// JSON Lines: one object per record, members in record order under "common", "audio" and
// "video", each with its raw value and decoded forms. The key order never changes.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_JSON_WRITER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_JSON_WRITER_H

#include <ostream>
#include <string>
#include <vector>

#include "record_decoder.h"

namespace kezreport {

void WriteJson(std::ostream& out, const std::vector<DecodedRecord>& records);

// s as a JSON string literal, quotes included.
std::string JsonString(const std::string& s);

}  // namespace kezreport

#endif
