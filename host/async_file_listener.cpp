#include "async_file_listener.h"

#include <cwchar>
#include <system_error>

#include "config_note.h"
#include "line_format.h"
#include "log_queue.h"
#include "platform/mapped_file.h"

namespace kez::host {
namespace {

using logqueue::Mark;
using logqueue::Record;
using logqueue::Ring;

// Runs of at most half the rotation size: a run then rotates the file at most once, a line
// longer than that going alone.
uint64_t RunBytes(const FileListenerOptions& options) { return options.maxBytes / 2; }

// The library's lines are at most 10240 characters; the queue always holds one that long.
constexpr size_t kLongestWholeLine = 16384;

uint64_t QueueCells(const AsyncFileListenerOptions& options) {
    const size_t lines = options.queueLines > 0 ? options.queueLines : 1;
    const uint64_t cells = lines * Ring::CellsFor(options.reservedLineChars);
    const uint64_t longest = Ring::CellsFor(kLongestWholeLine);
    return cells > longest ? cells : longest;
}

bool RunIsFull(uint64_t runBytes, uint64_t limit, size_t nextLine) {
    return limit != 0 && runBytes != 0 && runBytes + nextLine > limit;
}

// Flushes the file to the system, then records in the queue file that every record before
// `nextSeq` (which starts at `cell`) is in it, with the log's size and identity now.
void FlushAndMark(RotatingFile& file, unsigned char* header, uint64_t nextSeq, uint64_t cell) {
    file.Flush();
    Mark mark;
    mark.nextSeq = nextSeq;
    mark.headCell = cell;
    if (!FileSizeAndIdentity(file.Path(), mark.logSize, mark.logIdentity)) {
        mark.logIdentity = 0;  // unknown: recovery then cuts nothing
    }
    logqueue::StoreMark(header, mark);
}

void AppendNotice(std::string& line, const std::wstring& text) {
    AppendLogLine(line, std::chrono::system_clock::now(), KEZ_LEVEL_WARNING, ThisThreadId(), text.c_str());
}

std::wstring DroppedNoticeText(uint64_t count) {
    return L"[KezTrace2Host] " + std::to_wstring(count) +
           (count == 1 ? L" line dropped: the log queue was full" : L" lines dropped: the log queue was full");
}

// A process that died while rotating may have left the live file moved aside and the
// numbered files half shifted; this finishes the rotation the way RotatingFile does it.
void FinishRotation(const std::filesystem::path& logPath, unsigned int keptFiles) {
    std::error_code ignored;
    if (keptFiles == 0 || !std::filesystem::exists(RotatingFile::AsidePath(logPath), ignored)) {
        return;
    }
    // The shift goes oldest first: the first missing number is where it stopped.
    unsigned int gap = 0;
    for (unsigned int i = 1; i <= keptFiles && gap == 0; ++i) {
        if (!std::filesystem::exists(RotatingFile::RotatedPath(logPath, i), ignored)) {
            gap = i;
        }
    }
    if (gap == 0) {
        std::filesystem::remove(RotatingFile::RotatedPath(logPath, keptFiles), ignored);
        gap = keptFiles;
    }
    RotatingFile::ShiftIntoFirst(logPath, gap);
}

// Undoes what the run being written when the process died put into the log, so that its
// lines can go again whole: the marked file goes back to its size at the mark. When that run
// rotated the file, the marked file is now a rotated one (found by its identity, whatever
// name the rotation gave it) and the live file holds only lines of the run.
void CutBackToMark(const std::filesystem::path& logPath, const Mark& mark) {
    if (mark.logIdentity == 0) {
        return;
    }
    std::error_code ignored;
    uint64_t size = 0, identity = 0;
    if (FileSizeAndIdentity(logPath, size, identity) && identity == mark.logIdentity) {
        if (size > mark.logSize) {
            std::filesystem::resize_file(logPath, mark.logSize, ignored);
        }
        return;
    }
    const auto prefix = logPath.filename().native() + std::filesystem::path::string_type(1, '.');
    const std::filesystem::path directory = logPath.has_parent_path() ? logPath.parent_path() : ".";
    for (std::filesystem::directory_iterator it(directory, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        const std::filesystem::path& rotated = it->path();
        if (rotated.filename().native().compare(0, prefix.size(), prefix) == 0 &&
            FileSizeAndIdentity(rotated, size, identity) && identity == mark.logIdentity) {
            if (size > mark.logSize) {
                std::filesystem::resize_file(rotated, mark.logSize, ignored);
            }
            break;
        }
    }
    if (std::filesystem::exists(logPath, ignored)) {
        std::filesystem::resize_file(logPath, 0, ignored);
    }
}

// The text of a recovered line: every line it makes marked.
void AppendRecoveredText(std::wstring& out, const std::wstring& text) {
    out.clear();
    ForEachTextLine(text.c_str(), text.size(), [&](size_t start, size_t length) {
        if (!out.empty()) {
            out += L'\n';
        }
        out += L"[recovered] ";
        out.append(text, start, length);
    });
}

}  // namespace

std::filesystem::path QueuePath(const std::filesystem::path& logPath) {
    std::filesystem::path path = logPath;
    path += ".queue";
    return path;
}

QueueRecovery RecoverQueue(const std::filesystem::path& logPath, const FileListenerOptions& options) {
    QueueRecovery result;
    const std::filesystem::path queuePath = QueuePath(logPath);
    std::error_code ignored;
    if (!std::filesystem::exists(queuePath, ignored)) {
        return result;
    }
    std::string error;
    bool busy = false;
    std::unique_ptr<MappedFile> mapping = MappedFile::OpenExisting(queuePath, error, busy);
    if (busy) {
        result.error = error;  // a live listener's: not ours to touch
        return result;
    }
    Mark mark;
    if (mapping == nullptr || !logqueue::HeaderValid(mapping->Data(), mapping->Size()) ||
        !logqueue::LoadMark(mapping->Data(), mark)) {
        // Empty, cut short while being made, or not ours: nothing to take from it.
        mapping.reset();
        std::filesystem::remove(queuePath, ignored);
        return result;
    }
    unsigned char* header = mapping->Data();
    const uint64_t cellCount = logqueue::HeaderCellCount(header);
    const Ring ring(header + logqueue::kHeaderBytes, cellCount, true);

    // The records from the mark on, in the order they were queued.
    struct Found {
        uint64_t seq, cell;
        bool whole;
    };
    std::vector<Found> found;
    uint64_t seq = mark.nextSeq, cell = mark.headCell % cellCount, walked = 0;
    for (;;) {
        uint32_t cells = 0;
        const Ring::Found kind = ring.Inspect(cell, seq, cells);
        if (kind == Ring::Found::End || walked + cells > cellCount) {
            break;
        }
        found.push_back({seq, cell, kind == Ring::Found::Whole});
        walked += cells;
        cell = (cell + cells) % cellCount;
        ++seq;
    }
    for (const Found& f : found) {
        (f.whole ? result.recoveredLines : result.tornLines) += 1;
    }

    if (options.rotateEvery == RotationPeriod::None) {
        FinishRotation(logPath, options.keptFiles);
    }
    CutBackToMark(logPath, mark);
    if (result.recoveredLines != 0) {
        FileListenerOptions fileOptions = options;
        fileOptions.flushEveryLine = false;
        fileOptions.nameIsPattern = false;  // the name the dead process's pattern gave
        std::unique_ptr<RotatingFile> file = RotatingFile::Open(logPath, fileOptions, result.error);
        if (file == nullptr) {
            return result;  // the queue file stays for another attempt
        }
        std::string line;
        const uint64_t n = result.recoveredLines;
        AppendNotice(line, L"[KezTrace2Host] " + std::to_wstring(n) +
                               (n == 1 ? L" line recovered: the process ended before writing it"
                                       : L" lines recovered: the process ended before writing them"));
        file->Write(line);
        uint64_t runBytes = line.size();
        const uint64_t limit = RunBytes(options);
        Record record;
        std::wstring text;
        for (size_t i = 0; i < found.size(); ++i) {
            if (!found[i].whole) {
                continue;
            }
            ring.Read(found[i].cell, record);
            AppendRecoveredText(text, record.text);
            line.clear();
            AppendLogLine(line, record.when, record.level, record.threadId, text.c_str());
            if (RunIsFull(runBytes, limit, line.size())) {
                FlushAndMark(*file, header, found[i].seq, found[i].cell);
                runBytes = 0;
            }
            file->Write(line, record.level);
            runBytes += line.size();
            if (record.droppedAfter != 0) {
                line.clear();
                AppendNotice(line, DroppedNoticeText(record.droppedAfter));
                file->Write(line);
                runBytes += line.size();
            }
        }
        FlushAndMark(*file, header, seq, cell);
    }
    mapping.reset();
    std::filesystem::remove(queuePath, ignored);
    return result;
}

AsyncFileListener::OpenResult AsyncFileListener::Open(const std::filesystem::path& path,
                                                      const AsyncFileListenerOptions& options) {
    OpenResult result;
    uint64_t recovered = 0;
    if (options.crashSafe) {
        // Where the pattern, if any, leads now: a queue left by this name is this log's.
        const std::filesystem::path actual =
            options.file.nameIsPattern
                ? ExpandFileNamePattern(path,
                                        options.file.clock ? options.file.clock() : std::chrono::system_clock::now())
                : path;
        recovered = RecoverQueue(actual, options.file).recoveredLines;
    }
    // The writer flushes once per batch when every line is to be flushed; the file itself
    // need not flush each line as well.
    FileListenerOptions fileOptions = options.file;
    fileOptions.flushEveryLine = false;
    std::unique_ptr<RotatingFile> file = RotatingFile::Open(path, fileOptions, result.error);
    if (file == nullptr) {
        return result;
    }
    const uint64_t cells = QueueCells(options);
    std::unique_ptr<MappedFile> mapping;
    if (options.crashSafe) {
        bool busy = false;
        mapping = MappedFile::Create(QueuePath(file->Path()), logqueue::kHeaderBytes + cells * logqueue::kCellBytes,
                                     result.error, busy);
        if (mapping != nullptr) {
            Mark first;
            FileSizeAndIdentity(file->Path(), first.logSize, first.logIdentity);
            logqueue::InitHeader(mapping->Data(), cells, first);
        }
    }
    result.listener.reset(new AsyncFileListener(std::move(file), std::move(mapping), options, recovered));
    if (options.file.configNote) WriteConfigNote(*result.listener);
    if (result.listener->CrashSafe()) {
        result.error.clear();
    }
    return result;
}

AsyncFileListener::AsyncFileListener(std::unique_ptr<RotatingFile> file, std::unique_ptr<MappedFile> mapping,
                                     const AsyncFileListenerOptions& options, uint64_t recovered)
    : m_oPath(file->Path()),
      m_ePolicy(options.whenFull),
      m_bFlushEveryBatch(options.file.flushEveryLine),
      m_uRunBytes(RunBytes(options.file)),
      m_uMaxLines(options.queueLines > 0 ? options.queueLines : 1),
      m_uRecovered(recovered),
      m_bCrashSafe(mapping != nullptr),
      m_pFile(std::move(file)),
      m_pMapping(std::move(mapping)) {
    const uint64_t cells = QueueCells(options);
    unsigned char* memory;
    if (m_pMapping != nullptr) {
        memory = m_pMapping->Data() + logqueue::kHeaderBytes;
    } else {
        m_vecMemory.assign(cells * logqueue::kCellBytes / sizeof(uint64_t), 0);
        memory = reinterpret_cast<unsigned char*>(m_vecMemory.data());
    }
    m_pRing.reset(new Ring(memory, cells, m_bCrashSafe));
    m_oWriter = std::thread(&AsyncFileListener::WriterLoop, this);
}

AsyncFileListener::~AsyncFileListener() { Close(); }

void AsyncFileListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    // Taken here, not by the writer: the line shows when and where it was logged.
    const auto when = std::chrono::system_clock::now();
    const uint64_t threadId = ThisThreadId();
    Ring& ring = *m_pRing;
    size_t chars = std::wcslen(pszLine);
    if (chars > ring.MaxChars()) {
        chars = ring.MaxChars();
    }
    const uint64_t cells = Ring::CellsFor(chars);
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
    unsigned char* const header = m_pMapping != nullptr ? m_pMapping->Data() : nullptr;
    Record record;
    record.text.reserve(256);
    std::string line;
    line.reserve(512);
    uint64_t fileLossesCounted = 0;
    uint64_t seq = 1;  // the next record to write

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
        m_uBatchCells = remaining;
        const bool flush = m_bFlushEveryBatch || m_bFlushWanted || m_bStopping;
        m_bFlushWanted = false;
        lock.unlock();

        // Crash-safe, the lines go in runs, each flushed and marked written before its cells
        // are handed back; in memory, the whole batch is one run.
        uint64_t runCells = 0, runLines = 0, runBytes = 0, droppedAtEnd = 0;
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
                droppedAtEnd += m_uDroppedAfterBatch;
                m_uDroppedAfterBatch = 0;
                drained = m_uUsedCells == 0;
            }
            m_oRoom.notify_all();
            lock.unlock();
            runCells = runLines = runBytes = 0;
        };
        while (remaining != 0) {
            while (!ring.IsCommitted(cell, seq)) {
                std::this_thread::yield();  // its logger is still copying the line in
            }
            ring.Read(cell, record);
            line.clear();
            AppendLogLine(line, record.when, record.level, record.threadId, record.text.c_str());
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
    AppendNotice(line, DroppedNoticeText(count));
    m_pFile->Write(line, KEZ_LEVEL_WARNING);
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
            m_pMapping.reset();
            std::error_code ignored;
            std::filesystem::remove(QueuePath(m_oPath), ignored);
        }
    });
}

uint64_t AsyncFileListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uDroppedTotal;
}

uint64_t AsyncFileListener::AcceptedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uAccepted;
}

}  // namespace kez::host
