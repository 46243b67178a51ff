// The readable table: one block per record, grouped common, audio, video.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_TABLE_WRITER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_TABLE_WRITER_H

#include <ostream>
#include <vector>

#include "record_decoder.h"

namespace kezreport {

void WriteTable(std::ostream& out, const std::vector<DecodedRecord>& records);

}  // namespace kezreport

#endif
