/*
 * Picks the loader for a database URL by its prefix. SQLite gets the bare path and PostgreSQL the
 * whole URL, while a ClickHouse URL is taken apart and checked here. An address that does not fit
 * yields null with error set.
 */
#include "db_loader.h"

#include "outside_text.h"

namespace kez::report {

std::unique_ptr<TableLoader> MakeTableLoader(const std::string& url, std::string& error) {
    // A bare "sqlite:" without a path falls through to the general error at the end.
    if (url.compare(0, 7, "sqlite:") == 0 && url.size() > 7) return MakeSqliteLoader(url.substr(7));
    if (url.compare(0, 13, "postgresql://") == 0 || url.compare(0, 11, "postgres://") == 0)
        return MakePostgresqlLoader(url);
    const std::string ch = "clickhouse://";
    if (url.compare(0, ch.size(), ch) == 0) {
        std::string rest = url.substr(ch.size()), cluster;
        std::size_t q = rest.find('?');
        if (q != std::string::npos) {
            std::string query = rest.substr(q + 1);
            rest.resize(q);
            if (query.compare(0, 8, "cluster=") != 0 || query.size() == 8) {
                error = "a clickhouse URL takes ?cluster=NAME and nothing else, not \"?" + query + "\"";
                return nullptr;
            }
            cluster = query.substr(8);
        }
        // The query is already cut off, so HOST:8123/db?cluster=c gives host HOST:8123, database
        // db and cluster c; without a slash the database is "default".
        std::size_t slash = rest.find('/');
        std::string host = rest.substr(0, slash), database = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (database.empty()) database = "default";
        if (host.empty()) {
            error = "a clickhouse URL names HOST:PORT: clickhouse://HOST:PORT/DATABASE";
            return nullptr;
        }
        // Both go into SQL as they are.
        if (!IsPlainSqlName(database) || (!cluster.empty() && !IsPlainSqlName(cluster))) {
            error = "a clickhouse database or cluster name is letters, digits and _";
            return nullptr;
        }
        return MakeClickhouseLoader(host, database, cluster);
    }
    error = "--load takes sqlite:PATH, postgresql://... or clickhouse://HOST:PORT/DATABASE[?cluster=NAME], not \"" +
            url + "\"";
    return nullptr;
}

}  // namespace kez::report
