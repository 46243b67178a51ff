// A listener that keeps every line it receives; safe for concurrent calls.
#ifndef KEZTRACE2_TESTS_SUPPORT_RECORDING_LISTENER_H
#define KEZTRACE2_TESTS_SUPPORT_RECORDING_LISTENER_H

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

// The line with every character outside ASCII shown as '?'.
inline std::string AsciiText(const std::wstring& line) {
    std::string text;
    for (wchar_t c : line) text += static_cast<unsigned long>(c) < 128 ? static_cast<char>(c) : '?';
    return text;
}

inline void PrintTo(const LoggedLine& l, std::ostream* os) {
    *os << "{" << l.uLevel << ", \"" << AsciiText(l.line) << "\"}";
}

class RecordingListener : public IKezLogCallback {
public:
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({uLevel, pszLine});
    }

    std::vector<LoggedLine> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::vector<std::wstring> Texts() { return TextsOf(Lines()); }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }
    // The lines so far, leaving none behind.
    std::vector<LoggedLine> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_lines, {});
    }
    std::vector<std::wstring> TakeTexts() { return TextsOf(Take()); }

private:
    static std::vector<std::wstring> TextsOf(std::vector<LoggedLine> lines) {
        std::vector<std::wstring> texts;
        for (LoggedLine& l : lines) texts.push_back(std::move(l.line));
        return texts;
    }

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
