// The calls table in ClickHouse through its HTTP interface. The engine keeps no unique key,
// so the ids there are read first and only new calls are sent; the table is a
// ReplacingMergeTree ordered by call id besides, so that rows two loads raced to insert
// merge. With a cluster, calls_local on every shard and a Distributed table calls over
// them, written synchronously so that every row is on its shard once the load returns.
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "db_loader.h"

namespace kez::report {

namespace {

constexpr std::size_t kInsertChunk = 16 << 20;
// Inserts run side by side: the server parses and writes one while the next is sent.
constexpr unsigned kSenders = 8;

size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A connection to the server's HTTP interface.
class Http {
public:
    explicit Http(std::string host) : m_host(std::move(host)), m_curl(curl_easy_init()) {}
    ~Http() {
        if (m_curl) curl_easy_cleanup(m_curl);
    }
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // A POST of body with the URL's query; the reply's body comes back. fresh: on a new
    // connection, not one kept from an earlier request.
    bool Post(const std::string& query, const std::string& body, std::string& reply, std::string& error,
              bool fresh = false) {
        reply.clear();
        if (!m_curl) {
            error = "clickhouse: cannot start an HTTP client";
            return false;
        }
        const std::string url = "http://" + m_host + "/" + (query.empty() ? "" : "?" + query);
        curl_easy_reset(m_curl);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        if (fresh) curl_easy_setopt(m_curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        const CURLcode rc = curl_easy_perform(m_curl);
        m_lostConnection =
            rc == CURLE_GOT_NOTHING || rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_COULDNT_CONNECT;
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

    // A statement that may run twice (CREATE ... IF NOT EXISTS, SELECT): a connection that
    // gave no reply is tried again on new ones, a second apart, a few times. A server that has
    // just started, on a busy machine, now and then closes one without answering.
    bool PostRepeatable(const std::string& statement, std::string& reply, std::string& error) {
        for (int attempt = 0;; ++attempt) {
            if (Post("", statement, reply, error, attempt > 0)) return true;
            if (!m_lostConnection || attempt == 3) break;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        error += " (in: " + (statement.size() > 80 ? statement.substr(0, 80) + "..." : statement) + ")";
        return false;
    }

private:
    std::string m_host;
    CURL* m_curl;
    bool m_lostConnection = false;  // the last request got no reply at all
};

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't'   ? '\t'
               : c == 'n' ? '\n'
               : c == 'r' ? '\r'
               : c == '0' ? '\0'
               : c == 'b' ? '\b'
               : c == 'f' ? '\f'
                          : c;
    }
    return out;
}

class ClickhouseLoader : public TableLoader {
public:
    ClickhouseLoader(std::string host, std::string database, std::string cluster)
        : m_host(std::move(host)), m_database(std::move(database)), m_cluster(std::move(cluster)) {}
    ~ClickhouseLoader() override { StopSenders(); }

    bool Begin(std::string& error) override {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        Http http(m_host);
        const std::string onCluster = m_cluster.empty() ? "" : " ON CLUSTER " + m_cluster;
        std::string reply;
        if (!http.PostRepeatable("CREATE DATABASE IF NOT EXISTS " + m_database + onCluster, reply, error)) return false;
        // One statement per request.
        const std::string ddl = TableDdl(Engine::Clickhouse, m_database, m_cluster);
        for (std::size_t at = 0; at < ddl.size();) {
            const std::size_t end = ddl.find(";\n", at);
            if (!http.PostRepeatable(ddl.substr(at, end - at), reply, error)) return false;
            at = end + 2;
        }
        if (!http.PostRepeatable("SELECT call_id FROM " + m_database + ".calls FORMAT TabSeparated", reply, error))
            return false;
        for (std::size_t at = 0; at < reply.size();) {
            std::size_t end = reply.find('\n', at);
            if (end == std::string::npos) end = reply.size();
            m_ids.Insert(Unescape(reply.substr(at, end - at)));
            at = end + 1;
        }
        for (unsigned t = 0; t < kSenders; ++t) m_senders.emplace_back([this] { SendQueued(); });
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

    bool Finish(std::string& error) override {
        const bool queued = Send(error);
        StopSenders();
        if (queued && !m_error.empty()) error = m_error;
        return queued && m_error.empty();
    }

private:
    // Hands the rows to a sender; false once an insert has failed.
    bool Send(std::string& error) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < kSenders || !m_error.empty(); });
        if (!m_error.empty()) {
            error = m_error;
            return false;
        }
        if (!m_buffer.empty()) m_queue.push_back(std::move(m_buffer));
        m_buffer.clear();
        m_ready.notify_one();
        return true;
    }

    void SendQueued() {
        Http http(m_host);
        const std::string query =
            "insert_distributed_sync=1&query=INSERT%20INTO%20" + m_database + ".calls%20FORMAT%20TabSeparated";
        for (;;) {
            std::string rows;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_stop; });
                if (m_queue.empty()) return;
                rows = std::move(m_queue.front());
                m_queue.pop_front();
                m_room.notify_all();
            }
            std::string reply, error;
            if (!http.Post(query, rows, reply, error)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_error.empty()) m_error = error;
                m_queue.clear();
                m_room.notify_all();
            }
        }
    }

    // Returns once everything queued is sent (or refused).
    void StopSenders() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_ready.notify_all();
        }
        for (std::thread& t : m_senders) t.join();
        m_senders.clear();
    }

    std::string m_host, m_database, m_cluster;
    IdSet m_ids;
    std::string m_buffer;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<std::string> m_queue;
    std::vector<std::thread> m_senders;
    std::string m_error;  // of the first refused insert
    bool m_stop = false;
};

}  // namespace

std::unique_ptr<TableLoader> MakeClickhouseLoader(const std::string& host, const std::string& database,
                                                  const std::string& cluster) {
    return std::unique_ptr<TableLoader>(new ClickhouseLoader(host, database, cluster));
}

}  // namespace kez::report
