#include "debug_output_listener.h"

#include <string>

#include "line_format.h"
#include "platform/debug_output.h"
#include "utf8.h"

namespace kez::host {

void DebugOutputListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    const std::string_view formatted = FormatLineNow(level, line);
    thread_local std::wstring wide;
    wide.clear();
    AppendWide(wide, formatted.data(), formatted.size());
    std::lock_guard<std::mutex> lock(m_mutex);
    // One call per line: the text is cut after each "\n" by putting a NUL behind it.
    for (size_t start = 0; start < wide.size();) {
        const size_t end = wide.find(L'\n', start) + 1;  // every line ends with one
        const wchar_t kept = end < wide.size() ? wide[end] : L'\0';
        if (end < wide.size()) {
            wide[end] = L'\0';
        }
        SendToDebugger(wide.c_str() + start);
        if (end < wide.size()) {
            wide[end] = kept;
        }
        start = end;
    }
}

}  // namespace kez::host
