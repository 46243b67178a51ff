/*
 * Turns each message handed to OnLog into one JSON object in a per-thread string, then passes the
 * finished bytes to the RotatingFile. The building runs outside m_mutex, so threads wait for each
 * other only during the write. Flush and DroppedLines take the same mutex, because they use the
 * same file object. AppendObject also serves as the file's notice form, which gives messages and
 * notices one shared piece of code.
 */
#include "json_lines_listener.h"

#include <cstring>
#include <cwchar>

#include "line_format.h"
#include "platform/host_platform.h"
#include "rotating_file.h"
#include "utf8.h"

namespace kez::host {

JsonLinesListener::OpenResult JsonLinesListener::Open(const std::filesystem::path& path,
                                                      const FileListenerOptions& options) {
    OpenResult result;
    if (std::unique_ptr<RotatingFile> file = RotatingFile::Open(path, options, result.error)) {
        // Set before the listener is handed out, so that no message can be logged while the
        // notices still have another form.
        file->SetNoticeForm(&JsonLinesListener::AppendObject);
        result.listener.reset(new JsonLinesListener(std::move(file)));
    }
    return result;
}

JsonLinesListener::JsonLinesListener(std::unique_ptr<RotatingFile> file) : m_file(std::move(file)) {}

JsonLinesListener::~JsonLinesListener() = default;

void JsonLinesListener::AppendJsonString(std::string& out, const char* text, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else if (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                // C1 (U+0080-U+009F) as an escape too: `cat` of the file must not drive a terminal.
                const unsigned char c1 = static_cast<unsigned char>(text[++i]);
                out += "\\u00";
                out += kHex[c1 >> 4];
                out += kHex[c1 & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void JsonLinesListener::AppendObject(std::string& out, std::chrono::system_clock::time_point when, unsigned int level,
                                     uint64_t threadId, const wchar_t* text) {
    // Per-thread scratch: once a thread has logged a message this long, it allocates no more.
    thread_local std::string message;
    message.clear();
    bool first = true;
    // Puts the parts back together with a plain '\n', whatever break the text had: "a\r\nb\n"
    // becomes "a\nb".
    ForEachTextLine(text, std::wcslen(text), [&](size_t start, size_t length) {
        if (!first) {
            message += '\n';
        }
        first = false;
        AppendUtf8(message, text + start, length);
    });
    out += "{\"time\":\"";
    AppendIsoTimestamp(out, when);
    out += "\",\"level\":";
    const char* const name = LevelName(level);
    // Kept in a local so that the pointer passed below stays valid during the call; level 9 gives
    // "L9".
    const std::string numbered = name == nullptr ? "L" + std::to_string(level) : std::string();
    AppendJsonString(out, name != nullptr ? name : numbered.data(),
                     name != nullptr ? std::strlen(name) : numbered.size());
    out += ",\"module\":";
    size_t body = 0;
    // For "[Media] frame sent" close is 6, the module is the 5 bytes from index 1, and the message
    // starts at index 8.
    const size_t close = message.size() > 1 && message[0] == '[' ? message.find("] ", 1) : std::string::npos;
    // An empty name, or a line break or second '[' before the "] ", means that this is no module
    // prefix. The module is then null and the message keeps its whole text. When neither character
    // occurs, the search gives npos, which is greater than close.
    if (close != std::string::npos && close > 1 && message.find_first_of("\n[", 1) > close) {
        AppendJsonString(out, message.data() + 1, close - 1);
        body = close + 2;
    } else {
        out += "null";
    }
    out += ",\"thread\":";
    out += std::to_string(threadId);
    out += ",\"message\":";
    AppendJsonString(out, message.data() + body, message.size() - body);
    out += ",\"process\":";
    out += std::to_string(CurrentProcessId());
    out += "}\n";
}

void JsonLinesListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    // Nothing may leave OnLog: the library calls it inside its read section. A line that
    // cannot be built (no memory) is lost; the file's own count does not see it.
    try {
        thread_local std::string object;
        object.clear();
        // The time is taken before the lock, so objects from different threads can stand in the
        // file slightly out of time order.
        AppendObject(object, m_file->Options().clock ? m_file->Options().clock() : std::chrono::system_clock::now(),
                     level, ThisThreadId(), line);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_file->Write(object, level);
    } catch (...) {
    }
}

void JsonLinesListener::Flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file->Flush();
}

uint64_t JsonLinesListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file->DroppedLines();
}

}  // namespace kez::host
