#include "console_listener.h"

#include <cstdlib>
#include <string>

#include "platform/host_platform.h"
#include "kit_notice.h"
#include "line_format.h"
#include "listener_guard.h"
#include "utf8.h"

namespace kez::host {
namespace {

const char* ColourOf(unsigned int level) {
    switch (level) {
    case KEZ_LEVEL_ERROR: return "\x1b[31;1m";
    case KEZ_LEVEL_WARNING: return "\x1b[33;1m";
    case KEZ_LEVEL_INFO: return "\x1b[32m";
    case KEZ_LEVEL_DETAIL: return "\x1b[36m";
    // Any level without a case of its own, unknown values included, is dim.
    default: return "\x1b[2m";
    }
}

bool DecideColour(std::FILE* stream, ColourMode mode) {
    switch (mode) {
    // Returns before NO_COLOR is read, so Always overrides it.
    case ColourMode::Always: return true;
    case ColourMode::Never: return false;
    case ColourMode::Auto: break;
    }
    // https://no-color.org: any non-empty value turns colour off.
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && noColour[0] != '\0') {
        return false;
    }
    return TerminalTakesColour(stream);
}

}  // namespace

ConsoleListener::ConsoleListener(ColourMode colour) : ConsoleListener(stderr, colour) {}

ConsoleListener::ConsoleListener(std::FILE* stream, ColourMode colour)
    : m_stream(stream), m_colour(DecideColour(stream, colour)), m_wide(IsWideConsole(stream)) {}

void ConsoleListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    bool written = false;
    if (!RunCaught([&] { written = Write(FormatLineNow(level, line, m_colour ? ColourOf(level) : nullptr)); }) ||
        !written) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        m_untold.fetch_add(1, std::memory_order_relaxed);
    }
}

bool ConsoleListener::TakesBuiltLines(ControlChars& controls) const {
    controls = ControlChars::Escape;
    return !m_colour && !m_wide;
}

void ConsoleListener::OnBuiltLine(unsigned int, std::string_view line, std::chrono::system_clock::time_point) {
    bool written = false;
    if (!RunCaught([&] { written = Write(line); }) || !written) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        m_untold.fetch_add(1, std::memory_order_relaxed);
    }
}

// Whole lines of the line form, one or more; true once they are out.
bool ConsoleListener::Write(std::string_view line) {
    if (m_untold.load(std::memory_order_relaxed) != 0) {
        TellLosses();
    }
    if (m_wide) {
        thread_local std::wstring wide;
        wide.clear();
        AppendWide(wide, line.data(), line.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        if (WriteWideConsole(m_stream, wide.data(), wide.size())) {
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_stream);
    std::fflush(m_stream);
    return true;
}

void ConsoleListener::TellLosses() {
    const uint64_t lost = m_untold.exchange(0);
    if (lost == 0) {
        return;
    }
    const std::wstring text = LinesNotice(lost, L"dropped", L"out of memory");
    // Not through FormatLineNow: the line waiting behind this notice lives in its buffer.
    std::string notice;
    AppendLogLine(notice, std::chrono::system_clock::now(), KEZ_LEVEL_WARNING, ThisThreadId(), text.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(notice.data(), 1, notice.size(), m_stream);
}

}  // namespace kez::host
