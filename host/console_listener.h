// Public: a listener that writes each trace line to standard error.
#ifndef KEZTRACE2_HOST_CONSOLE_LISTENER_H
#define KEZTRACE2_HOST_CONSOLE_LISTENER_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "../trace/trace_log.h"
#include "built_line_listener.h"

namespace kez::host {

enum class ColourMode {
    Auto,    // colour when the stream is a terminal that takes it and NO_COLOR is not set
    Always,  // escape sequences whatever the stream is
    Never,
};

// Writes every line in the form of line_format.h, with the level coloured when colour is on
// (errors red, warnings yellow, info green, detail cyan, debug and verbose dim): to a
// Windows console as wide text through the console's own call, so that any character shows
// whatever the console's code page; to anything else (a pipe, a file, a terminal elsewhere)
// as UTF-8. Safe for concurrent OnLog calls: each line leaves in one write, whole. Control
// characters in the traced text are written as visible escapes ("\x1b"), so that traced text
// cannot drive the terminal. OnLog never throws: a line it cannot build (memory running
// out, say) is counted in DroppedLines and told by a line of its own once writing works.
//
//   kez::host::ConsoleListener console;
//   Log_AddListener(&console);
//   ...
//   Log_DelListener(&console);  // before `console` goes away
class ConsoleListener final : public IKezLogCallback, public BuiltLineListener {
public:
    explicit ConsoleListener(ColourMode colour = ColourMode::Auto);
    // Writes to `stream` (which must outlive the listener) in place of standard error.
    ConsoleListener(std::FILE* stream, ColourMode colour);
    ~ConsoleListener() = default;

    ConsoleListener(const ConsoleListener&) = delete;
    ConsoleListener& operator=(const ConsoleListener&) = delete;

    void OnLog(unsigned int level, const wchar_t* line) override;
    bool TakesBuiltLines(ControlChars& controls) const override;
    void OnBuiltLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when) override;

    // Lines that could not be written for a failure of our own.
    uint64_t DroppedLines() const { return m_dropped.load(std::memory_order_relaxed); }

    bool UsesColour() const { return m_colour; }
    // True when lines go to a Windows console as wide text.
    bool WritesWide() const { return m_wide; }

private:
    bool Write(std::string_view line);
    void TellLosses();

    std::FILE* m_stream;
    bool m_colour;
    bool m_wide;
    std::mutex m_mutex;
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_untold{0};  // dropped lines not yet told
};

}  // namespace kez::host

#endif
