// A file listener whose OnLog only queues the line: a writer thread of its own formats and
// writes it, so that the logging thread never waits for the disk.
#ifndef KEZTRACE2_HOST_ASYNC_FILE_SINK_H
#define KEZTRACE2_HOST_ASYNC_FILE_SINK_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../trace/trace_log.h"
#include "rotating_file.h"

namespace kez::host {

enum class QueueFullPolicy {
    Wait,  // OnLog waits for room: nothing is lost, the logging thread may be held up
    Drop,  // OnLog drops the line and counts it; the writer puts the count into the file
};

struct AsyncFileSinkOptions {
    FileListenerOptions file;  // size limit, rotation; flushEveryLine flushes every batch
    size_t queueLines = 8192;  // lines the queue holds at most
    // Room kept in each queue slot from the start, so that lines up to this length cost no
    // allocation; a longer line enlarges its slot once.
    size_t reservedLineChars = 256;
    QueueFullPolicy whenFull = QueueFullPolicy::Wait;
};

// Lines come out in the form of line_format.h, UTF-8, time stamp and thread id taken on the
// logging thread, rotated like the file listener's. When the Drop policy has dropped lines,
// the writer adds, after the lines it had, one line of its own:
//   ... WARNING <id> [KezTrace2Host] 17 lines dropped: the log queue was full
//
//   kez::host::AsyncFileSinkOptions options;
//   options.whenFull = kez::host::QueueFullPolicy::Drop;
//   auto opened = kez::host::AsyncFileSink::Open("trace.log", options);
//   if (!opened) { report(opened.error); }
//   Log_AddListener(opened.sink.get());
//   ...
//   Log_DelListener(opened.sink.get());
//   opened.sink->Close();  // every accepted line is in the file when this returns
class AsyncFileSink final : public IKezLogCallback {
public:
    struct OpenResult {
        std::unique_ptr<AsyncFileSink> sink;  // null when the file could not be opened
        std::string error;
        explicit operator bool() const { return sink != nullptr; }
    };

    static OpenResult Open(const std::filesystem::path& path, const AsyncFileSinkOptions& options = {});

    // Close()s. Unregister the sink first.
    ~AsyncFileSink();

    AsyncFileSink(const AsyncFileSink&) = delete;
    AsyncFileSink& operator=(const AsyncFileSink&) = delete;

    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override;

    // Returns once every line queued so far is written and flushed.
    void Flush();

    // Writes every accepted line, flushes, stops the writer and closes the file; returns
    // when all that is done. Lines that arrive afterwards are dropped and counted. Safe to
    // call more than once, also from several threads.
    void Close();

    // Lines not written: dropped at a full queue or after Close, or lost by the file.
    uint64_t DroppedLines() const;
    // Lines taken into the queue.
    uint64_t AcceptedLines() const;

    const std::filesystem::path& Path() const { return m_oPath; }

private:
    struct Slot {
        std::chrono::system_clock::time_point when;
        unsigned int level = 0;
        uint64_t threadId = 0;
        std::wstring text;
        uint64_t droppedAfter = 0;  // lines dropped while this was the newest queued one
    };

    AsyncFileSink(std::unique_ptr<RotatingFile> file, const AsyncFileSinkOptions& options);
    void WriterLoop();
    void WriteDroppedNotice(uint64_t count);

    const std::filesystem::path m_oPath;
    const QueueFullPolicy m_ePolicy;
    const bool m_bFlushEveryBatch;
    std::unique_ptr<RotatingFile> m_pFile;  // the writer's alone; closed when it ends
    std::vector<Slot> m_vecSlots;            // a ring; slots outside the queue belong to loggers

    mutable std::mutex m_oMutex;
    std::condition_variable m_oWork;  // the writer waits for lines, a flush or the stop
    std::condition_variable m_oRoom;  // loggers wait for room, Flush for the writer
    // All guarded by m_oMutex.
    size_t m_uHead = 0;                 // first queued slot
    size_t m_uCount = 0;                // queued slots, the writer's batch included
    uint64_t m_uAccepted = 0;
    uint64_t m_uWritten = 0;            // lines taken from the queue and written
    uint64_t m_uFlushedThrough = 0;     // m_uWritten at the last flush
    size_t m_uBatch = 0;                // the writer's slots, from m_uHead on
    uint64_t m_uDroppedAfterBatch = 0;  // dropped while the queue held the writer's batch only
    uint64_t m_uDroppedTotal = 0;
    bool m_bFlushWanted = false;
    bool m_bStopping = false;
    bool m_bWriterDone = false;

    std::once_flag m_oJoinOnce;
    std::thread m_oWriter;
};

}  // namespace kez::host

#endif
