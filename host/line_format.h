// Internal to the host kit: the line form shared by the listeners:
//   2026-03-01T14:05:09.042Z INFO    4711 [Module] text
// an ISO-8601 UTC time stamp with milliseconds, the level, the writing thread's id, then the
// trace line as the library built it, in UTF-8 and ended by one '\n'.
#ifndef KEZTRACE2_HOST_LINE_FORMAT_H
#define KEZTRACE2_HOST_LINE_FORMAT_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "utf8.h"

namespace kez::host {

// "ERROR", "WARNING", "INFO", "DETAIL", "DEBUG", "VERBOSE" for the trace levels 0 to 5;
// null for any other level, which is written as "L" and its number.
const char* LevelName(unsigned int level);

// Appends e.g. "2026-03-01T14:05:09.042Z".
void AppendIsoTimestamp(std::string& out, std::chrono::system_clock::time_point when);

// Bytes gathered in one piece of storage that is kept and only ever grows, so that a line
// is built in place with no allocation once the buffer has met a line as long.
class LineBuffer {
public:
    // Room for `more` bytes after what is there; returns where they go.
    char* Reserve(size_t more);
    // Counts `n` bytes written at the place Reserve gave.
    void Grow(size_t n) { m_size += n; }
    void Clear() { m_size = 0; }
    std::string_view View() const { return std::string_view(m_data.get(), m_size); }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0, m_capacity = 0;
};

// Appends one whole line. `levelColour`, when not null, is a terminal escape sequence put
// around the level field. White space at the end of `text`, line breaks included, is
// dropped: the form ends every line with exactly one line break. A text with line breaks
// inside ("\n", "\r\n" or "\r") becomes one line per part, each with the same time stamp,
// level and thread id, so that every line of a file still parses. Controls in the text are
// written as `controls` says (see utf8.h).
void AppendLogLine(LineBuffer& out, std::chrono::system_clock::time_point when, unsigned int level, uint64_t threadId,
                   const wchar_t* text, size_t length, const char* levelColour = nullptr,
                   ControlChars controls = ControlChars::Escape);
void AppendLogLine(std::string& out, std::chrono::system_clock::time_point when, unsigned int level, uint64_t threadId,
                   const wchar_t* text, const char* levelColour = nullptr,
                   ControlChars controls = ControlChars::Escape);

// The whole line for a message logged now by the calling thread (time stamp and thread id
// taken here), built in a per-thread buffer: a thread allocates only when a line is longer
// than any it wrote before. Valid until the thread's next call.
std::string_view FormatLineNow(unsigned int level, const wchar_t* text, const char* levelColour = nullptr,
                               ControlChars controls = ControlChars::Escape);
// As above, with the time stamp given.
std::string_view FormatLineAt(std::chrono::system_clock::time_point when, unsigned int level, const wchar_t* text,
                              const char* levelColour = nullptr, ControlChars controls = ControlChars::Escape);

// Calls `part(start, length)` for each line a text makes: split at "\n", "\r\n" and "\r",
// white space at the very end dropped, so at least one (perhaps empty) part.
template <class Part>
void ForEachTextLine(const wchar_t* text, size_t length, Part&& part) {
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ' ||
                          text[length - 1] == L'\t')) {
        --length;
    }
    for (size_t start = 0;;) {
        size_t end = start;
        while (end < length && text[end] != L'\n' && text[end] != L'\r') {
            ++end;
        }
        part(start, end - start);
        if (end == length) {
            return;
        }
        start = end + (text[end] == L'\r' && end + 1 < length && text[end + 1] == L'\n' ? 2 : 1);
    }
}

// The calling thread's operating-system id, looked up once per thread.
uint64_t ThisThreadId();

}  // namespace kez::host

#endif
