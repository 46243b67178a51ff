// A listener that appends each trace line to a file, with size-limited rotation.
#ifndef KEZTRACE2_HOST_FILE_LISTENER_H
#define KEZTRACE2_HOST_FILE_LISTENER_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "../trace/trace_log.h"

namespace kez::host {

struct FileListenerOptions {
    // The file is rotated before a line would take it past this many bytes; 0 means no
    // limit. A line longer than the limit still goes, alone, into a fresh file.
    uint64_t maxBytes = 10 * 1024 * 1024;
    // Rotation renames "x.log" to "x.log.1", "x.log.1" to "x.log.2" and so on up to this
    // many numbered files; the oldest beyond it is deleted. 0 keeps no old lines at all.
    unsigned int keptFiles = 5;
    // Flush after every line, so that a crash loses nothing already accepted. Without it,
    // lines are flushed at rotation, by Flush() and when the listener is destroyed (and by the
    // runtime when the process exits normally).
    bool flushEveryLine = true;
};

// Writes every line in the form of line_format.h, as UTF-8, to a file opened for appending.
// Safe for concurrent OnLog calls: lines are written whole, in the order the calls took the
// listener's lock, and rotation happens between lines, never inside one.
//
//   auto opened = kez::host::FileListener::Open("trace.log");
//   if (!opened) { report(opened.error); }
//   Log_AddListener(opened.listener.get());
class FileListener final : public IKezLogCallback {
public:
    struct OpenResult {
        std::unique_ptr<FileListener> listener;  // null when the file could not be opened
        std::string error;                       // why, when it could not
        explicit operator bool() const { return listener != nullptr; }
    };

    // Opens (or creates) the file for appending. Never throws for a file that cannot be
    // opened: the result says so.
    static OpenResult Open(const std::filesystem::path& path, const FileListenerOptions& options = {});

    // Flushes and closes the file. Unregister the listener first.
    ~FileListener();

    FileListener(const FileListener&) = delete;
    FileListener& operator=(const FileListener&) = delete;

    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override;

    void Flush();

    const std::filesystem::path& Path() const { return m_oPath; }

    // Lines that could not be written (the file lost after a failed rotation, a short write).
    uint64_t DroppedLines() const;

    // The path of numbered file `index` (1 is the most recent old one).
    static std::filesystem::path RotatedPath(const std::filesystem::path& path, unsigned int index);

private:
    FileListener(std::filesystem::path path, const FileListenerOptions& options, std::FILE* file,
                 uint64_t size);

    void RotateLocked();
    void WriteLocked(const std::string& line);

    const std::filesystem::path m_oPath;
    const FileListenerOptions m_oOptions;
    mutable std::mutex m_oMutex;
    std::FILE* m_pFile;
    uint64_t m_uSize;
    uint64_t m_uDropped = 0;
};

}  // namespace kez::host

#endif
