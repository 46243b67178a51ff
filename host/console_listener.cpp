/*
 * Formats each trace line on the logging thread and writes it before OnLog returns, using the
 * colour and wide-console choices the constructor made once, so only the writes need the lock.
 */
#include "console_listener.h"

#include <cstdlib>

#include "platform/host_platform.h"
#include "line_format.h"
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
    : m_pStream(stream), m_bColour(DecideColour(stream, colour)), m_bWide(IsWideConsole(stream)) {}

void ConsoleListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    const std::string& line = FormatLineNow(uLevel, pszLine, m_bColour ? ColourOf(uLevel) : nullptr);
    if (m_bWide) {
        // One buffer per thread, so the conversion can run before the lock is taken.
        thread_local std::wstring wide;
        wide.clear();
        AppendWide(wide, line.data(), line.size());
        std::lock_guard<std::mutex> lock(m_oMutex);
        // On failure the inner lock ends with this block, before the byte path locks the same
        // non-recursive mutex again.
        if (WriteWideConsole(m_pStream, wide.data(), wide.size())) {
            return;
        }
    }
    std::lock_guard<std::mutex> lock(m_oMutex);
    std::fwrite(line.data(), 1, line.size(), m_pStream);
    // Flushed under the lock, so no line waits in the stream's buffer.
    std::fflush(m_pStream);
}

}  // namespace kez::host
