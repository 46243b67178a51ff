// Internal to the host kit: how the crash-safe queue's writer, and recovery after it, tell the
// queue file which lines are in the log: in runs, each flushed, then marked.
#ifndef KEZTRACE2_HOST_QUEUE_MARK_H
#define KEZTRACE2_HOST_QUEUE_MARK_H

#include <cstdint>
#include <filesystem>

#include "rotating_file.h"

namespace kez::host {

// Runs of at most half the rotation size: a run then rotates the file at most once, a line
// longer than that going alone. 0: no limit.
inline uint64_t RunBytes(const FileListenerOptions& options) { return options.maxBytes / 2; }

inline bool RunIsFull(uint64_t runBytes, uint64_t limit, size_t nextLine) {
    return limit != 0 && runBytes != 0 && runBytes + nextLine > limit;
}

// Flushes the file to the system, then records in the queue file that every record before
// `nextSeq` (which starts at `cell`) is in it, with the log's size and identity now.
void FlushAndMark(RotatingFile& file, unsigned char* header, uint64_t nextSeq, uint64_t cell);

// The name queue files had before "<log>-queue": still recovered from.
std::filesystem::path EarlierQueuePath(const std::filesystem::path& logPath);

}  // namespace kez::host

#endif
