// A listener that keeps every line it receives; safe for concurrent calls.
#ifndef KEZTRACE2_TESTS_TRACE_RECORDING_LISTENER_H
#define KEZTRACE2_TESTS_TRACE_RECORDING_LISTENER_H

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "trace/trace_log.h"

struct LoggedLine {
    unsigned int uLevel;
    std::wstring line;
    bool operator==(const LoggedLine& o) const { return uLevel == o.uLevel && line == o.line; }
};

// GoogleTest finds this by argument lookup when a comparison fails; characters from 128 up print
// as '?' because the stream is narrow.
inline void PrintTo(const LoggedLine& l, std::ostream* os) {
    *os << "{" << l.uLevel << ", \"";
    for (wchar_t c : l.line) *os << (c < 128 ? char(c) : '?');
    *os << "\"}";
}

class RecordingListener : public IKezLogCallback {
public:
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The text is copied into a std::wstring, so the record doesn't depend on pszLine after
        // the call. The mutex is released on return, which lets a derived OnLog call this first
        // and then log a nested line.
        m_lines.push_back({uLevel, pszLine});
    }

    std::vector<LoggedLine> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::vector<std::wstring> Texts() {
        std::vector<std::wstring> texts;
        // Lines() takes the mutex and returns a copy; holding m_mutex here as well would deadlock,
        // since std::mutex is not recursive.
        for (const LoggedLine& l : Lines()) texts.push_back(l.line);
        return texts;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
};

// Two listeners side by side in one array, so that the first has the lower address.
struct ListenerPair {
    RecordingListener listeners[2];
    RecordingListener& Low() { return listeners[0]; }
    RecordingListener& High() { return listeners[1]; }
};

#endif
