// Loading the calls table into a database: one loader per engine behind one interface, so
// that the command reads, decodes and judges the calls the same way for all of them.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_DB_LOADER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_DB_LOADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "table_schema.h"

namespace kez::report {

class TableLoader {
public:
    virtual ~TableLoader() = default;
    // Connects, makes the table where it is missing, and learns which calls are there.
    virtual bool Begin(std::string& error) = 0;
    // One row in the order of TableColumns; a call already in the table, or already added
    // by this load, is left out (and counted in present).
    virtual bool Add(const std::vector<Value>& row, std::string& error) = 0;
    // Sends what is left; once it returns, a query of the table sees every row.
    virtual bool Finish(std::string& error) = 0;

    uint64_t added = 0;
    uint64_t present = 0;
};

// sqlite:PATH, postgresql://..., clickhouse://HOST:PORT/DATABASE[?cluster=NAME].
std::unique_ptr<TableLoader> MakeTableLoader(const std::string& url, std::string& error);

std::unique_ptr<TableLoader> MakeSqliteLoader(const std::string& path);
std::unique_ptr<TableLoader> MakePostgresqlLoader(const std::string& url);
std::unique_ptr<TableLoader> MakeClickhouseLoader(const std::string& host, const std::string& database,
                                                  const std::string& cluster);

// A row as one line of tab-separated text, as PostgreSQL's COPY and ClickHouse's
// TabSeparated read it: \N for NULL, backslash escapes for tab, line breaks and backslash.
// wholeSeconds drops the milliseconds of a timestamp.
void AppendTsvRow(const std::vector<Value>& row, bool wholeSeconds, std::string& out);

// Remembers ids; true when the id was not known yet.
class IdSet {
public:
    bool Insert(const std::string& id) { return m_ids.insert(id).second; }
    std::size_t size() const { return m_ids.size(); }

private:
    std::unordered_set<std::string> m_ids;
};

}  // namespace kez::report

#endif
