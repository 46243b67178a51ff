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
    : m_oPath(file->Path()),
      m_ePolicy(options.whenFull),
      m_bFlushEveryBatch(options.file.flushEveryLine),
      m_uRunBytes(RunBytes(options.file)),
      m_uMaxLines(options.queueLines > 0 ? options.queueLines : 1),
      m_uRecovered(recovered),
      m_bCrashSafe(mapping != nullptr),
      m_fnOnError(options.file.onError),
      m_pFile(std::move(file)),
      m_pMapping(std::move(mapping)) {
    unsigned char* memory;
    if (m_pMapping != nullptr) {
        memory = m_pMapping->Data() + logqueue::kHeaderBytes;
    } else {
        m_vecMemory.assign(QueueBytes(cells) / sizeof(uint64_t), 0);
        memory = reinterpret_cast<unsigned char*>(m_vecMemory.data());
    }
    m_pRing.reset(new Ring(memory, cells, m_pMapping != nullptr));
    m_oWriter = std::thread(&AsyncFileListener::WriterLoop, this);
}

AsyncFileListener::~AsyncFileListener() { Close(); }

void AsyncFileListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    // Called from inside the library, which has no way to take an exception: a lock or a wait
    // the system refuses loses the line, counted like the others.
    try {
        Queue(uLevel, pszLine);
    } catch (...) {
        m_uThrownDrops.fetch_add(1, std::memory_order_relaxed);
    }
}

void AsyncFileListener::Queue(unsigned int uLevel, const wchar_t* pszLine) {
    // Taken here, not by the writer: the line shows when and where it was logged.
    const auto when = std::chrono::system_clock::now();
    const uint64_t threadId = ThisThreadId();
    Ring& ring = *m_pRing;
    size_t chars = std::wcslen(pszLine);
    const uint64_t cells = Ring::CellsFor(Ring::Utf8Bytes(pszLine, chars, ring.MaxBytes()));
    const uint64_t capacity = ring.CellCount();
    const auto room = [&] { return capacity - m_uUsedCells >= cells && m_uQueuedLines < m_uMaxLines; };

    std::unique_lock<std::mutex> lock(m_oMutex);
    if (!room() && m_ePolicy == QueueFullPolicy::Wait && !m_bStopping) {
        m_oRoom.wait(lock, [&] { return room() || m_bStopping; });
    }
    if (m_bStopping) {
        ++m_uDroppedTotal;  // nobody will write it
        return;
    }
    if (!room()) {
        // Noted behind the newest queued line, so that the file says where lines were lost.
        // That line is the writer's to read while it is in its batch, so those drops wait
        // for the end of the batch instead.
        ++m_uDroppedTotal;
        if (m_uUsedCells == m_uBatchCells) {
            ++m_uDroppedAfterBatch;
        } else {
            ring.AddDropped(m_uNewestCell);
        }
        return;
    }
    const uint64_t cell = (m_uHeadCell + m_uUsedCells) % capacity;
    const uint64_t seq = m_uNextSeq++;
    ring.Reserve(cell, seq, static_cast<uint32_t>(cells));
    m_uNewestCell = cell;
    m_uUsedCells += cells;
    ++m_uQueuedLines;
    ++m_uAccepted;
    // The writer sleeps only on an empty queue.
    const bool wake = m_uUsedCells == cells;
    lock.unlock();
    // The reserved cells are this thread's until it commits them; the writer waits for that.
    ring.Fill(cell, seq, when, uLevel, threadId, pszLine, chars);
    if (wake) {
        m_oWork.notify_one();
    }
}

void AsyncFileListener::WriterLoop() {
    const Ring& ring = *m_pRing;
    const uint64_t capacity = ring.CellCount();
    unsigned char* header = m_pMapping != nullptr ? m_pMapping->Data() : nullptr;
    Record record;
    record.text.reserve(256);
    std::wstring wide;  // the line form takes wide text
    wide.reserve(256);
    std::string line;
    line.reserve(512);
    uint64_t fileLossesCounted = 0;
    uint64_t seq = 1;                  // the next record to write
    uint64_t preparedFrom = capacity;  // where the pages made writable last began; none yet

    std::unique_lock<std::mutex> lock(m_oMutex);
    for (;;) {
        m_oWork.wait(lock, [&] { return m_uUsedCells != 0 || m_bFlushWanted || m_bStopping; });
        if (m_uUsedCells == 0 && !m_bFlushWanted) {
            break;  // stopping, and nothing left to write
        }
        // The batch's cells stay out of the loggers' reach until they are handed back, so
        // they are read without the lock.
        uint64_t cell = m_uHeadCell;
        uint64_t remaining = m_uUsedCells;
        uint64_t batchLines = m_uQueuedLines;
        m_uBatchCells = remaining;
        const bool flush = m_bFlushEveryBatch || m_bFlushWanted || m_bStopping;
        m_bFlushWanted = false;
        lock.unlock();

        // Crash-safe, the lines go in runs, each flushed and marked written before its cells
        // are handed back; in memory, the whole batch is one run.
        uint64_t runCells = 0, runLines = 0, runBytes = 0, droppedAtEnd = 0, tail = 0;
        bool drained = false;
        auto handBack = [&](bool last) {
            lock.lock();
            m_uHeadCell = cell;
            m_uUsedCells -= runCells;
            m_uQueuedLines -= runLines;
            m_uBatchCells -= runCells;
            m_uWritten += runLines;
            if (header != nullptr) {
                m_uFlushedThrough = m_uWritten;
            }
            if (last) {
                tail = (m_uHeadCell + m_uUsedCells) % capacity;
                droppedAtEnd += m_uDroppedAfterBatch;
                m_uDroppedAfterBatch = 0;
                drained = m_uUsedCells == 0;
            }
            m_oRoom.notify_all();
            lock.unlock();
            runCells = runLines = runBytes = 0;
        };
        // Someone cutting the queue file takes the lines in the part cut off with it; from then
        // on the queue is the process's memory (the pages past the file's end are replaced with
        // memory of its own when touched), and the writer takes the loss.
        bool cutNow = header != nullptr && !m_pMapping->Intact();
        while (remaining != 0) {
            for (unsigned int spins = 1; !ring.IsCommitted(cell, seq); ++spins) {
                if (header != nullptr && !cutNow && spins % 1024 == 0) {
                    cutNow = !m_pMapping->Intact();
                }
                if ((cutNow || m_bCut) && !ring.IsReserved(cell, seq)) {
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
            if ((cutNow || m_bCut) && ring.Inspect(cell, seq, recordCells) != Ring::Found::Whole) {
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
            if (header != nullptr && RunIsFull(runBytes, m_uRunBytes, line.size())) {
                FlushAndMark(*m_pFile, header, seq, cell);
                handBack(false);
            }
            m_pFile->Write(line, record.level);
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
            FlushAndMark(*m_pFile, header, seq, cell);
        }
        const uint64_t written = m_uWritten + runLines;
        handBack(true);

        // The pages the loggers go on to, made writable here rather than by a fault on a
        // logging thread; again only once they have moved on by half the stretch.
        if (header != nullptr) {
            const uint64_t ahead = kPreparedAhead / logqueue::kCellBytes;
            if ((tail + capacity - preparedFrom) % capacity >= ahead / 2) {
                const uint64_t first = ahead < capacity - tail ? ahead : capacity - tail;
                m_pMapping->PrepareForStores(logqueue::kHeaderBytes + QueueBytes(tail), QueueBytes(first));
                if (first < ahead) {
                    m_pMapping->PrepareForStores(logqueue::kHeaderBytes, QueueBytes(ahead - first));
                }
                preparedFrom = tail;
            }
        }

        // Before the next batch is taken: every line queued from now on came after these drops.
        if (droppedAtEnd != 0) {
            WriteDroppedNotice(droppedAtEnd);
            if (header != nullptr) {
                FlushAndMark(*m_pFile, header, seq, cell);
            }
        }
        // In memory, the file's own policy flushes errors and warnings at once and the rest at
        // its interval; the tail is flushed when the queue runs empty.
        const bool flushNow = header == nullptr && (flush || drained);
        if (flushNow) {
            m_pFile->Flush();
        }
        const uint64_t fileLosses = m_pFile->DroppedLines();

        lock.lock();
        m_uDroppedTotal += fileLosses - fileLossesCounted;
        fileLossesCounted = fileLosses;
        if (flushNow) {
            m_uFlushedThrough = written;
            m_oRoom.notify_all();
        }
    }
    m_pFile->Flush();
    m_uFlushedThrough = m_uWritten;
    m_uDroppedTotal += m_pFile->DroppedLines() - fileLossesCounted;
    m_pFile.reset();
    m_bWriterDone = true;
    m_oRoom.notify_all();
}

void AsyncFileListener::WriteDroppedNotice(uint64_t count) {
    std::string line;
    AppendNotice(line, LinesNotice(count, L"dropped", L"the log queue was full"));
    m_pFile->Write(line, KEZ_LEVEL_WARNING);
}

void AsyncFileListener::QueueFileCut() {
    m_bCut = true;
    m_bCrashSafe.store(false, std::memory_order_relaxed);
    const std::string message =
        "queue file '" + QueuePath(m_oPath).u8string() + "' was cut by another process; the queue is in memory now";
    std::string line;
    std::wstring text;
    AppendWide(text, message.data(), message.size());
    AppendNotice(line, KitNotice(text));
    m_pFile->Write(line, KEZ_LEVEL_WARNING);
    if (m_fnOnError) {
        m_fnOnError(message);
    }
}

void AsyncFileListener::LoseLines(uint64_t count) {
    if (count == 0) {
        return;
    }
    std::string line;
    AppendNotice(line, LinesNotice(count, L"lost", L"the queue file was cut by another process"));
    m_pFile->Write(line, KEZ_LEVEL_WARNING);
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_uDroppedTotal += count;
}

void AsyncFileListener::Flush() {
    std::unique_lock<std::mutex> lock(m_oMutex);
    const uint64_t target = m_uAccepted;
    m_bFlushWanted = true;
    m_oWork.notify_one();
    m_oRoom.wait(lock, [&] { return m_uFlushedThrough >= target || m_bWriterDone; });
}

void AsyncFileListener::Close() {
    {
        std::lock_guard<std::mutex> lock(m_oMutex);
        m_bStopping = true;
    }
    m_oWork.notify_one();
    m_oRoom.notify_all();  // loggers waiting for room drop their lines now
    std::call_once(m_oJoinOnce, [this] {
        m_oWriter.join();
        // Every line is in the log and marked so: the queue file has nothing left to give.
        if (m_pMapping != nullptr) {
            m_pMapping->Remove(QueuePath(m_oPath));
            m_pMapping.reset();
        }
    });
}

uint64_t AsyncFileListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uDroppedTotal + m_uThrownDrops.load(std::memory_order_relaxed);
}

uint64_t AsyncFileListener::AcceptedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uAccepted;
}

}  // namespace kez::host
