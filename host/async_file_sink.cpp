#include "async_file_sink.h"

#include "line_format.h"

namespace kez::host {

AsyncFileSink::OpenResult AsyncFileSink::Open(const std::filesystem::path& path,
                                              const AsyncFileSinkOptions& options) {
    OpenResult result;
    // The writer flushes once per batch when every line is to be flushed; the file itself
    // need not flush each line as well.
    FileListenerOptions fileOptions = options.file;
    fileOptions.flushEveryLine = false;
    if (std::unique_ptr<RotatingFile> file = RotatingFile::Open(path, fileOptions, result.error)) {
        result.sink.reset(new AsyncFileSink(std::move(file), options));
    }
    return result;
}

AsyncFileSink::AsyncFileSink(std::unique_ptr<RotatingFile> file, const AsyncFileSinkOptions& options)
    : m_oPath(file->Path()),
      m_ePolicy(options.whenFull),
      m_bFlushEveryBatch(options.file.flushEveryLine),
      m_pFile(std::move(file)),
      m_vecSlots(options.queueLines > 0 ? options.queueLines : 1) {
    for (Slot& slot : m_vecSlots) {
        slot.text.reserve(options.reservedLineChars);
    }
    m_oWriter = std::thread(&AsyncFileSink::WriterLoop, this);
}

AsyncFileSink::~AsyncFileSink() {
    Close();
}

void AsyncFileSink::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    // Taken here, not by the writer: the line shows when and where it was logged.
    const auto when = std::chrono::system_clock::now();
    const uint64_t threadId = ThisThreadId();
    const size_t capacity = m_vecSlots.size();

    std::unique_lock<std::mutex> lock(m_oMutex);
    if (m_uCount == capacity && m_ePolicy == QueueFullPolicy::Wait && !m_bStopping) {
        m_oRoom.wait(lock, [&] { return m_uCount < capacity || m_bStopping; });
    }
    if (m_bStopping) {
        ++m_uDroppedTotal;  // nobody will write it
        return;
    }
    if (m_uCount == capacity) {
        // Noted behind the newest queued line, so that the file says where lines were lost.
        // That line is the writer's to read while it is in its batch, so those drops wait
        // for the end of the batch instead.
        ++m_uDroppedTotal;
        if (m_uCount == m_uBatch) {
            ++m_uDroppedAfterBatch;
        } else {
            ++m_vecSlots[(m_uHead + m_uCount - 1) % capacity].droppedAfter;
        }
        return;
    }
    Slot& slot = m_vecSlots[(m_uHead + m_uCount) % capacity];
    slot.when = when;
    slot.level = uLevel;
    slot.threadId = threadId;
    slot.text.assign(pszLine);
    ++m_uCount;
    ++m_uAccepted;
    // The writer sleeps only on an empty queue.
    const bool wake = m_uCount == 1;
    lock.unlock();
    if (wake) {
        m_oWork.notify_one();
    }
}

void AsyncFileSink::WriterLoop() {
    const size_t capacity = m_vecSlots.size();
    std::string line;
    line.reserve(512);
    uint64_t fileLossesCounted = 0;

    std::unique_lock<std::mutex> lock(m_oMutex);
    for (;;) {
        m_oWork.wait(lock, [&] { return m_uCount != 0 || m_bFlushWanted || m_bStopping; });
        if (m_uCount == 0 && !m_bFlushWanted) {
            break;  // stopping, and nothing left to write
        }
        // The batch's slots stay out of the loggers' reach until they are handed back below,
        // so they are read without the lock.
        const size_t batch = m_uCount;
        const size_t first = m_uHead;
        m_uBatch = batch;
        const bool flush = m_bFlushEveryBatch || m_bFlushWanted || m_bStopping;
        m_bFlushWanted = false;
        lock.unlock();

        uint64_t droppedAtEnd = 0;
        for (size_t i = 0; i < batch; ++i) {
            Slot& slot = m_vecSlots[(first + i) % capacity];
            line.clear();
            AppendLogLine(line, slot.when, slot.level, slot.threadId, slot.text.c_str());
            m_pFile->Write(line);
            if (slot.droppedAfter != 0) {
                if (i + 1 < batch) {
                    WriteDroppedNotice(slot.droppedAfter);
                } else {
                    droppedAtEnd = slot.droppedAfter;  // joined with the drops made meanwhile
                }
                slot.droppedAfter = 0;
            }
        }

        lock.lock();
        droppedAtEnd += m_uDroppedAfterBatch;
        m_uDroppedAfterBatch = 0;
        m_uHead = (m_uHead + batch) % capacity;
        m_uCount -= batch;
        m_uBatch = 0;
        m_uWritten += batch;
        const uint64_t written = m_uWritten;
        m_oRoom.notify_all();
        lock.unlock();

        // Before the next batch is taken: every line queued from now on came after these drops.
        if (droppedAtEnd != 0) {
            WriteDroppedNotice(droppedAtEnd);
        }
        if (flush) {
            m_pFile->Flush();
        }
        const uint64_t fileLosses = m_pFile->DroppedLines();

        lock.lock();
        m_uDroppedTotal += fileLosses - fileLossesCounted;
        fileLossesCounted = fileLosses;
        if (flush) {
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

void AsyncFileSink::WriteDroppedNotice(uint64_t count) {
    std::wstring text = L"[KezTrace2Host] " + std::to_wstring(count) +
                        (count == 1 ? L" line dropped: the log queue was full" : L" lines dropped: the log queue was full");
    std::string line;
    AppendLogLine(line, std::chrono::system_clock::now(), KEZ_LEVEL_WARNING, ThisThreadId(), text.c_str());
    m_pFile->Write(line);
}

void AsyncFileSink::Flush() {
    std::unique_lock<std::mutex> lock(m_oMutex);
    const uint64_t target = m_uAccepted;
    m_bFlushWanted = true;
    m_oWork.notify_one();
    m_oRoom.wait(lock, [&] { return m_uFlushedThrough >= target || m_bWriterDone; });
}

void AsyncFileSink::Close() {
    {
        std::lock_guard<std::mutex> lock(m_oMutex);
        m_bStopping = true;
    }
    m_oWork.notify_one();
    m_oRoom.notify_all();  // loggers waiting for room drop their lines now
    std::call_once(m_oJoinOnce, [this] { m_oWriter.join(); });
}

uint64_t AsyncFileSink::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uDroppedTotal;
}

uint64_t AsyncFileSink::AcceptedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uAccepted;
}

}  // namespace kez::host
