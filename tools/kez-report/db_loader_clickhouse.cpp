// The calls table in ClickHouse through its HTTP interface. The engine keeps no unique key,
// so the ids there are read first and only new calls are sent; the table is a
// ReplacingMergeTree ordered by call id besides, so that rows two loads raced to insert
// merge. With a cluster, calls_local on every shard and a Distributed table calls over
// them, written synchronously so that every row is on its shard once the load returns.
#include <curl/curl.h>

#include "db_loader.h"

namespace kezreport {

namespace {

constexpr std::size_t kInsertChunk = 16 << 20;

size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

class ClickhouseLoader : public TableLoader {
public:
    ClickhouseLoader(std::string host, std::string database, std::string cluster)
        : m_host(std::move(host)), m_database(std::move(database)), m_cluster(std::move(cluster)) {}
    ~ClickhouseLoader() override {
        if (m_curl) curl_easy_cleanup(m_curl);
    }

    bool Begin(std::string& error) override {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_curl = curl_easy_init();
        if (!m_curl) {
            error = "clickhouse: cannot start an HTTP client";
            return false;
        }
        const std::string onCluster = m_cluster.empty() ? "" : " ON CLUSTER " + m_cluster;
        std::string reply;
        if (!Post("", "CREATE DATABASE IF NOT EXISTS " + m_database + onCluster, reply, error)) return false;
        // One statement per request.
        std::string ddl = TableDdl(Engine::Clickhouse, m_database, m_cluster);
        for (std::size_t at = 0; at < ddl.size();) {
            std::size_t end = ddl.find(";\n", at);
            if (!Post("", ddl.substr(at, end - at), reply, error)) return false;
            at = end + 2;
        }
        if (!Post("", "SELECT call_id FROM " + m_database + ".calls FORMAT TabSeparated", reply, error)) return false;
        for (std::size_t at = 0; at < reply.size();) {
            std::size_t end = reply.find('\n', at);
            if (end == std::string::npos) end = reply.size();
            m_ids.Insert(Unescape(reply.substr(at, end - at)));
            at = end + 1;
        }
        return true;
    }

    bool Add(const std::vector<Value>& row, std::string& error) override {
        if (!m_ids.Insert(row[0].t)) {
            ++present;
            return true;
        }
        AppendTsvRow(row, true, m_buffer);
        ++added;
        return m_buffer.size() < kInsertChunk || Send(error);
    }

    bool Finish(std::string& error) override { return Send(error); }

private:
    static std::string Unescape(const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
        }
        return out;
    }

    bool Send(std::string& error) {
        if (m_buffer.empty()) return true;
        std::string reply;
        bool ok =
            Post("insert_distributed_sync=1&query=INSERT%20INTO%20" + m_database + ".calls%20FORMAT%20TabSeparated",
                 m_buffer, reply, error);
        m_buffer.clear();
        return ok;
    }

    // A POST of body with the URL's query; the reply's body comes back.
    bool Post(const std::string& query, const std::string& body, std::string& reply, std::string& error) {
        reply.clear();
        const std::string url = "http://" + m_host + "/" + (query.empty() ? "" : "?" + query);
        curl_easy_reset(m_curl);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        CURLcode rc = curl_easy_perform(m_curl);
        if (rc != CURLE_OK) {
            error = "clickhouse at " + m_host + ": " + curl_easy_strerror(rc);
            return false;
        }
        long status = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            while (!reply.empty() && reply.back() == '\n') reply.pop_back();
            error = "clickhouse at " + m_host + ": " + (reply.size() > 600 ? reply.substr(0, 600) + "..." : reply);
            return false;
        }
        return true;
    }

    std::string m_host, m_database, m_cluster;
    CURL* m_curl = nullptr;
    IdSet m_ids;
    std::string m_buffer;
};

}  // namespace

std::unique_ptr<TableLoader> MakeClickhouseLoader(const std::string& host, const std::string& database,
                                                  const std::string& cluster) {
    return std::unique_ptr<TableLoader>(new ClickhouseLoader(host, database, cluster));
}

}  // namespace kezreport
