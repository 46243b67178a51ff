#include "async_file_listener.h"

#include <cstdint>
#include <cwchar>
#include <system_error>

#include "config_note.h"
#include "kit_notice.h"
#include "line_format.h"
#include "log_queue.h"
#include "platform/mapped_file.h"
#include "queue_mark.h"
#include "utf8.h"

namespace kez::host {
namespace {

using logqueue::Mark;
using logqueue::Record;
using logqueue::Ring;

// The library's lines are at most 10240 characters, of up to 4 bytes each in UTF-8; the queue
// always holds one that long.
constexpr size_t kLongestWholeLine = 49152;

// The largest queue Open makes: far beyond any need, and mappable in a 32-bit process.
constexpr uint64_t kMostQueueBytes = sizeof(void*) >= 8 ? (uint64_t(1) << 30) : (uint64_t(256) << 20);
static_assert(kMostQueueBytes <= SIZE_MAX, "a queue's bytes fit a size_t");

// The bytes of `cells` cells of a queue QueueCells allowed, or a stretch of one: at most
// kMostQueueBytes.
size_t QueueBytes(uint64_t cells) { return static_cast<size_t>(cells * logqueue::kCellBytes); }

// The queue's cells, computed without wrapping; false, with `error`, when the options ask for
// more than Open makes.
bool QueueCells(const AsyncFileListenerOptions& options, uint64_t& cells, std::string& error) {
    const uint64_t most = kMostQueueBytes / logqueue::kCellBytes;
    const uint64_t lines = options.queueLines > 0 ? options.queueLines : 1;
    const uint64_t perLine =
        options.reservedLineChars < most * logqueue::kCellBytes ? Ring::CellsFor(options.reservedLineChars) : most + 1;
    if (lines > most || perLine > most || lines * perLine > most) {
        error = "queue too large: queueLines " + std::to_string(options.queueLines) + " of reservedLineChars " +
                std::to_string(options.reservedLineChars) + " need more than " + std::to_string(kMostQueueBytes >> 20) +
                " MiB";
        return false;
    }
    const uint64_t longest = Ring::CellsFor(kLongestWholeLine);
    cells = lines * perLine > longest ? lines * perLine : longest;
    return true;
}

// How far beyond the newest record the writer keeps the queue file's pages writable.
constexpr uint64_t kPreparedAhead = 64 * 1024;

void AppendNotice(std::string& line, const std::wstring& text) {
    AppendLogLine(line, std::chrono::system_clock::now(), KEZ_LEVEL_WARNING, ThisThreadId(), text.c_str());
}

}  // namespace

AsyncFileListener::OpenResult AsyncFileListener::Open(const std::filesystem::path& path,
                                                      const AsyncFileListenerOptions& options) {
    OpenResult result;
    uint64_t cells = 0;
    if (!QueueCells(options, cells, result.error)) {
        return result;
    }
    uint64_t recovered = 0;
    std::string recoveryError;
    if (options.crashSafe) {
        // With a pattern, every log it gave may have a queue left by a process now gone.
        const QueueRecovery recovery =
            options.file.nameIsPattern ? RecoverPatternQueues(path, options.file) : RecoverQueue(path, options.file);
        recovered = recovery.recoveredLines;
        recoveryError = recovery.error;
    }
    // The writer flushes once per batch when every line is to be flushed; the file itself
    // need not flush each line as well.
    FileListenerOptions fileOptions = options.file;
    fileOptions.flushEveryLine = false;
    std::unique_ptr<RotatingFile> file = RotatingFile::Open(path, fileOptions, result.error);
    if (file == nullptr) {
        return result;
    }
    std::unique_ptr<MappedFile> mapping;
    if (options.crashSafe) {
        MapRefusal refusal = MapRefusal::None;
        mapping = MappedFile::Create(QueuePath(file->Path()), logqueue::kHeaderBytes + QueueBytes(cells), result.error,
                                     refusal);
        if (mapping != nullptr) {
            Mark first;
            FileSizeAndIdentity(file->Path(), first.logSize, first.logIdentity);
            logqueue::InitHeader(mapping->Data(), cells, first);
        } else {
            result.error += "; the queue is kept in memory";
        }
    }
    try {
        result.listener.reset(new AsyncFileListener(std::move(file), std::move(mapping), options, cells, recovered));
    } catch (const std::exception& e) {
        result.error = std::string("cannot make the log queue: ") + e.what();
        return result;
    }
    if (options.file.configNote) WriteConfigNote(*result.listener);
    if (result.listener->CrashSafe()) {
        result.error.clear();
    }
    if (!recoveryError.empty()) {
        result.error = result.error.empty() ? recoveryError : recoveryError + "; " + result.error;
    }
    return result;
}

AsyncFileListener::AsyncFileListener(std::unique_ptr<RotatingFile> file, std::unique_ptr<MappedFile> mapping,
                                     const AsyncFileListenerOptions& options, uint64_t cells, uint64_t recovered)
    : m_path(file->Path()),
      m_policy(options.whenFull),
      m_flushEveryBatch(options.file.flushEveryLine),
      m_runBytes(RunBytes(options.file)),
      m_maxLines(options.queueLines > 0 ? options.queueLines : 1),
      m_recovered(recovered),
      m_crashSafe(mapping != nullptr),
      m_onError(options.file.onError),
      m_file(std::move(file)),
      m_mapping(std::move(mapping)) {
    unsigned char* memory;
    if (m_mapping != nullptr) {
        memory = m_mapping->Data() + logqueue::kHeaderBytes;
    } else {
        m_memory.assign(QueueBytes(cells) / sizeof(uint64_t), 0);
        memory = reinterpret_cast<unsigned char*>(m_memory.data());
    }
    m_ring.reset(new Ring(memory, cells, m_mapping != nullptr));
    m_writer = std::thread(&AsyncFileListener::WriterLoop, this);
}

AsyncFileListener::~AsyncFileListener() { Close(); }

void AsyncFileListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    // Called from inside the library, which has no way to take an exception: a lock or a wait
    // the system refuses loses the line, counted like the others.
    try {
        Queue(level, line);
    } catch (...) {
        m_thrownDrops.fetch_add(1, std::memory_order_relaxed);
    }
}

void AsyncFileListener::Queue(unsigned int level, const wchar_t* line) {
    // Taken here, not by the writer: the line shows when and where it was logged.
    const auto when = std::chrono::system_clock::now();
    const uint64_t threadId = ThisThreadId();
    Ring& ring = *m_ring;
    size_t chars = std::wcslen(line);
    const uint64_t cells = Ring::CellsFor(Ring::Utf8Bytes(line, chars, ring.MaxBytes()));
    const uint64_t capacity = ring.CellCount();
    const auto room = [&] { return capacity - m_usedCells >= cells && m_queuedLines < m_maxLines; };

    std::unique_lock<std::mutex> lock(m_mutex);
    if (!room() && m_policy == QueueFullPolicy::Wait && !m_stopping) {
        m_room.wait(lock, [&] { return room() || m_stopping; });
    }
    if (m_stopping) {
        ++m_droppedTotal;  // nobody will write it
        return;
    }
    if (!room()) {
        // Noted behind the newest queued line, so that the file says where lines were lost.
        // That line is the writer's to read while it is in its batch, so those drops wait
        // for the end of the batch instead.
        ++m_droppedTotal;
        if (m_usedCells == m_batchCells) {
            ++m_droppedAfterBatch;
        } else {
            ring.AddDropped(m_newestCell);
        }
        return;
    }
    const uint64_t cell = (m_headCell + m_usedCells) % capacity;
    const uint64_t seq = m_nextSeq++;
    ring.Reserve(cell, seq, static_cast<uint32_t>(cells));
    m_newestCell = cell;
    m_usedCells += cells;
    ++m_queuedLines;
    ++m_accepted;
    // The writer sleeps only on an empty queue.
    const bool wake = m_usedCells == cells;
    lock.unlock();
    // The reserved cells are this thread's until it commits them; the writer waits for that.
    ring.Fill(cell, seq, when, level, threadId, line, chars);
    if (wake) {
        m_work.notify_one();
    }
}

void AsyncFileListener::WriterLoop() {
    const Ring& ring = *m_ring;
    const uint64_t capacity = ring.CellCount();
    unsigned char* header = m_mapping != nullptr ? m_mapping->Data() : nullptr;
    Record record;
    record.text.reserve(256);
    std::wstring wide;  // the line form takes wide text
    wide.reserve(256);
    std::string line;
    line.reserve(512);
    uint64_t fileLossesCounted = 0;
    uint64_t seq = 1;                  // the next record to write
    uint64_t preparedFrom = capacity;  // where the pages made writable last began; none yet

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return m_usedCells != 0 || m_flushWanted || m_stopping; });
        if (m_usedCells == 0 && !m_flushWanted) {
            break;  // stopping, and nothing left to write
        }
        // The batch's cells stay out of the loggers' reach until they are handed back, so
        // they are read without the lock.
        uint64_t cell = m_headCell;
        uint64_t remaining = m_usedCells;
        uint64_t batchLines = m_queuedLines;
        m_batchCells = remaining;
        const bool flush = m_flushEveryBatch || m_flushWanted || m_stopping;
        m_flushWanted = false;
        lock.unlock();

        // Crash-safe, the lines go in runs, each flushed and marked written before its cells
        // are handed back; in memory, the whole batch is one run.
        uint64_t runCells = 0, runLines = 0, runBytes = 0, droppedAtEnd = 0, tail = 0;
        bool drained = false;
        auto handBack = [&](bool last) {
            lock.lock();
            m_headCell = cell;
            m_usedCells -= runCells;
            m_queuedLines -= runLines;
            m_batchCells -= runCells;
            m_written += runLines;
            if (header != nullptr) {
                m_flushedThrough = m_written;
            }
            if (last) {
                tail = (m_headCell + m_usedCells) % capacity;
                droppedAtEnd += m_droppedAfterBatch;
                m_droppedAfterBatch = 0;
                drained = m_usedCells == 0;
            }
            m_room.notify_all();
            lock.unlock();
            runCells = runLines = runBytes = 0;
        };
        // Someone cutting the queue file takes the lines in the part cut off with it; from then
        // on the queue is the process's memory (the pages past the file's end are replaced with
        // memory of its own when touched), and the writer takes the loss.
        bool cutNow = header != nullptr && !m_mapping->Intact();
        while (remaining != 0) {
            for (unsigned int spins = 1; !ring.IsCommitted(cell, seq); ++spins) {
                if (header != nullptr && !cutNow && spins % 1024 == 0) {
                    cutNow = !m_mapping->Intact();
                }
                if ((cutNow || m_cut) && !ring.IsReserved(cell, seq)) {
                    break;
                }
                std::this_thread::yield();  // its logger is still copying the line in
            }
            if (cutNow && header != nullptr) {
                header = nullptr;
                QueueFileCut();
            }
            const uint32_t headCells = ring.IsCommitted(cell, seq) ? ring.CellsAt(cell) : 0;
            if (headCells == 0 || headCells > remaining) {
                // Its record went with the part cut off, and so did those after it in the batch.
                const uint64_t lost = batchLines;
                LoseLines(lost);
                runCells += remaining;
                runLines += lost;
                cell = (cell + remaining) % capacity;
                seq += lost;
                remaining = 0;
                break;
            }
            ring.Read(cell, record);
            --batchLines;
            uint32_t recordCells = 0;
            if ((cutNow || m_cut) && ring.Inspect(cell, seq, recordCells) != Ring::Found::Whole) {
                // Its start survived the cut, not the rest of it.
                LoseLines(1);
                runCells += record.cells;
                ++runLines;
                remaining -= record.cells;
                cell = (cell + record.cells) % capacity;
                ++seq;
                continue;
            }
            line.clear();
            wide.clear();
            AppendWide(wide, record.text.data(), record.text.size());
            AppendLogLine(line, record.when, record.level, record.threadId, wide.c_str());
            if (header != nullptr && RunIsFull(runBytes, m_runBytes, line.size())) {
                FlushAndMark(*m_file, header, seq, cell);
                handBack(false);
            }
            m_file->Write(line, record.level);
            runBytes += line.size();
            runCells += record.cells;
            ++runLines;
            remaining -= record.cells;
            if (record.droppedAfter != 0) {
                if (remaining != 0) {
                    WriteDroppedNotice(record.droppedAfter);
                } else {
                    droppedAtEnd = record.droppedAfter;  // joined with the drops made meanwhile
                }
            }
            cell = (cell + record.cells) % capacity;
            ++seq;
        }
        if (header != nullptr) {
            FlushAndMark(*m_file, header, seq, cell);
        }
        const uint64_t written = m_written + runLines;
        handBack(true);

        // The pages the loggers go on to, made writable here rather than by a fault on a
        // logging thread; again only once they have moved on by half the stretch.
        if (header != nullptr) {
            const uint64_t ahead = kPreparedAhead / logqueue::kCellBytes;
            if ((tail + capacity - preparedFrom) % capacity >= ahead / 2) {
                const uint64_t first = ahead < capacity - tail ? ahead : capacity - tail;
                m_mapping->PrepareForStores(logqueue::kHeaderBytes + QueueBytes(tail), QueueBytes(first));
                if (first < ahead) {
                    m_mapping->PrepareForStores(logqueue::kHeaderBytes, QueueBytes(ahead - first));
                }
                preparedFrom = tail;
            }
        }

        // Before the next batch is taken: every line queued from now on came after these drops.
        if (droppedAtEnd != 0) {
            WriteDroppedNotice(droppedAtEnd);
            if (header != nullptr) {
                FlushAndMark(*m_file, header, seq, cell);
            }
        }
        // In memory, the file's own policy flushes errors and warnings at once and the rest at
        // its interval; the tail is flushed when the queue runs empty.
        const bool flushNow = header == nullptr && (flush || drained);
        if (flushNow) {
            m_file->Flush();
        }
        const uint64_t fileLosses = m_file->DroppedLines();

        lock.lock();
        m_droppedTotal += fileLosses - fileLossesCounted;
        fileLossesCounted = fileLosses;
        if (flushNow) {
            m_flushedThrough = written;
            m_room.notify_all();
        }
    }
    m_file->Flush();
    m_flushedThrough = m_written;
    m_droppedTotal += m_file->DroppedLines() - fileLossesCounted;
    m_file.reset();
    m_writerDone = true;
    m_room.notify_all();
}

void AsyncFileListener::WriteDroppedNotice(uint64_t count) {
    std::string line;
    AppendNotice(line, LinesNotice(count, L"dropped", L"the log queue was full"));
    m_file->Write(line, KEZ_LEVEL_WARNING);
}

void AsyncFileListener::QueueFileCut() {
    m_cut = true;
    m_crashSafe.store(false, std::memory_order_relaxed);
    const std::string message =
        "queue file '" + QueuePath(m_path).u8string() + "' was cut by another process; the queue is in memory now";
    std::string line;
    std::wstring text;
    AppendWide(text, message.data(), message.size());
    AppendNotice(line, KitNotice(text));
    m_file->Write(line, KEZ_LEVEL_WARNING);
    if (m_onError) {
        m_onError(message);
    }
}

void AsyncFileListener::LoseLines(uint64_t count) {
    if (count == 0) {
        return;
    }
    std::string line;
    AppendNotice(line, LinesNotice(count, L"lost", L"the queue file was cut by another process"));
    m_file->Write(line, KEZ_LEVEL_WARNING);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_droppedTotal += count;
}

void AsyncFileListener::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t target = m_accepted;
    m_flushWanted = true;
    m_work.notify_one();
    m_room.wait(lock, [&] { return m_flushedThrough >= target || m_writerDone; });
}

void AsyncFileListener::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_one();
    m_room.notify_all();  // loggers waiting for room drop their lines now
    std::call_once(m_joinOnce, [this] {
        m_writer.join();
        // Every line is in the log and marked so: the queue file has nothing left to give.
        if (m_mapping != nullptr) {
            m_mapping->Remove(QueuePath(m_path));
            m_mapping.reset();
        }
    });
}

uint64_t AsyncFileListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_droppedTotal + m_thrownDrops.load(std::memory_order_relaxed);
}

uint64_t AsyncFileListener::AcceptedLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

}  // namespace kez::host
