// The fleet questions, asked the same way by kez-report --summary --by and by the query pack
// for each database: the measures and their columns of the calls table, the fields a fleet is
// broken down by, the one percentile definition, the order of the worst calls, and the
// verdict's rules written as SQL from the verdict's own checks.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_QUESTIONS_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_QUESTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/call_frame.h"
#include "table_schema.h"

namespace kez::report {

struct FleetMeasure {
    const char* key;     // short name in the answers: "connect", "audio_loss", ...
    const char* column;  // of the calls table, an integer column
    const char* label;   // what a reader is shown
    const char* unit;
    uint32_t limit;  // the verdict's threshold on this figure, 0 for none
};
const std::vector<FleetMeasure>& FleetMeasures();

// day (UTC, from start_utc), client_version, platform, region, network.
struct FleetField {
    const char* name;
    const char* label;
};
const std::vector<FleetField>& FleetFields();
// The place of a field by name in FleetFields, or size_t(-1).
std::size_t FleetFieldIndex(const std::string& name);
// The call's value of that field; false for a bare record, which has none.
bool FleetFieldValue(const kez::host::CallInfo* call, std::size_t field, std::string& out);
// "2026-03-04" for a start in milliseconds since 1970, UTC.
std::string UtcDay(int64_t ms);

// Nearest rank: of n values in ascending order, the p-th percentile is the one at rank
// ceil(n * p / 100), 1-based. Every engine and the tool use it, so that their numbers agree.
inline uint64_t PercentileRank(uint64_t n, unsigned p) { return (n * p + 99) / 100; }
constexpr unsigned kPercentiles[] = {50, 90, 99};

constexpr std::size_t kWorstCalls = 20;

// The text of each query of the pack for one engine: file name and SQL.
struct QueryFile {
    std::string name;
    std::string sql;
};
std::vector<QueryFile> QueryPack(Engine engine);

// The verdict's rules as an SQL condition on a row of the calls table, true when a call
// with data is bad; and the number of checks it fails, as an SQL expression.
std::string BadCallSql(Engine engine);
std::string FailedChecksSql(Engine engine);

}  // namespace kez::report

#endif
