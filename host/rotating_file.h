// An append-only log file with size-limited rotation to numbered files, written with whole
// lines. Not locked: its owner serialises the calls.
#ifndef KEZTRACE2_HOST_ROTATING_FILE_H
#define KEZTRACE2_HOST_ROTATING_FILE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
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
    // Flush after every line, so that a crash loses nothing already accepted. Without it,
    // lines are flushed at rotation, by Flush() and when the listener is destroyed (and by the
    // runtime when the process exits normally).
    bool flushEveryLine = true;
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
};

}  // namespace kez::host

#endif
