// Public: a file listener whose OnLog only queues the line: a writer thread of its own formats and
// writes it, so that the logging thread never waits for the disk.
#ifndef KEZTRACE2_HOST_ASYNC_FILE_LISTENER_H
#define KEZTRACE2_HOST_ASYNC_FILE_LISTENER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../trace/trace_log.h"
#include "open_result.h"
#include "queue_recovery.h"
#include "rotating_file.h"

namespace kez::host {

enum class QueueFullPolicy {
    Wait,  // OnLog waits for room: nothing is lost, the logging thread may be held up
    Drop,  // OnLog drops the line and counts it; the writer puts the count into the file
};

struct AsyncFileListenerOptions {
    // Size limit, rotation and flush policy. Crash-safe, every batch is flushed to the system
    // before the queue lets go of it, which is never later than the policy asks. In memory,
    // lines at or below flushAtOrBelowLevel are flushed at once, the others at most every
    // flushInterval or when the queue runs empty; flushEveryLine flushes every batch.
    FileListenerOptions file;
    // Lines the queue holds at most; it has room for that many of up to reservedLineChars
    // bytes of UTF-8 (as many ASCII characters; longer lines take more of it), and always for
    // one longer than the library makes; a line longer than the whole queue would be cut to
    // fit. The default takes about 2.5 MiB.
    // Open refuses a queue of more than 1 GiB (256 MiB in a 32-bit process).
    size_t queueLines = 8192;
    size_t reservedLineChars = 256;
    QueueFullPolicy whenFull = QueueFullPolicy::Wait;
    // Keep the queue in a file mapped into memory, "<log>-queue" beside the log, so that the
    // lines survive the process, however it ends (abort, a crash, a kill no handler sees):
    // the next Open of the same log, or RecoverQueue, writes the lines the process had not
    // written. The writer flushes every batch to the system before it counts the batch as
    // written. Off, the queue lives in the process's memory: OnLog is a little cheaper, and
    // what the queue holds when the process dies is lost.
    bool crashSafe = true;
};

class MappedFile;
namespace logqueue {
class Ring;
struct Record;
}  // namespace logqueue

// Lines come out in the form of line_format.h, UTF-8, time stamp and thread id taken on the
// logging thread, rotated like the file listener's. When the Drop policy has dropped lines,
// the writer adds, after the lines it had, one line of its own:
//   ... WARNING <id> [KezTrace2Host] 17 lines dropped: the log queue was full
//
//   kez::host::AsyncFileListenerOptions options;
//   options.whenFull = kez::host::QueueFullPolicy::Drop;
//   auto opened = kez::host::AsyncFileListener::Open("trace.log", options);
//   if (!opened) { report(opened.error); }
//   Log_AddListener(opened.listener.get());
//   ...
//   Log_DelListener(opened.listener.get());
//   opened.listener->Close();  // every accepted line is in the file when this returns
class AsyncFileListener final : public IKezLogCallback {
public:
    using OpenResult = ListenerOpenResult<AsyncFileListener>;

    // Recovers what a previous process left in the queue file first (see RecoverQueue).
    // When the queue file cannot be made (no room on the disk for it, say), a live listener (in
    // this process or another) holds it, or a file is in its place that is not this user's own
    // (a link, another user's, one others may write), the listener keeps its queue in memory:
    // CrashSafe() says which, and `error` why; `error` also tells what recovery left undone.
    // A queue larger than the options allow is refused.
    static OpenResult Open(const std::filesystem::path& path, const AsyncFileListenerOptions& options = {});

    // Close()s. Unregister the listener first.
    ~AsyncFileListener();

    AsyncFileListener(const AsyncFileListener&) = delete;
    AsyncFileListener& operator=(const AsyncFileListener&) = delete;

    void OnLog(unsigned int level, const wchar_t* line) override;

    // Returns once every line queued so far is written and flushed.
    void Flush();

    // Writes every accepted line, flushes, stops the writer, closes the file and removes the
    // queue file; returns when all that is done. Lines that arrive afterwards are dropped and
    // counted. Safe to call more than once, also from several threads.
    void Close();

    // Lines not written: dropped at a full queue or after Close, lost by the file, or lost
    // with the part of the queue file someone else cut off.
    uint64_t DroppedLines() const;
    // Lines taken into the queue.
    uint64_t AcceptedLines() const;
    // Lines the previous process had left in the queue, written by Open.
    uint64_t RecoveredLines() const { return m_recovered; }
    // True when the queue is in the mapped file; false from the moment the writer finds the file
    // cut by someone else (told in the log and to options.file.onError).
    bool CrashSafe() const { return m_crashSafe.load(std::memory_order_relaxed); }

    const std::filesystem::path& Path() const { return m_path; }

private:
    AsyncFileListener(std::unique_ptr<RotatingFile> file, std::unique_ptr<MappedFile> mapping,
                      const AsyncFileListenerOptions& options, uint64_t cells, uint64_t recovered);
    void Queue(unsigned int level, const wchar_t* line);
    void WriterLoop();
    void WriteDroppedNotice(uint64_t count);
    void QueueFileCut();
    void LoseLines(uint64_t count);

    const std::filesystem::path m_path;
    const QueueFullPolicy m_policy;
    const bool m_flushEveryBatch;
    // The writer marks lines written in runs of at most this many bytes (0: no limit), so
    // that a run rotates the file at most once: recovery then knows where it left off.
    const uint64_t m_runBytes;
    const uint64_t m_maxLines;
    const uint64_t m_recovered;
    std::atomic<bool> m_crashSafe;
    bool m_cut = false;  // the writer's: the queue file was cut under it
    const std::function<void(const std::string&)> m_onError;
    std::atomic<uint64_t> m_thrownDrops{0};  // lines lost to an exception inside OnLog
    std::unique_ptr<RotatingFile> m_file;    // the writer's alone; closed when it ends
    std::unique_ptr<MappedFile> m_mapping;   // null: the queue is in m_memory
    std::vector<uint64_t> m_memory;
    std::unique_ptr<logqueue::Ring> m_ring;  // cells outside the queue belong to loggers

    mutable std::mutex m_mutex;
    std::condition_variable m_work;  // the writer waits for lines, a flush or the stop
    std::condition_variable m_room;  // loggers wait for room, Flush for the writer
    // All guarded by m_mutex.
    uint64_t m_headCell = 0;     // first queued record
    uint64_t m_usedCells = 0;    // queued cells, the writer's batch included
    uint64_t m_queuedLines = 0;  // the lines in them
    uint64_t m_newestCell = 0;   // the newest queued record, when there is one
    uint64_t m_nextSeq = 1;      // the next record's sequence number
    uint64_t m_accepted = 0;
    uint64_t m_written = 0;            // lines taken from the queue and written
    uint64_t m_flushedThrough = 0;     // m_written at the last flush
    uint64_t m_batchCells = 0;         // the writer's cells, from m_headCell on
    uint64_t m_droppedAfterBatch = 0;  // dropped while the queue held the writer's batch only
    uint64_t m_droppedTotal = 0;
    bool m_flushWanted = false;
    bool m_stopping = false;
    bool m_writerDone = false;

    std::once_flag m_joinOnce;
    std::thread m_writer;
};

}  // namespace kez::host

#endif
