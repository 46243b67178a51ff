#include "queue_recovery.h"

#include <memory>
#include <system_error>
#include <vector>

#include "../trace/trace_log.h"
#include "kit_notice.h"
#include "line_format.h"
#include "log_queue.h"
#include "platform/mapped_file.h"
#include "queue_mark.h"
#include "rotating_file.h"
#include "utf8.h"

namespace kez::host {
namespace {

namespace fs = std::filesystem;
using logqueue::Mark;
using logqueue::Record;
using logqueue::Ring;

// A record found from the mark on, and the line the writer makes of it.
struct Found {
    uint64_t seq, cell;
    bool whole;
    uint32_t droppedAfter;
    std::string line;  // empty for a torn one
};

// The writer's notice of lines dropped at a full queue: it may follow a record that counts drops.
bool IsQueueFullNotice(const std::string& bytes, size_t at, size_t& end) {
    end = bytes.find('\n', at);
    if (end == std::string::npos) return false;
    ++end;
    static const std::string kTail = " dropped: the log queue was full\n";
    const std::string line = bytes.substr(at, end - at);
    return line.find(" WARNING ") != std::string::npos && line.find("[KezTrace2Host] ") != std::string::npos &&
           line.size() > kTail.size() && line.compare(line.size() - kTail.size(), kTail.size(), kTail) == 0;
}

// Walks `bytes` from `pos` against the whole records from `next` on, as long as each line is
// exactly the one its record gives; returns the first record not found.
size_t MatchRecords(const std::vector<Found>& found, size_t next, const std::string& bytes, size_t& pos) {
    while (next < found.size() && found[next].whole) {
        const std::string& line = found[next].line;
        if (bytes.compare(pos, line.size(), line) != 0) break;
        pos += line.size();
        size_t end = 0;
        if (found[next].droppedAfter != 0 && IsQueueFullNotice(bytes, pos, end)) {
            pos = end;
        }
        ++next;
    }
    return next;
}

// What the log holds of the records from the mark on.
struct Tail {
    size_t written = 0;     // the records before this one are in the log
    bool accounted = true;  // and nothing else is there beyond the mark
};

// Checks the bytes from `offset` on in `file`, records from `next` on: whole lines of the
// records, the last possibly cut short by the death (taken back: those bytes are the
// record's own). Anything else leaves the tail unaccounted for.
void CheckFile(const fs::path& file, uint64_t offset, const std::vector<Found>& found, Tail& tail) {
    size_t budget = 64 * 1024;
    for (size_t i = tail.written; i < found.size(); ++i) budget += found[i].line.size() + 128;
    std::string bytes;
    uint64_t size = 0, identity = 0;
    if (!ReadRegularFile(file, offset, budget, bytes, size, identity) || size < offset) {
        tail.accounted = false;
        return;
    }
    size_t pos = 0;
    tail.written = MatchRecords(found, tail.written, bytes, pos);
    if (pos == bytes.size() && offset + pos == size) {
        return;
    }
    const bool partOfNext = tail.written < found.size() && found[tail.written].whole && offset + bytes.size() == size &&
                            found[tail.written].line.compare(0, bytes.size() - pos, bytes, pos) == 0;
    if (!(partOfNext && CutRegularFile(file, identity, size, offset + pos))) {
        tail.accounted = false;
    }
}

// Where the records from the mark on went, without a byte the dead process may not have
// written removed: the file marked (the live one, or the one its last run rotated away)
// from the mark on, then the live one when that run rotated.
Tail CheckLog(const fs::path& logPath, const Mark& mark, const std::vector<Found>& found) {
    Tail tail;
    fs::path marked;
    uint64_t size = 0, identity = 0;
    const bool live = FileSizeAndIdentity(logPath, size, identity);
    if (mark.logIdentity != 0) {
        if (live && identity == mark.logIdentity) {
            marked = logPath;
        } else {
            for (const fs::path& rotated : RotatingFile::RotatedCandidates(logPath)) {
                if (FileSizeAndIdentity(rotated, size, identity) && identity == mark.logIdentity) {
                    marked = rotated;
                    break;
                }
            }
        }
    }
    if (!marked.empty()) {
        CheckFile(marked, mark.logSize, found, tail);
        if (marked == logPath || !tail.accounted) {
            return tail;
        }
        if (live) {
            CheckFile(logPath, 0, found, tail);
        }
        return tail;
    }
    // The marked file is gone (removed by a rotation that keeps none, or by someone else):
    // the live one, made by that run's rotation, must start with one of its records.
    std::string head;
    if (!live || !ReadRegularFile(logPath, 0, 4096, head, size, identity) || head.empty()) {
        tail.accounted = false;
        return tail;
    }
    for (size_t k = 0; k < found.size() && found[k].whole; ++k) {
        if (head.compare(0, found[k].line.size(), found[k].line) == 0 ||
            (head.size() < found[k].line.size() && found[k].line.compare(0, head.size(), head) == 0)) {
            tail.written = k;
            CheckFile(logPath, 0, found, tail);
            return tail;
        }
    }
    tail.accounted = false;
    return tail;
}

// The text of a recovered line: every line it makes marked.
void AppendRecoveredText(std::wstring& out, const std::wstring& text, const wchar_t* marker) {
    out.clear();
    ForEachTextLine(text.c_str(), text.size(), [&](size_t start, size_t length) {
        if (!out.empty()) {
            out += L'\n';
        }
        out += marker;
        out.append(text, start, length);
    });
}

void AppendNotice(std::string& line, const std::wstring& text) {
    AppendLogLine(line, std::chrono::system_clock::now(), KEZ_LEVEL_WARNING, ThisThreadId(), text.c_str());
}

void Add(QueueRecovery& into, const QueueRecovery& one) {
    into.recoveredLines += one.recoveredLines;
    into.uncertainLines += one.uncertainLines;
    into.leftLines += one.leftLines;
    into.tornLines += one.tornLines;
    if (into.error.empty()) {
        into.error = one.error;
    } else if (!one.error.empty()) {
        into.error += "; " + one.error;
    }
}

// `held`: a live listener holds the queue.
QueueRecovery RecoverFrom(const fs::path& queuePath, const fs::path& logPath, const FileListenerOptions& options,
                          bool& held) {
    QueueRecovery result;
    held = false;
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(queuePath, ignored))) {
        return result;
    }
    MapRefusal refusal = MapRefusal::None;
    std::unique_ptr<MappedFile> mapping = MappedFile::OpenExisting(queuePath, result.error, refusal);
    if (mapping == nullptr) {
        held = refusal == MapRefusal::Busy;
        if (refusal == MapRefusal::Missing) {
            result.error.clear();
        } else if (refusal == MapRefusal::Failed && fs::is_regular_file(fs::symlink_status(queuePath, ignored)) &&
                   fs::file_size(queuePath, ignored) == 0) {
            // Made, never filled: nothing in it to lose.
            fs::remove(queuePath, ignored);
            result.error.clear();
        }
        return result;  // a live listener's, not ours, or not readable now: kept
    }
    Mark mark;
    if (!logqueue::HeaderValid(mapping->Data(), mapping->Size()) || !logqueue::LoadMark(mapping->Data(), mark)) {
        // Cut short while being made, or no queue at all: nothing to take from it.
        mapping->Remove(queuePath);
        return result;
    }
    unsigned char* header = mapping->Data();
    const uint64_t cellCount = logqueue::HeaderCellCount(header);
    const Ring ring(header + logqueue::kHeaderBytes, cellCount, true, logqueue::HeaderWide(header));
    std::wstring wide;  // the line form takes wide text

    // The records from the mark on, in the order they were queued.
    std::vector<Found> found;
    uint64_t seq = mark.nextSeq, cell = mark.headCell % cellCount, walked = 0;
    Record record;
    for (;;) {
        uint32_t cells = 0;
        const Ring::Found kind = ring.Inspect(cell, seq, cells);
        if (kind == Ring::Found::End || walked + cells > cellCount) {
            break;
        }
        Found f{seq, cell, kind == Ring::Found::Whole, 0, std::string()};
        if (f.whole) {
            ring.Read(cell, record);
            f.droppedAfter = record.droppedAfter;
            wide.clear();
            AppendWide(wide, record.text.data(), record.text.size());
            AppendLogLine(f.line, record.when, record.level, record.threadId, wide.c_str());
        }
        found.push_back(std::move(f));
        walked += cells;
        cell = (cell + cells) % cellCount;
        ++seq;
    }
    uint64_t whole = 0;
    for (const Found& f : found) {
        (f.whole ? whole : result.tornLines) += 1;
    }
    if (whole == 0) {
        mapping->Remove(queuePath);
        return result;
    }
    std::error_code status;
    if (fs::is_symlink(fs::symlink_status(logPath, status))) {
        result.leftLines = whole;
        result.error =
            "log file '" + logPath.u8string() + "' is a symbolic link; queue file '" + queuePath.u8string() + "' kept";
        return result;
    }

    if (options.rotateEvery == RotationPeriod::None) {
        RotatingFile::FinishInterruptedRotation(logPath, options.keptFiles);
    }
    const Tail tail = CheckLog(logPath, mark, found);
    std::vector<size_t> toWrite;
    for (size_t i = tail.written; i < found.size(); ++i) {
        if (found[i].whole) toWrite.push_back(i);
    }
    if (toWrite.empty()) {
        mapping->Remove(queuePath);
        return result;  // all in the log already
    }
    const uint64_t uncertain = tail.accounted ? 0 : toWrite.size();

    FileListenerOptions fileOptions = options;
    fileOptions.flushEveryLine = true;  // each line known written, or not, at once
    fileOptions.nameIsPattern = false;  // the name the dead process's pattern gave
    std::string openError;
    std::unique_ptr<RotatingFile> file = RotatingFile::Open(logPath, fileOptions, openError);
    if (file == nullptr) {
        result.leftLines = toWrite.size();
        result.error = openError + "; queue file '" + queuePath.u8string() + "' kept";
        return result;
    }
    std::string line;
    const uint64_t n = toWrite.size();
    AppendNotice(line, uncertain != 0 ? LinesNotice(n, L"recovered",
                                                    L"the process ended while writing it, so it may be in the log "
                                                    L"already",
                                                    L"the process ended while writing them, so some may be in the log "
                                                    L"already")
                                      : LinesNotice(n, L"recovered", L"the process ended before writing it",
                                                    L"the process ended before writing them"));
    const wchar_t* marker = uncertain != 0 ? L"[recovered, possibly written before] " : L"[recovered] ";
    uint64_t lost = file->DroppedLines();
    file->Write(line);
    uint64_t runBytes = line.size();
    const uint64_t limit = RunBytes(options);
    std::wstring text;
    size_t done = 0;
    for (; done < toWrite.size(); ++done) {
        const Found& f = found[toWrite[done]];
        ring.Read(f.cell, record);
        wide.clear();
        AppendWide(wide, record.text.data(), record.text.size());
        AppendRecoveredText(text, wide, marker);
        line.clear();
        AppendLogLine(line, record.when, record.level, record.threadId, text.c_str());
        if (RunIsFull(runBytes, limit, line.size())) {
            FlushAndMark(*file, header, f.seq, f.cell);
            runBytes = 0;
        }
        file->Write(line, record.level);
        if (file->DroppedLines() != lost) {
            break;
        }
        runBytes += line.size();
        if (record.droppedAfter != 0) {
            line.clear();
            AppendNotice(line, LinesNotice(record.droppedAfter, L"dropped", L"the log queue was full"));
            file->Write(line);
            lost = file->DroppedLines();
        }
    }
    if (done == toWrite.size()) {
        file->Flush();
        if (file->DroppedLines() == lost) {
            FlushAndMark(*file, header, seq, cell);
            file.reset();
            result.recoveredLines = n;
            result.uncertainLines = uncertain;
            mapping->Remove(queuePath);
            return result;
        }
    }
    // Kept for the next try, which starts where this one stopped.
    if (done == toWrite.size()) {
        --done;  // the last one's flush failed: it goes again
    }
    const Found& stop = found[toWrite[done]];
    const std::string why = file->LossReason();
    FlushAndMark(*file, header, stop.seq, stop.cell);
    result.recoveredLines = done;
    result.uncertainLines = uncertain != 0 ? result.recoveredLines : 0;
    result.leftLines = n - result.recoveredLines;
    result.error = "recovered " + std::to_string(result.recoveredLines) + " of " + std::to_string(n) + " lines into '" +
                   logPath.u8string() + "', " + std::to_string(result.leftLines) + " left in queue file '" +
                   queuePath.u8string() + "': " + why;
    return result;
}

}  // namespace

fs::path QueuePath(const fs::path& logPath) {
    fs::path path = logPath;
    path += "-queue";
    return path;
}

fs::path EarlierQueuePath(const fs::path& logPath) {
    fs::path path = logPath;
    path += ".queue";
    return path;
}

void FlushAndMark(RotatingFile& file, unsigned char* header, uint64_t nextSeq, uint64_t cell) {
    file.Flush();
    Mark mark;
    mark.nextSeq = nextSeq;
    mark.headCell = cell;
    if (!FileSizeAndIdentity(file.Path(), mark.logSize, mark.logIdentity)) {
        mark.logIdentity = 0;  // unknown: recovery then proves nothing there
    }
    logqueue::StoreMark(header, mark);
}

namespace {

// Whether `name` is one `pattern` gives: "{pid}" stands for digits, "{date}" for a day
// "2026-03-01", the rest for itself.
bool NameFitsPattern(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0;
    while (p < pattern.size()) {
        if (pattern.compare(p, 5, "{pid}") == 0) {
            const size_t start = n;
            while (n < name.size() && name[n] >= '0' && name[n] <= '9') ++n;
            if (n == start) return false;
            p += 5;
        } else if (pattern.compare(p, 6, "{date}") == 0) {
            static const char kShape[] = "dddd-dd-dd";
            for (size_t i = 0; i < 10; ++i, ++n) {
                if (n >= name.size()) return false;
                const bool ok = kShape[i] == 'd' ? name[n] >= '0' && name[n] <= '9' : name[n] == kShape[i];
                if (!ok) return false;
            }
            p += 6;
        } else {
            if (n >= name.size() || name[n] != pattern[p]) return false;
            ++p;
            ++n;
        }
    }
    return n == name.size();
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

QueueRecovery RecoverPatternQueues(const fs::path& pattern, const FileListenerOptions& options) {
    QueueRecovery result;
    const std::string patternName = pattern.filename().u8string();
    const fs::path directory = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
    const std::string suffixes[] = {QueuePath("x").u8string().substr(1), EarlierQueuePath("x").u8string().substr(1)};
    std::vector<fs::path> logs;
    std::error_code ignored;
    for (fs::directory_iterator it(directory, ignored), end; !ignored && it != end; it.increment(ignored)) {
        const std::string name = it->path().filename().u8string();
        for (const std::string& suffix : suffixes) {
            if (EndsWith(name, suffix) && NameFitsPattern(patternName, name.substr(0, name.size() - suffix.size()))) {
                logs.push_back(directory / fs::u8path(name.substr(0, name.size() - suffix.size())));
            }
        }
    }
    for (const fs::path& log : logs) {
        for (const fs::path& queue : {EarlierQueuePath(log), QueuePath(log)}) {
            bool held = false;
            QueueRecovery one = RecoverFrom(queue, log, options, held);
            if (held) {
                one.error.clear();  // a live process's
            }
            Add(result, one);
        }
    }
    return result;
}

QueueRecovery RecoverQueue(const fs::path& logPath, const FileListenerOptions& options) {
    bool held = false;
    QueueRecovery result = RecoverFrom(EarlierQueuePath(logPath), logPath, options, held);
    Add(result, RecoverFrom(QueuePath(logPath), logPath, options, held));
    return result;
}

}  // namespace kez::host
