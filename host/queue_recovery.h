// Public: recovery of the lines a crash-safe AsyncFileListener's process left in its queue file.
#ifndef KEZTRACE2_HOST_QUEUE_RECOVERY_H
#define KEZTRACE2_HOST_QUEUE_RECOVERY_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "file_listener_options.h"

namespace kez::host {

// What RecoverQueue did.
struct QueueRecovery {
    uint64_t recoveredLines = 0;  // complete lines put into the log and flushed
    uint64_t uncertainLines = 0;  // of those, lines that may have been in the log already
    uint64_t leftLines = 0;       // complete lines not written: the queue file keeps them
    uint64_t tornLines = 0;       // begun but never completed lines (their OnLog had not returned)
    std::string error;            // empty unless something was left undone, and why
};

// Writes into the log the lines that the crash-safe queue of a listener on `logPath` held but
// had not written when its process ended, and removes the queue file once every one of them
// is written and flushed; nothing to do when there is none. AsyncFileListener::Open does this
// itself; a tool calls it for a process that will not come back. A queue file that a live
// listener holds, that is a link or not a regular file, that belongs to another user or that
// others may write, is left alone (`error` says so); so is one that cannot be read, or whose
// lines cannot all be written (the next call tries again).
//
// The recovered lines come after one notice line, each marked after its thread id:
//   ... WARNING <id> [KezTrace2Host] 3 lines recovered: the process ended before writing them
//   2026-03-01T14:05:09.042Z INFO    4711 [recovered] [Media] frame sent
// The queue's mark records the log's size and identity after each written batch. Recovery
// never removes from the log what it cannot prove the dead process wrote: the lines beyond
// the mark are compared with those the queue's own records give; those found there are not
// written again, a last line cut short by the death is taken back, and when anything else is
// there (another process writing the same log, say) nothing is cut and the lines from there on
// are written again marked "[recovered, possibly written before]".
QueueRecovery RecoverQueue(const std::filesystem::path& logPath, const FileListenerOptions& options = {});

// RecoverQueue for every log a file-name pattern ("trace-{pid}.log", "trace-{date}.log", see
// FileListenerOptions::nameIsPattern) may have given in its folder: each queue file left there
// that no live listener holds goes into its own log. Queues live listeners hold are no error.
QueueRecovery RecoverPatternQueues(const std::filesystem::path& pattern, const FileListenerOptions& options = {});

// The queue file of the listener on `logPath`: "<log>-queue", a name that the usual patterns
// of log clean-up tools ("*.log", "*.log.*") leave out.
std::filesystem::path QueuePath(const std::filesystem::path& logPath);

}  // namespace kez::host

#endif
