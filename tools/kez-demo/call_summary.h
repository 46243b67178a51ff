// The readable summary of a call report record.
#ifndef KEZTRACE2_TOOLS_KEZ_DEMO_CALL_SUMMARY_H
#define KEZTRACE2_TOOLS_KEZ_DEMO_CALL_SUMMARY_H

#include <cstdio>
#include <string>

#include "call_simulation.h"
#include "report/report.h"

// Prints the main figures of the record, decoded by kez-report's decoder: counters and
// rates, the shares of the classes and histogram buckets by name, averages, and the error
// bits by name. recordFile: where the record was written, for the first line.
void PrintCallSummary(std::FILE* out, const _NewGrossReportStruct& record, const CallFacts& facts,
                      const std::string& recordFile);

#endif
