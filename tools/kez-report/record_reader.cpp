/*
 * Parses a record range given as text and walks an input in steps of kRecordSize bytes, handing
 * out the records of that range. The constructor takes the size of a regular file, Check stores
 * the range and holds it against that size, and Next then skips to the first record and reads one
 * per call. Where the size is unknown, as for a pipe, a bad size or range can show only in
 * EndOfInput. The tests there rely on m_index counting whole records passed and m_read counting
 * bytes, skipped ones included.
 */
#include "record_reader.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "record_decoder.h"

#if defined(_WIN32)
#define KEZ_FSTAT _fstat64
#define KEZ_STAT_T struct _stat64
#define KEZ_FSEEK _fseeki64
#else
#define KEZ_FSTAT fstat
#define KEZ_STAT_T struct stat
#define KEZ_FSEEK fseeko
#endif

namespace kezreport {

namespace {

bool ParseIndex(const std::string& s, uint64_t& v) {
    // Eighteen digits stay below 10^18, which fits uint64_t, so the loop needs no overflow test.
    // Leading zeros count towards the length.
    if (s.empty() || s.size() > 18) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    return v > 0;
}

std::string Records(uint64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

}  // namespace

bool ParseRecordRange(const std::string& text, RecordRange& range, std::string& error) {
    std::size_t dash = text.find('-');
    bool ok;
    if (dash == std::string::npos) {
        ok = ParseIndex(text, range.first);
        range.last = range.first;
    } else {
        // "-5" fails here because its first part is empty. A failed parse may already have changed
        // range.
        ok = ParseIndex(text.substr(0, dash), range.first);
        std::string last = text.substr(dash + 1);
        if (last.empty())
            range.last = 0;
        else
            ok = ok && ParseIndex(last, range.last) && range.last >= range.first;
    }
    if (!ok) error = "--records takes N, N-M or N- with 1 <= N <= M, not \"" + text + "\"";
    return ok;
}

RecordReader::RecordReader(std::FILE* f, std::string name) : m_file(f), m_name(std::move(name)) {
    KEZ_STAT_T st;
    if (KEZ_FSTAT(fileno(f), &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG) {
        m_sizeKnown = true;
        m_size = uint64_t(st.st_size);
    }
}

uint64_t RecordReader::SelectedRecords() const {
    uint64_t total = TotalRecords();
    if (m_range.first > total) return 0;
    // An open or overlong end is cut to the total: with 10 records, 3-20 gives last = 10 and 8
    // records.
    uint64_t last = m_range.last == 0 || m_range.last > total ? total : m_range.last;
    return last - m_range.first + 1;
}

bool RecordReader::Check(const RecordRange& range, std::string& error) {
    m_range = range;
    if (!m_sizeKnown) return true;
    if (!CheckInputSize(std::size_t(m_size), error)) {
        // The size is reported as the whole input, also beyond what size_t holds.
        if (m_size != uint64_t(std::size_t(m_size))) error = "the input is too large";
        error = m_name + ": " + error;
        return false;
    }
    uint64_t total = TotalRecords();
    if (range.first > total || (range.last && range.last > total)) {
        error = m_name + " holds " + Records(total) + "; --records asks for " + std::to_string(range.first) +
                (range.last == range.first ? "" : "-" + (range.last ? std::to_string(range.last) : std::string()));
        return false;
    }
    return true;
}

bool RecordReader::Skip(uint64_t records) {
    // The seek is relative, so it also holds when f did not start at its beginning. If it fails,
    // the records are read and dropped instead.
    if (m_sizeKnown && KEZ_FSEEK(m_file, static_cast<long long>(records * kRecordSize), SEEK_CUR) == 0) {
        m_index += records;
        m_read += records * kRecordSize;
        return true;
    }
    unsigned char bytes[kRecordSize];
    for (uint64_t i = 0; i < records; ++i) {
        std::size_t n = std::fread(bytes, 1, kRecordSize, m_file);
        m_read += n;
        // A partial record is added to m_read but not to m_index, which lets EndOfInput tell a
        // cut-off record from a clean end.
        if (n < kRecordSize) return false;
        ++m_index;
    }
    return true;
}

bool RecordReader::Next(unsigned char (&bytes)[kRecordSize]) {
    if (!m_error.empty()) return false;
    if (m_range.last && m_index >= m_range.last) return false;
    // Cleared so that EndOfInput reports the reason of this read and not a stale one; if it is
    // still 0 there, EIO stands in.
    errno = 0;
    // For first = 3 the first call skips 3 - 1 - 0 = 2 records; after that m_index + 1 is at least
    // 3 and nothing more is skipped.
    if (m_index + 1 < m_range.first && !Skip(m_range.first - 1 - m_index)) return EndOfInput();
    std::size_t n = std::fread(bytes, 1, kRecordSize, m_file);
    m_read += n;
    if (n == kRecordSize) {
        ++m_index;
        return true;
    }
    return EndOfInput();
}

bool RecordReader::EndOfInput() {
    if (std::ferror(m_file)) {
        m_error = "cannot read " + m_name + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    // The end of a pipe: what a known size would have refused at the start.
    std::string sizeError;
    if (m_read % kRecordSize != 0 || m_read == 0) {
        CheckInputSize(std::size_t(m_read), sizeError);
        m_error = m_name + ": " + sizeError;
    } else if (m_index + 1 < m_range.first || (m_range.last && m_index < m_range.last)) {
        // For example, the range 3-9 on a pipe of 5 records ends with m_index = 5, below 9.
        m_error = m_name + " holds " + Records(m_index) + "; --records asks for more";
    }
    return false;
}

}  // namespace kezreport
