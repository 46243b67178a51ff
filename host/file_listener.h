// Public: a listener that appends each trace line to a file, with size-limited rotation.
#ifndef KEZTRACE2_HOST_FILE_LISTENER_H
#define KEZTRACE2_HOST_FILE_LISTENER_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "../trace/trace_log.h"
#include "built_line_listener.h"
#include "file_flusher.h"
#include "file_listener_options.h"
#include "open_result.h"

namespace kez::host {

class RotatingFile;

// Writes every line in the form of line_format.h, as UTF-8, to a file opened for appending.
// Safe for concurrent OnLog calls: lines are written whole, in the order the calls took the
// listener's lock, and rotation happens between lines, never inside one. When and how it
// flushes, rotates, cleans up and reports faults: FileListenerOptions, in
// file_listener_options.h. Control characters in the traced text are written as visible
// escapes unless the options keep them raw. OnLog never throws: a line it cannot build or
// write (memory running out, say) is counted in DroppedLines and told in the file like any
// other loss.
//
//   auto opened = kez::host::FileListener::Open("trace.log");
//   if (!opened) { report(opened.error); }
//   Log_AddListener(opened.listener.get());
class FileListener final : public IKezLogCallback, public BuiltLineListener, private FlushClient {
public:
    using OpenResult = ListenerOpenResult<FileListener>;

    // Opens (or creates) the file for appending. Never throws for a file that cannot be
    // opened: the result says so.
    static OpenResult Open(const std::filesystem::path& path, const FileListenerOptions& options = {});

    // Flushes and closes the file. Unregister the listener first.
    ~FileListener();

    FileListener(const FileListener&) = delete;
    FileListener& operator=(const FileListener&) = delete;

    void OnLog(unsigned int level, const wchar_t* line) override;
    bool TakesBuiltLines(ControlChars& controls) const override;
    void OnBuiltLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when) override;

    void Flush();

    const std::filesystem::path& Path() const;

    // Lines that did not reach the file whole (see RotatingFile::DroppedLines).
    uint64_t DroppedLines() const;

    // The path of numbered file `index` (1 is the most recent old one).
    static std::filesystem::path RotatedPath(const std::filesystem::path& path, unsigned int index);

private:
    explicit FileListener(std::unique_ptr<RotatingFile> file);
    void FlushDue() override;
    // Writes under the lock and asks the shared flusher for the tail; false when it failed.
    bool WriteLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when);
    void LostToFailure();

    mutable std::mutex m_mutex;
    const std::unique_ptr<RotatingFile> m_file;
    const ControlChars m_controls;
    bool m_flushAsked = false;  // the flusher will come for the buffered tail
    // Lines lost to an exception and not yet handed to the file's own count of losses.
    std::atomic<uint64_t> m_untoldFailures{0};
};

}  // namespace kez::host

#endif
