// An append-only log file with rotation by size and by hour or day, written with whole
// lines and never leaving a torn one behind. Not locked: its owner serialises the calls.
#ifndef KEZTRACE2_HOST_ROTATING_FILE_H
#define KEZTRACE2_HOST_ROTATING_FILE_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kez::host {

enum class RotationPeriod {
    None,  // by size only
    Hour,  // also at the start of every hour (UTC, as the line time stamps)
    Day,   // also at midnight UTC
};

struct FileListenerOptions {
    // The file is rotated before a line would take it past this many bytes; 0 means no
    // limit. A line longer than the limit still goes, alone, into a fresh file.
    uint64_t maxBytes = 10 * 1024 * 1024;
    // Rotation by size alone renames "x.log" to "x.log.1", "x.log.1" to "x.log.2" and so on
    // up to this many numbered files; the oldest beyond it is deleted. With a rotation period
    // the rotated files carry the period they hold instead ("x.log.2026-03-01",
    // "x.log.2026-03-01T14" by the hour, then ".1", ".2" for more files of one period) and the
    // newest this many are kept. 0 keeps no old lines at all.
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

    // Rotation at the start of every hour or day, together with the size limit.
    RotationPeriod rotateEvery = RotationPeriod::None;
    // At each rotation and at opening, rotated files last written more than this many days
    // ago are deleted; 0 keeps them whatever their age.
    unsigned int maxAgeDays = 0;
    // The path's file name is a pattern: "{date}" becomes the UTC date of opening
    // (2026-03-01), "{pid}" the process id. Path() gives the name it became.
    bool nameIsPattern = false;
    // The time source for rotation, flush intervals and the line time stamps; the system
    // clock when empty. Meant for tests.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// The path a file-name pattern gives at `when` (see FileListenerOptions::nameIsPattern).
std::filesystem::path ExpandFileNamePattern(const std::filesystem::path& pattern,
                                            std::chrono::system_clock::time_point when);

class RotatingFile {
public:
    // Opens (or creates) the file for appending; null, with `error` saying why, when it
    // cannot be opened.
    static std::unique_ptr<RotatingFile> Open(const std::filesystem::path& path, const FileListenerOptions& options,
                                              std::string& error);

    // Flushes and closes.
    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;

    // Writes one whole line (its '\n' included), rotating first when it would not fit or
    // a new period has begun. Flushes when the options ask for every line, when the flush
    // interval has passed, and when the buffer is full.
    void Write(const std::string& line);
    // As above, also flushing at once for a line at or below the options' flush level.
    void Write(const std::string& line, unsigned int level);
    void Flush();

    const std::filesystem::path& Path() const { return m_oPath; }
    const FileListenerOptions& Options() const { return m_oOptions; }
    // Lines that did not reach the file whole: refused by the system (a full disk, say),
    // lost with a deleted file, or written while no file could be opened. Once writing
    // works again the file gets one line of its own saying how many and why:
    //   ... WARNING <id> [KezTrace2Host] 17 lines dropped: cannot write the file: No space left on device
    uint64_t DroppedLines() const { return m_uDropped; }
    // The time the options' clock gives now.
    std::chrono::system_clock::time_point Now() const;

    // The path of numbered file `index` (1 is the most recent old one).
    static std::filesystem::path RotatedPath(const std::filesystem::path& path, unsigned int index);

private:
    RotatingFile(std::filesystem::path path, const FileListenerOptions& options);
    void WriteAt(const std::string& line, bool flushNow, std::chrono::system_clock::time_point now);
    bool FlushBuffer(std::chrono::system_clock::time_point now);
    bool Reopen(std::chrono::system_clock::time_point now);
    void CheckStanding(std::chrono::system_clock::time_point now);
    void Rotate(std::chrono::system_clock::time_point now);
    bool MoveAside(int64_t filePeriod, std::string& why);
    void RemoveOldFiles(std::chrono::system_clock::time_point now);
    void Lost(uint64_t lines, const std::string& reason);
    void Fault(bool& flag, const std::string& message);
    int64_t PeriodOf(std::chrono::system_clock::time_point when) const;

    const std::filesystem::path m_oPath;
    const FileListenerOptions m_oOptions;
    intptr_t m_hFile;
    uint64_t m_uSize = 0;                 // bytes in the file and the buffer
    uint64_t m_uSizeAfterRotation = 0;    // non-zero when the last rotation could not move the file
    int64_t m_iPeriod = 0;                // the rotation period the file's lines belong to
    std::string m_sBuffer;                // whole lines not yet written
    std::vector<size_t> m_vecLineEnds;    // where each buffered line ends
    std::vector<std::string> m_vecNotes;  // what the file is to be told before its next lines
    uint64_t m_uDropped = 0;
    uint64_t m_uUnreported = 0;           // losses not yet told in the file
    std::string m_sLossReason;
    bool m_bTornTail = false;             // a cut line could not be taken back out
    bool m_bWriteFault = false, m_bOpenFault = false, m_bRotateFault = false;
    uint64_t m_uLinesSinceCheck = 0;      // written since the file was last seen in place
    std::chrono::system_clock::time_point m_oLastFlush, m_oLastCheck, m_oLastOpenTry;
};

}  // namespace kez::host

#endif
