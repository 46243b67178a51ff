// Recovery from any queue file a dead process may leave, into any log: a small queue is built
// from the input (lines logged, some marked written, some of them in the log beyond the mark
// as the writer writes them, bytes of other writers after them, bytes anywhere in the queue
// flipped as a cut power or a torn page would), then recovered into the log. Recovery must
// neither crash nor read out of bounds, never change the log before the mark, and, untouched
// and alone, give exactly the complete lines queued after the mark that are not there yet.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "fuzz_input.h"
#include "host/line_format.h"
#include "host/log_queue.h"
#include "host/platform/mapped_file.h"
#include "host/queue_recovery.h"

namespace {

using namespace kez::host;

void Check(bool b) {
    if (!b) abort();
}

constexpr uint64_t kCells = 64;

std::string Content(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Append(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("queue-fuzz-" + std::to_string(getpid()) + ".log");
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    std::filesystem::remove(QueuePath(log), ignored);
    Append(log, "2026-03-01T14:05:09.042Z INFO    4711 [Fuzz] before\n");
    std::string error;
    MapRefusal refusal = MapRefusal::None;
    {
        auto file =
            MappedFile::Create(QueuePath(log), logqueue::kHeaderBytes + kCells * logqueue::kCellBytes, error, refusal);
        Check(file != nullptr);
        unsigned char* header = file->Data();
        logqueue::Mark first;
        FileSizeAndIdentity(log, first.logSize, first.logIdentity);
        logqueue::InitHeader(header, kCells, first);
        logqueue::Ring ring(header + logqueue::kHeaderBytes, kCells, true);
        uint64_t seq = 1, tail = 0, used = 0;
        uint64_t filled = 0, reserved = 0;  // after the mark
        uint64_t markedSize = first.logSize;
        uint64_t inLog = 0;         // records after the mark the writer put into the log
        bool writerMayGoOn = true;  // the writer stops at the first record not filled
        std::string pending;        // the writer's lines of the filled records, in order
        std::vector<size_t> pendingEnds;
        bool flipped = false, foreign = false, writerDied = false;
        size_t i = 0;
        while (i < size) {
            const uint8_t op = data[i++];
            if (op % 4 == 0 && i < size) {
                // A line of up to 40 characters; none when the ring is full.
                const size_t chars = data[i++] % 41;
                const size_t bytes = chars * 2 <= size - i ? chars * 2 : (size - i) & ~size_t(1);
                const std::wstring text = WideFromBytes(data + i, bytes);
                i += bytes;
                size_t measured = text.size();
                const uint64_t cells =
                    logqueue::Ring::CellsFor(logqueue::Ring::Utf8Bytes(text.c_str(), measured, ~size_t(0)));
                if (used + cells > kCells) {
                    continue;
                }
                ring.Reserve(tail, seq, static_cast<uint32_t>(cells));
                ++reserved;
                if (op & 0x80) {
                    const auto when = std::chrono::system_clock::time_point();
                    ring.Fill(tail, seq, when, op & 7, 1, text.c_str(), text.size());
                    ++filled;
                    if (writerMayGoOn) {
                        AppendLogLine(pending, when, op & 7, 1, text.c_str());
                        pendingEnds.push_back(pending.size());
                    }
                } else {
                    writerMayGoOn = false;
                }
                tail = (tail + cells) % kCells;
                used += cells;
                ++seq;
            } else if (op % 4 == 1) {
                // Every record so far marked written, and its room taken back.
                used = filled = reserved = inLog = 0;
                writerMayGoOn = true;
                writerDied = false;
                pending.clear();
                pendingEnds.clear();
                logqueue::Mark mark;
                mark.nextSeq = seq;
                mark.headCell = tail;
                FileSizeAndIdentity(log, mark.logSize, mark.logIdentity);
                markedSize = mark.logSize;
                logqueue::StoreMark(header, mark);
            } else if (op % 4 == 2 && i < size) {
                if ((op & 0x40) != 0 && !writerDied && inLog < pendingEnds.size()) {
                    // The writer puts its next line into the log, or part of it (its death).
                    const size_t start = inLog == 0 ? 0 : pendingEnds[inLog - 1];
                    size_t end = pendingEnds[inLog];
                    if ((op & 0x20) != 0) {
                        end = start + (end - start) * data[i] / 256;
                        writerMayGoOn = false;
                        writerDied = true;
                    } else {
                        ++inLog;
                    }
                    Append(log, pending.substr(start, end - start));
                    ++i;
                } else {
                    // Another process's bytes.
                    const size_t want = data[i++] % 64;
                    const size_t n = want < size - i ? want : size - i;
                    Append(log, std::string(reinterpret_cast<const char*>(data + i), n));
                    i += n;
                    foreign = true;
                }
            } else if (i + 2 < size) {
                const size_t at = (data[i] | data[i + 1] << 8) % file->Size();
                header[at] ^= data[i + 2] | 1;
                i += 3;
                flipped = true;
            }
        }
        const std::string before = Content(log);
        file.reset();  // a held queue file is a live sink's, which recovery leaves alone
        const QueueRecovery recovery = RecoverQueue(log);
        // A flipped mark may point anywhere, but no walk goes round the ring more than once.
        Check(recovery.recoveredLines + recovery.tornLines <= kCells);
        const std::string after = Content(log);
        if (!flipped) {
            // What lay before the mark is never touched.
            Check(after.size() >= markedSize && after.compare(0, markedSize, before, 0, markedSize) == 0);
            if (!foreign && recovery.error.empty()) {
                Check(recovery.recoveredLines == filled - inLog);
                Check(recovery.tornLines == reserved - filled);
                Check(recovery.uncertainLines == 0);
            }
        }
    }
    std::filesystem::remove(log, ignored);
    std::filesystem::remove(QueuePath(log), ignored);
    return 0;
}
