// The embedded default: the calls table in an SQLite file, one transaction per load.
#include <sqlite3.h>

#include "db_loader.h"

namespace kez::report {

namespace {

class SqliteLoader : public TableLoader {
public:
    explicit SqliteLoader(std::string path) : m_path(std::move(path)) {}
    ~SqliteLoader() override {
        // The statement goes first, because sqlite3_close refuses a connection that still has
        // unfinalized statements. Finalizing null does nothing, which covers a Begin that failed
        // early.
        sqlite3_finalize(m_insert);
        if (m_db) {
            if (m_open) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }

    bool Begin(std::string& error) override {
        // SQLite usually sets the handle even when opening fails, so Failed can read its message
        // and the destructor closes it. A null handle means it could not be allocated.
        if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return Failed("cannot open", error);
        std::string insert = "INSERT OR IGNORE INTO calls VALUES (";
        // Builds one placeholder per table column: three columns would give "(?,?,?)".
        for (std::size_t k = 0; k < TableColumns().size(); ++k) insert += k ? ",?" : "?";
        insert += ")";
        if (!Exec("PRAGMA journal_mode=WAL", error) || !Exec("PRAGMA synchronous=NORMAL", error) ||
            !Exec(TableDdl(Engine::Sqlite), error) || !Exec("BEGIN", error))
            return false;
        m_open = true;
        if (sqlite3_prepare_v2(m_db, insert.c_str(), -1, &m_insert, nullptr) != SQLITE_OK)
            return Failed("cannot prepare the insert into", error);
        return true;
    }

    bool Add(const std::vector<Value>& row, std::string& error) override {
        for (std::size_t k = 0; k < row.size(); ++k) {
            const Value& v = row[k];
            // SQLite numbers parameters from 1. Bindings survive sqlite3_reset, so nulls are bound
            // explicitly too; otherwise the previous row's value would stay.
            const int at = int(k + 1);
            switch (v.kind) {
            case Value::Null: sqlite3_bind_null(m_insert, at); break;
            case Value::Int: sqlite3_bind_int64(m_insert, at, v.i); break;
            case Value::Real: sqlite3_bind_double(m_insert, at, v.r); break;
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
            case Value::Text: sqlite3_bind_text(m_insert, at, v.t.data(), int(v.t.size()), SQLITE_TRANSIENT); break;
            }
        }
        int rc = sqlite3_step(m_insert);
        // The reset readies the statement for the next row; the step's result is saved first
        // because the counting below depends on it.
        sqlite3_reset(m_insert);
        if (rc != SQLITE_DONE) return Failed("cannot insert into", error);
        // The key keeps a call out that is there already.
        if (sqlite3_changes(m_db) == 1)
            ++added;
        else
            ++present;
        return true;
    }

    bool Finish(std::string& error) override {
        if (!Exec("COMMIT", error)) return false;
        // Cleared after COMMIT succeeds, so that a failed commit is still rolled back by the
        // destructor.
        m_open = false;
        return true;
    }

private:
    bool Failed(const char* what, std::string& error) {
        error = std::string(what) + " " + m_path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        return false;
    }
    bool Exec(const std::string& sql, std::string& error) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = m_path + ": " + (message ? message : "failed");
        sqlite3_free(message);
        return false;
    }

    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    bool m_open = false;
};

}  // namespace

std::unique_ptr<TableLoader> MakeSqliteLoader(const std::string& path) {
    return std::unique_ptr<TableLoader>(new SqliteLoader(path));
}

}  // namespace kez::report
