// Reads gross report records one at a time from a file or a pipe, so that memory stays the
// same whatever the input's size, and picks the records asked for. Two forms are read: bare
// records (384 bytes each, back to back) and call report files (a frame per call with its
// identity, told apart by the frame's magic at the start). A damaged or torn frame is
// skipped up to the next good one, and counted.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_READER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/call_frame.h"
#include "record_fields.h"

namespace kez::report {

// Records first to last, 1-based and inclusive; last 0 means to the end.
struct RecordRange {
    uint64_t first = 1;
    uint64_t last = 0;
};

// "7" or "3-9" or "3-" into a range; false with error set otherwise.
bool ParseRecordRange(const std::string& text, RecordRange& range, std::string& error);

class RecordReader {
public:
    // f is read from its current position; name is used in messages. A regular file's size
    // is known at once, so that a bad size is refused before anything is written.
    RecordReader(std::FILE* f, std::string name);

    // False (error set) for bare records of a known size that is empty or not whole records,
    // or a range beyond what the input holds. A pipe of bare records is read ahead as far as
    // the range needs, so that it is refused as the same bytes in a file would be.
    bool Check(const RecordRange& range, std::string& error);

    // The next record of the range into bytes; false at its end or on a read failure
    // (then Failed is true and Error says why, with the system's reason).
    bool Next(unsigned char (&bytes)[kRecordSize]);

    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // A call report file rather than bare records.
    bool Framed() const { return m_framed; }
    // The call of the record Next returned last; nullptr for bare records.
    const kez::host::CallInfo* Call() const { return m_framed ? &m_call : nullptr; }
    // Only known for bare records in a file whose size could be taken.
    bool SizeKnown() const { return m_sizeKnown && !m_framed; }
    uint64_t TotalRecords() const { return m_size / kRecordSize; }
    // The 0-based index of the record Next returned last, and where it is in the input.
    uint64_t Index() const { return m_index - 1; }
    uint64_t Offset() const { return m_recordOffset; }
    // In the range, for a known size.
    uint64_t SelectedRecords() const;
    uint64_t BytesRead() const { return m_consumed; }
    // Damaged or torn stretches skipped so far, and their bytes.
    uint64_t DamagedFrames() const { return m_damagedFrames; }
    uint64_t DamagedBytes() const { return m_damagedBytes; }

private:
    std::size_t Buffered() const { return m_end - m_pos; }
    bool Fill(std::size_t want);  // until want bytes are buffered or the input ends
    bool SkipBare(uint64_t records);
    bool NextBare(unsigned char (&bytes)[kRecordSize]);
    bool NextFrame(unsigned char (&bytes)[kRecordSize]);
    bool DrainPipe();
    void Damage(std::size_t bytes);
    bool EndOfInput();
    std::string RangeError(uint64_t total) const;

    std::FILE* m_file;
    std::string m_name;
    std::string m_error;
    bool m_sizeKnown = false;
    bool m_framed = false;
    bool m_eof = false;
    bool m_inDamage = false;
    uint64_t m_size = 0;
    uint64_t m_index = 0;     // of the next record
    uint64_t m_consumed = 0;  // bytes of the input taken out of the buffer or skipped
    uint64_t m_recordOffset = 0;
    uint64_t m_damagedFrames = 0;
    uint64_t m_damagedBytes = 0;
    std::vector<unsigned char> m_buf;
    std::size_t m_pos = 0, m_end = 0;
    kez::host::CallInfo m_call;
    RecordRange m_range;
};

}  // namespace kez::report

#endif
