// CSV: a header, then one row per record with one column per decoded value, so that a
// spreadsheet or an SQL engine takes the records as they are. Columns are the member's name,
// with a suffix for the parts of a packed word: _class1 to _class4 (percent of samples),
// _bucket1 to _bucketN (percent of samples), the error bits' names (0 or 1) and the lanes.
// Every cell is a number or the verdict's status word: no text of the input reaches a cell,
// so none needs quoting and none can start a spreadsheet formula. Text added here later
// needs both.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_CSV_WRITER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_CSV_WRITER_H

#include <ostream>

#include "record_decoder.h"
#include "verdict.h"

namespace kez::report {

void WriteCsvHeader(std::ostream& out);
// Reads only the members' words: a record decoded with Detail::Raw is enough.
void WriteCsvRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict);

}  // namespace kez::report

#endif
