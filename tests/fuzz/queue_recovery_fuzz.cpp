// Recovery from any queue file a dead process may leave: a small queue is built from the
// input (lines logged, some marked written, bytes anywhere flipped as a cut power or a torn
// page would), then recovered into a log. Recovery must neither crash nor read out of
// bounds; untouched, it gives exactly the complete lines queued after the mark.
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "fuzz_input.h"
#include "host/queue_recovery.h"
#include "host/log_queue.h"
#include "host/platform/mapped_file.h"

namespace {

using namespace kez::host;

void Check(bool b) {
    if (!b) abort();
}

constexpr uint64_t kCells = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("queue-fuzz-" + std::to_string(getpid()) + ".log");
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    std::string error;
    MapRefusal refusal = MapRefusal::None;
    {
        auto file =
            MappedFile::Create(QueuePath(log), logqueue::kHeaderBytes + kCells * logqueue::kCellBytes, error, refusal);
        Check(file != nullptr);
        unsigned char* header = file->Data();
        logqueue::InitHeader(header, kCells, logqueue::Mark{});
        logqueue::Ring ring(header + logqueue::kHeaderBytes, kCells, true);
        uint64_t seq = 1, tail = 0, used = 0;
        uint64_t filled = 0, reserved = 0;  // after the mark
        bool flipped = false;
        size_t i = 0;
        while (i < size) {
            const uint8_t op = data[i++];
            if (op % 3 == 0 && i < size) {
                // A line of up to 40 characters; none when the ring is full.
                const size_t chars = data[i++] % 41;
                const size_t bytes = chars * 2 <= size - i ? chars * 2 : (size - i) & ~size_t(1);
                const std::wstring text = WideFromBytes(data + i, bytes);
                i += bytes;
                const uint64_t cells = logqueue::Ring::CellsFor(text.size());
                if (used + cells > kCells) {
                    continue;
                }
                ring.Reserve(tail, seq, static_cast<uint32_t>(cells));
                ++reserved;
                if (op & 0x80) {
                    ring.Fill(tail, seq, std::chrono::system_clock::time_point(), op & 7, 1, text.c_str(), text.size());
                    ++filled;
                }
                tail = (tail + cells) % kCells;
                used += cells;
                ++seq;
            } else if (op % 3 == 1) {
                // Every record so far marked written, and its room taken back.
                used = filled = reserved = 0;
                logqueue::Mark mark;
                mark.nextSeq = seq;
                mark.headCell = tail;
                logqueue::StoreMark(header, mark);
            } else if (i + 2 < size) {
                const size_t at = (data[i] | data[i + 1] << 8) % file->Size();
                header[at] ^= data[i + 2] | 1;
                i += 3;
                flipped = true;
            }
        }
        file.reset();  // a held queue file is a live sink's, which recovery leaves alone
        const QueueRecovery recovery = RecoverQueue(log);
        // A flipped mark may point anywhere, but no walk goes round the ring more than once.
        Check(recovery.recoveredLines + recovery.tornLines <= kCells);
        if (!flipped) {
            Check(recovery.recoveredLines == filled);
            Check(recovery.tornLines == reserved - filled);
        }
    }
    std::filesystem::remove(log, ignored);
    std::filesystem::remove(QueuePath(log), ignored);
    return 0;
}
