// Public: how the file listeners flush, rotate, clean up and report faults.
#ifndef KEZTRACE2_HOST_FILE_LISTENER_OPTIONS_H
#define KEZTRACE2_HOST_FILE_LISTENER_OPTIONS_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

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
    // Other lines reach the file (the system, not necessarily the disk) at most this long
    // after they were written: by the first line that comes once the interval has passed,
    // by Flush(), at rotation and at close, and for a file that has gone quiet by one
    // thread the kit shares among all its file listeners (started when a buffer first
    // waits, ended with the last listener). A crash loses at most what was buffered since
    // the last flush.
    std::chrono::milliseconds flushInterval{1000};
    // Optional: told once per fault (a failed write, a failed rotation, the file deleted or
    // replaced), with the file and the system's reason; writes that fail again within a
    // second of the last failure belong to the same fault. Called with the owner's lock held,
    // from the thread that wrote: it must not log through the same listener.
    std::function<void(const std::string&)> onError;
    // Flush after every line, whatever its level: a crash then loses nothing already
    // accepted. Overrides the two settings above.
    bool flushEveryLine = false;
    // Control characters of the traced text (C0 other than tab, DEL, C1) go to the file as
    // they are instead of as visible escapes such as "\x1b". Only for a file that no
    // terminal shows: `cat` or `less -R` of it would obey them.
    bool rawControlChars = false;

    // Rotation at the start of every hour or day, together with the size limit.
    RotationPeriod rotateEvery = RotationPeriod::None;
    // At each rotation and at opening, rotated files last written more than this many days
    // ago are deleted; 0 keeps them whatever their age.
    unsigned int maxAgeDays = 0;
    // Missing folders of the path are made at opening, the user's alone (0700 on Unix),
    // never through a link; one of another user in their place is refused.
    bool createFolders = true;
    // The listener's first line says which KezTraceCfg.ini the library reads for this
    // executable and the threshold in force (host/config_note.h).
    bool configNote = false;
    // The path's file name is a pattern: "{date}" becomes the UTC date of opening
    // (2026-03-01), "{pid}" the process id. Path() gives the name it became.
    bool nameIsPattern = false;
    // The time source for rotation, flush intervals and the line time stamps; the system
    // clock when empty. Meant for tests.
    std::function<std::chrono::system_clock::time_point()> clock;
};

}  // namespace kez::host

#endif
