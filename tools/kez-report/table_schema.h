// The calls table: one row per call, one typed column per value of the call and its record,
// the same columns in every engine. Names come from the labels the tools show (the series
// table's titles and class names, the record field table's titles), in snake_case with the
// unit at the end; NULL stands where the record says that nothing was measured.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_TABLE_SCHEMA_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_TABLE_SCHEMA_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/call_frame.h"
#include "record_decoder.h"
#include "verdict.h"

namespace kez::report {

enum class ColumnType { Integer, Real, Text, Timestamp };

struct Column {
    std::string name;
    ColumnType type;
    std::string about;  // what it holds, and when it is NULL
};

struct Value {
    enum Kind { Null, Int, Real, Text } kind = Null;
    int64_t i = 0;
    double r = 0;
    std::string t;  // Text; a Timestamp column gives "YYYY-MM-DD HH:MM:SS.mmm" (UTC) here
};

// The table's columns; call_id, the key, first.
const std::vector<Column>& TableColumns();

// One call's values, in the order of TableColumns. call is null for a bare record; its id
// is then bareId (the input's name and the record's number), and what only a call file
// knows is NULL.
struct CallRow {
    const kez::host::CallInfo* call;
    std::string bareId;
    const DecodedRecord* record;
    const Verdict* verdict;
};
void RowValues(const CallRow& row, std::vector<Value>& out);
// Only the columns asked for (places in TableColumns): out[k] for columns[k].
void RowValuesOf(const CallRow& row, const std::vector<std::size_t>& columns, std::vector<Value>& out);
// The column the check Limits()[check] compares: the verdict's figure for a share limit,
// else the member's own column.
const std::string& LimitColumn(std::size_t check);
// The place of a column in TableColumns, or size_t(-1).
std::size_t ColumnIndex(const std::string& name);

enum class Engine { Sqlite, Postgresql, Clickhouse };
// false for a name that is none of "sqlite", "postgresql", "clickhouse".
bool EngineFromName(const std::string& name, Engine& engine);

// The statements that make the table where it is missing. For ClickHouse with a cluster: a
// local table calls_local on every shard and a Distributed table calls over them.
std::string TableDdl(Engine engine, const std::string& database = "", const std::string& cluster = "");
// The column's type in that engine.
std::string ColumnTypeName(Engine engine, const Column& column);

}  // namespace kez::report

#endif
