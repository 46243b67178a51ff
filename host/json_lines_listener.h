// Public: a listener that writes each trace message as one JSON object per line (JSON
// Lines), for log shippers that read structured files.
#ifndef KEZTRACE2_HOST_JSON_LINES_LISTENER_H
#define KEZTRACE2_HOST_JSON_LINES_LISTENER_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "../trace/trace_log.h"
#include "file_listener_options.h"
#include "open_result.h"

namespace kez::host {

class RotatingFile;

// One object per message, on one line:
//   {"time":"2026-03-01T14:05:09.042Z","level":"INFO","module":"Media","thread":4711,
//    "message":"frame sent","process":1234}
// time in UTC with milliseconds; level as the file listener writes it; module from a line
// that starts with "[Module] " (null otherwise), taken off the message; line breaks inside a
// message stay in it, escaped. Strings are UTF-8 with JSON's escapes for '"', '\' and every
// control character, DEL and C1 included, so that a terminal showing the file is safe; text
// that is not valid UTF-16 or UTF-32 becomes U+FFFD. The file is written, rotated and
// guarded as FileListener's (the same options), and its own notices (lost lines, faults)
// are objects of the same form with the level WARNING.
class JsonLinesListener final : public IKezLogCallback {
public:
    using OpenResult = ListenerOpenResult<JsonLinesListener>;

    static OpenResult Open(const std::filesystem::path& path, const FileListenerOptions& options = {});

    // Flushes and closes the file. Unregister the listener first.
    ~JsonLinesListener();
    JsonLinesListener(const JsonLinesListener&) = delete;
    JsonLinesListener& operator=(const JsonLinesListener&) = delete;

    void OnLog(unsigned int level, const wchar_t* line) override;
    void Flush();

    // Lines that did not reach the file whole (see FileListener::DroppedLines).
    uint64_t DroppedLines() const;

    // Appends `text` (UTF-8) as a JSON string, quotes included.
    static void AppendJsonString(std::string& out, const char* text, size_t size);
    // Appends one whole object and its '\n'.
    static void AppendObject(std::string& out, std::chrono::system_clock::time_point when, unsigned int level,
                             uint64_t threadId, const wchar_t* text);

private:
    explicit JsonLinesListener(std::unique_ptr<RotatingFile> file);

    std::unique_ptr<RotatingFile> m_file;
    mutable std::mutex m_mutex;
};

}  // namespace kez::host

#endif
