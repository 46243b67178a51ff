// Reads gross report records one at a time from a file or a pipe, so that memory stays the
// same whatever the input's size, and picks the records asked for.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_READER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "record_fields.h"

namespace kezreport {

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

    // False (error set) for a known size that is empty or not whole records, or a range
    // beyond a known count.
    bool Check(const RecordRange& range, std::string& error);

    // The next record of the range into bytes; false at its end or on a read failure
    // (then Failed is true and error says why, with the system's reason).
    bool Next(unsigned char (&bytes)[kRecordSize]);

    bool Failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    // Only known for a file whose size could be taken.
    bool SizeKnown() const { return m_sizeKnown; }
    uint64_t TotalRecords() const { return m_size / kRecordSize; }
    // The 0-based index of the record Next returned last.
    uint64_t Index() const { return m_index - 1; }
    // In the range, for a known size.
    uint64_t SelectedRecords() const;
    uint64_t BytesRead() const { return m_read; }

private:
    bool Skip(uint64_t records);
    bool EndOfInput();

    std::FILE* m_file;
    std::string m_name;
    std::string m_error;
    bool m_sizeKnown = false;
    uint64_t m_size = 0;
    uint64_t m_index = 0;  // of the next record
    uint64_t m_read = 0;
    RecordRange m_range;
};

}  // namespace kezreport

#endif
