// The readable table: one block per record, grouped common, audio, video.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_TABLE_WRITER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_TABLE_WRITER_H

#include <ostream>
#include <vector>

#include "record_decoder.h"
#include "verdict.h"

namespace kez::report {

// One record under its heading and verdict; total 0 when unknown, first for the first
// record written.
void WriteTableRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict, uint64_t total, bool first);
void WriteTable(std::ostream& out, const std::vector<DecodedRecord>& records);

}  // namespace kez::report

#endif
