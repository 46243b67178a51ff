// JSON Lines: one object per record: its schema version, place and verdict, then the members
// in record order under "common", "audio" and "video", each with its raw value, unit and
// decoded forms. The key order never changes.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_JSON_WRITER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_JSON_WRITER_H

#include <ostream>
#include <string>
#include <vector>

#include "record_decoder.h"
#include "verdict.h"

namespace kez::report {

// The version of the JSON's layout: 2 added the schema, the verdict and units on class
// shares and histograms, and took the dump's legends out.
constexpr int kJsonSchema = 2;

void WriteJsonRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict);
// The compact form for machines, one line per record: "schema", "record", "offset", the
// verdict's status as "verdict", then every member in record order by name: a number, or for
// a share word its four class shares in percent and for a histogram its bucket shares in
// percent (one decimal), and "notes" last. Titles, units and decoded names are those of the
// full form.
void WriteCompactJsonRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict);
void WriteJson(std::ostream& out, const std::vector<DecodedRecord>& records);

// s as a JSON string literal, quotes included: made well-formed first (WellFormedText in
// outside_text.h), with C0, DEL and C1 as \u escapes.
std::string JsonString(const std::string& s);

}  // namespace kez::report

#endif
