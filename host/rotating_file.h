// An append-only log file with size-limited rotation to numbered files, written with whole
// lines. Not locked: its owner serialises the calls.
#ifndef KEZTRACE2_HOST_ROTATING_FILE_H
#define KEZTRACE2_HOST_ROTATING_FILE_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kez::host {

struct FileListenerOptions {
    // The file is rotated before a line would take it past this many bytes; 0 means no
    // limit. A line longer than the limit still goes, alone, into a fresh file.
    uint64_t maxBytes = 10 * 1024 * 1024;
    // Rotation renames "x.log" to "x.log.1", "x.log.1" to "x.log.2" and so on up to this
    // many numbered files; the oldest beyond it is deleted. 0 keeps no old lines at all.
    unsigned int keptFiles = 5;
    // Lines at or below this level (0 errors, 1 warnings: the trace levels of trace_log.h)
    // are flushed at once, with whatever was buffered before them.
    unsigned int flushAtOrBelowLevel = 1;
    // Other lines are flushed at most this long after they were written: by the first line
    // that comes once the interval has passed, by Flush(), at rotation and at close. No
    // thread watches the clock, so the tail of a file that has gone quiet is flushed by the
    // next line or at close; a crash loses at most what was buffered since the last flush.
    std::chrono::milliseconds flushInterval{1000};
    // Optional: told once per fault (a failed write, a failed rotation, the file deleted or
    // replaced), with the file and the system's reason. Called with the owner's lock held,
    // from the thread that wrote: it must not log through the same listener.
    std::function<void(const std::string&)> onError;
    // Flush after every line, whatever its level: a crash then loses nothing already
    // accepted. Overrides the two settings above.
    bool flushEveryLine = false;
};

class RotatingFile {
public:
    // Opens (or creates) the file for appending; null, with `error` saying why, when it
    // cannot be opened.
    static std::unique_ptr<RotatingFile> Open(const std::filesystem::path& path, const FileListenerOptions& options,
                                              std::string& error);

    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;

    // Writes one whole line (its '\n' included), rotating first when it would not fit.
    // Flushes when the options ask for every line.
    void Write(const std::string& line);
    // As above, flushing as the options ask for a line of this level.
    void Write(const std::string& line, unsigned int level);
    void Flush();

    const std::filesystem::path& Path() const { return m_oPath; }
    const FileListenerOptions& Options() const { return m_oOptions; }
    // Lines that could not be written (the file lost after a failed rotation, a short write).
    uint64_t DroppedLines() const { return m_uDropped; }

    // The path of numbered file `index` (1 is the most recent old one).
    static std::filesystem::path RotatedPath(const std::filesystem::path& path, unsigned int index);

private:
    RotatingFile(std::filesystem::path path, const FileListenerOptions& options, std::FILE* file, uint64_t size);
    void Rotate();

    const std::filesystem::path m_oPath;
    const FileListenerOptions m_oOptions;
    std::FILE* m_pFile;
    uint64_t m_uSize;
    uint64_t m_uSizeAfterRotation = 0;  // non-zero when the last rotation could not move the file
    uint64_t m_uDropped = 0;
    std::chrono::steady_clock::time_point m_oLastFlush = std::chrono::steady_clock::now();
};

}  // namespace kez::host

#endif
