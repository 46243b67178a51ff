// The calls table in PostgreSQL through libpq: the ids there are read first, the new calls
// go in with one COPY.
#include <libpq-fe.h>

#include "db_loader.h"

namespace kez::report {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

class PostgresqlLoader : public TableLoader {
public:
    explicit PostgresqlLoader(std::string url) : m_url(std::move(url)) {}
    ~PostgresqlLoader() override {
        // Closing the connection with the transaction still open makes the server roll it back, so
        // a load that stops before COMMIT leaves no rows behind.
        if (m_conn) PQfinish(m_conn);
    }

    bool Begin(std::string& error) override {
        // libpq hands back a connection object even when connecting fails, so it is kept: Failed
        // reads its message and the destructor frees it.
        m_conn = PQconnectdb(m_url.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK) return Failed("cannot connect", error);
        if (!Exec("SET client_min_messages = warning", PGRES_COMMAND_OK, error) ||
            !Exec("SET synchronous_commit = off", PGRES_COMMAND_OK, error) ||
            !Exec(TableDdl(Engine::Postgresql), PGRES_COMMAND_OK, error))
            return false;
        // COPY has no ON CONFLICT clause, so repeated ids must be kept out on this side. Begin
        // therefore loads the ids already stored before Add sees a row.
        PGresult* ids = PQexec(m_conn, "SELECT call_id FROM calls");
        if (PQresultStatus(ids) != PGRES_TUPLES_OK) {
            PQclear(ids);
            return Failed("cannot read the call ids", error);
        }
        for (int r = 0, n = PQntuples(ids); r < n; ++r) m_ids.Insert(PQgetvalue(ids, r, 0));
        PQclear(ids);
        return true;
    }

    bool Add(const std::vector<Value>& row, std::string& error) override {
        // The first value of a row must be the call id as text. Insert also remembers new ids, so
        // an id that comes twice in one load is counted as present the second time.
        if (!m_ids.Insert(row[0].t)) {
            ++present;
            return true;
        }
        // The transaction and the COPY start with the first new row. A load that brings nothing
        // new opens neither, and Finish then has nothing to end.
        if (!m_copying) {
            if (!Exec("BEGIN", PGRES_COMMAND_OK, error) || !Exec("COPY calls FROM STDIN", PGRES_COPY_IN, error))
                return false;
            m_copying = true;
        }
        AppendTsvRow(row, false, m_buffer);
        ++added;
        // Rows gather until the buffer reaches 1 << 20 = 1048576 bytes; what is left below that
        // goes out in Finish.
        return m_buffer.size() < kCopyChunk || Send(error);
    }

    bool Finish(std::string& error) override {
        if (!m_copying) return true;
        if (!Send(error)) return false;
        if (PQputCopyEnd(m_conn, nullptr) != 1) return Failed("cannot end the copy", error);
        // The COPY's own outcome arrives as a result after the end marker. libpq wants results
        // read until null before the next command, so the loop below must drain them before
        // COMMIT.
        PGresult* r = PQgetResult(m_conn);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        while ((r = PQgetResult(m_conn)) != nullptr) PQclear(r);
        if (!ok) return Failed("cannot copy into calls", error);
        m_copying = false;
        return Exec("COMMIT", PGRES_COMMAND_OK, error);
    }

private:
    bool Send(std::string& error) {
        if (!m_buffer.empty() && PQputCopyData(m_conn, m_buffer.data(), int(m_buffer.size())) != 1)
            return Failed("cannot send rows", error);
        m_buffer.clear();
        return true;
    }
    bool Failed(const char* what, std::string& error) {
        std::string message = PQerrorMessage(m_conn);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        error = std::string("postgresql: ") + what + ": " + message;
        return false;
    }
    bool Exec(const std::string& sql, ExecStatusType want, std::string& error) {
        // Success depends on the command: COPY FROM STDIN answers PGRES_COPY_IN, the others here
        // PGRES_COMMAND_OK.
        PGresult* r = PQexec(m_conn, sql.c_str());
        const bool ok = PQresultStatus(r) == want;
        if (!ok) {
            std::string message = PQresultErrorMessage(r);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            error = "postgresql: " + message;
        }
        PQclear(r);
        return ok;
    }

    std::string m_url;
    PGconn* m_conn = nullptr;
    IdSet m_ids;
    std::string m_buffer;
    bool m_copying = false;
};

}  // namespace

std::unique_ptr<TableLoader> MakePostgresqlLoader(const std::string& url) {
    return std::unique_ptr<TableLoader>(new PostgresqlLoader(url));
}

}  // namespace kez::report
