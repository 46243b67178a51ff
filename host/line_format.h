// Internal to the host kit: the line form shared by the listeners:
//   2026-03-01T14:05:09.042Z INFO    4711 [Module] text
// an ISO-8601 UTC time stamp with milliseconds, the level, the writing thread's id, then the
// trace line as the library built it, in UTF-8 and ended by one '\n'.
#ifndef KEZTRACE2_HOST_LINE_FORMAT_H
#define KEZTRACE2_HOST_LINE_FORMAT_H

#include <chrono>
#include <cstdint>
#include <string>

namespace kez::host {

// "ERROR", "WARNING", "INFO", "DETAIL", "DEBUG", "VERBOSE" for the trace levels 0 to 5;
// null for any other level, which is written as "L" and its number.
const char* LevelName(unsigned int level);

// Appends e.g. "2026-03-01T14:05:09.042Z".
void AppendIsoTimestamp(std::string& out, std::chrono::system_clock::time_point when);

// Appends one whole line. `levelColour`, when not null, is a terminal escape sequence put
// around the level field. White space at the end of `text`, line breaks included, is
// dropped: the form ends every line with exactly one line break. A text with line breaks
// inside ("\n", "\r\n" or "\r") becomes one line per part, each with the same time stamp,
// level and thread id, so that every line of a file still parses.
void AppendLogLine(std::string& out, std::chrono::system_clock::time_point when, unsigned int level, uint64_t threadId,
                   const wchar_t* text, const char* levelColour = nullptr);

// The whole line for a message logged now by the calling thread (time stamp and thread id
// taken here), built in a per-thread scratch string: its storage is kept between lines, so
// a thread allocates only when a line is longer than any it wrote before. Valid until the
// thread's next call.
const std::string& FormatLineNow(unsigned int level, const wchar_t* text, const char* levelColour = nullptr);
// As above, with the time stamp given.
const std::string& FormatLineAt(std::chrono::system_clock::time_point when, unsigned int level, const wchar_t* text,
                                const char* levelColour = nullptr);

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
