// Internal to the host kit: an append-only log file with rotation by size and by hour or day,
// written with whole lines and never leaving a torn one behind. Not locked: its owner
// serialises the calls.
#ifndef KEZTRACE2_HOST_ROTATING_FILE_H
#define KEZTRACE2_HOST_ROTATING_FILE_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_listener_options.h"
#include "line_format.h"

namespace kez::host {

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
    void Write(std::string_view line);
    // As above, also flushing at once for a line at or below the options' flush level.
    void Write(std::string_view line, unsigned int level);
    // As above, at a time the caller took from Now() (a line's own time stamp, say).
    void Write(std::string_view line, unsigned int level, std::chrono::system_clock::time_point now);
    // True while lines wait in the buffer.
    bool HasBuffered() const { return !m_buffer.empty(); }
    void Flush();

    // The form of the file's own notices (losses, faults): the line form by default; a
    // listener writing another form gives its own, so that every line of the file parses.
    using NoticeForm = void (*)(std::string& out, std::chrono::system_clock::time_point when, unsigned int level,
                                uint64_t threadId, const wchar_t* text);
    void SetNoticeForm(NoticeForm form) { m_noticeForm = form; }

    const std::filesystem::path& Path() const { return m_path; }
    const FileListenerOptions& Options() const { return m_options; }
    // Lines that did not reach the file whole: refused by the system (a full disk, say),
    // lost with a deleted file, or written while no file could be opened. Once writing
    // works again the file gets one line of its own saying how many and why:
    //   ... WARNING <id> [KezTrace2Host] 17 lines dropped: cannot write the file: No space left on device
    uint64_t DroppedLines() const { return m_dropped; }
    // Lines its owner lost before they got here, counted and told as the others are.
    void NoteLost(uint64_t lines, const std::string& reason);
    // The time the options' clock gives now.
    std::chrono::system_clock::time_point Now() const;

    // The path of numbered file `index` (1 is the most recent old one).
    static std::filesystem::path RotatedPath(const std::filesystem::path& path, unsigned int index);
    // Where a size rotation moves the live file first: "x.log.rotating".
    static std::filesystem::path AsidePath(const std::filesystem::path& path);
    // The end of a size rotation: numbered files gap - 1 down to 1 each move one up (oldest
    // first, so that no rename meets an existing target, which Windows refuses), then the
    // file moved aside becomes number 1.
    static void ShiftIntoFirst(const std::filesystem::path& path, unsigned int gap);
    // Ends the size rotation a dead process left half done (the live file moved aside, the
    // numbered files half shifted) the way Rotate would have; nothing when there is none.
    static void FinishInterruptedRotation(const std::filesystem::path& path, unsigned int keptFiles);
    // Every file a rotation of `path` may have made: "<name>.<anything>" beside it, numbered
    // or dated (symbolic links included: the caller looks at what each is).
    static std::vector<std::filesystem::path> RotatedCandidates(const std::filesystem::path& path);
    // Why the last lost lines were lost (see DroppedLines).
    const std::string& LossReason() const { return m_lossReason; }

private:
    RotatingFile(std::filesystem::path path, const FileListenerOptions& options);
    void WriteAt(std::string_view line, bool flushNow, std::chrono::system_clock::time_point now);
    // Whether a line of this many bytes would take the file past maxBytes since the last
    // rotation.
    bool PastSizeLimit(uint64_t lineBytes) const;
    bool FlushBuffer(std::chrono::system_clock::time_point now);
    bool Reopen(std::chrono::system_clock::time_point now);
    void CheckStanding(std::chrono::system_clock::time_point now);
    void Rotate(std::chrono::system_clock::time_point now);
    bool MoveAside(int64_t filePeriod, std::string& why);
    void RemoveOldFiles(std::chrono::system_clock::time_point now);
    void Lost(uint64_t lines, const std::string& reason);
    void Fault(bool& flag, const std::string& message);
    int64_t PeriodOf(std::chrono::system_clock::time_point when) const;

    const std::filesystem::path m_path;
    const FileListenerOptions m_options;
    NoticeForm m_noticeForm = [](std::string& out, std::chrono::system_clock::time_point when, unsigned int level,
                                 uint64_t threadId,
                                 const wchar_t* text) { AppendLogLine(out, when, level, threadId, text); };
    intptr_t m_file;
    uint64_t m_size = 0;               // bytes in the file and the buffer
    uint64_t m_sizeAfterRotation = 0;  // non-zero when the last rotation could not move the file
    int64_t m_period = 0;              // the rotation period the file's lines belong to
    std::string m_buffer;              // whole lines not yet written
    std::vector<size_t> m_lineEnds;    // where each buffered line ends
    std::vector<std::string> m_notes;  // what the file is to be told before its next lines
    uint64_t m_dropped = 0;
    uint64_t m_unreported = 0;  // losses not yet told in the file
    std::string m_lossReason;
    bool m_tornTail = false;  // a cut line could not be taken back out
    bool m_writeFault = false, m_openFault = false, m_rotateFault = false;
    uint64_t m_linesSinceCheck = 0;  // written since the file was last seen in place
    std::chrono::system_clock::time_point m_lastFlush, m_lastCheck, m_lastOpenTry, m_lastWriteFailure;
};

}  // namespace kez::host

#endif
