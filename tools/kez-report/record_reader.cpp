#include "record_reader.h"

#include <algorithm>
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

namespace kez::report {

namespace {

constexpr std::size_t kChunk = 1 << 18;
// How far a pipe is read ahead to check a range; a longer range is checked at its end.
constexpr uint64_t kLookAheadMax = uint64_t(64) << 20;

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

std::string RecordReader::RangeError(uint64_t total) const {
    return m_name + " holds " + Records(total) + "; --records asks for " + std::to_string(m_range.first) +
           (m_range.last == m_range.first ? "" : "-" + (m_range.last ? std::to_string(m_range.last) : std::string()));
}

bool RecordReader::Fill(std::size_t want) {
    while (Buffered() < want && !m_eof) {
        if (m_pos > 0) {
            std::memmove(m_buf.data(), m_buf.data() + m_pos, Buffered());
            m_end -= m_pos;
            m_pos = 0;
        }
        if (m_buf.size() < std::max(want, kChunk)) m_buf.resize(std::max(want, kChunk));
        errno = 0;
        std::size_t n = std::fread(m_buf.data() + m_end, 1, m_buf.size() - m_end, m_file);
        m_end += n;
        if (n == 0) {
            m_eof = true;
            if (std::ferror(m_file)) {
                m_error = "cannot read " + m_name + ": " + std::strerror(errno ? errno : EIO);
                return false;
            }
        }
    }
    return Buffered() >= want;
}

bool RecordReader::Check(const RecordRange& range, std::string& error) {
    m_range = range;
    Fill(sizeof kez::host::kCallFrameMagic);
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    m_framed = kez::host::StartsWithCallMagic(m_buf.data() + m_pos, Buffered());
    // Frames are counted as they come, in a file as in a pipe.
    if (m_framed) return true;
    if (m_sizeKnown) {
        if (!CheckInputSize(std::size_t(m_size), error)) {
            // The size is reported as the whole input, also beyond what size_t holds.
            if (m_size != uint64_t(std::size_t(m_size))) error = "the input is too large";
            error = m_name + ": " + error;
            return false;
        }
        uint64_t total = TotalRecords();
        if (range.first > total || (range.last && range.last > total)) {
            error = RangeError(total);
            return false;
        }
        return true;
    }
    if (range.first == 1 && range.last == 0) return true;
    // A pipe: skip to the range's first record and read ahead over the range.
    bool skipped = SkipBare(range.first - 1);
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    uint64_t want = range.last ? range.last - range.first + 1 : 1;
    bool whole = skipped && Fill(std::size_t(std::min(want * kRecordSize, kLookAheadMax)));
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    if (whole) return true;
    // The pipe ended: its size is known now.
    uint64_t size = m_consumed + Buffered();
    if (!CheckInputSize(std::size_t(size), error)) {
        error = m_name + ": " + error;
        return false;
    }
    error = RangeError(size / kRecordSize);
    return false;
}

bool RecordReader::SkipBare(uint64_t records) {
    uint64_t bytes = records * kRecordSize;
    uint64_t fromBuffer = std::min<uint64_t>(bytes, Buffered());
    m_pos += std::size_t(fromBuffer);
    m_consumed += fromBuffer;
    bytes -= fromBuffer;
    if (bytes && m_sizeKnown && KEZ_FSEEK(m_file, static_cast<long long>(bytes), SEEK_CUR) == 0) {
        m_consumed += bytes;
        bytes = 0;
    }
    while (bytes) {
        if (!Fill(1)) break;
        std::size_t n = std::size_t(std::min<uint64_t>(bytes, Buffered()));
        m_pos += n;
        m_consumed += n;
        bytes -= n;
    }
    m_index += records - bytes / kRecordSize - (bytes % kRecordSize ? 1 : 0);
    return bytes == 0;
}

bool RecordReader::Next(unsigned char (&bytes)[kRecordSize]) {
    if (!m_error.empty()) return false;
    if (m_range.last && m_index >= m_range.last) return m_framed || m_sizeKnown ? false : DrainPipe();
    return m_framed ? NextFrame(bytes) : NextBare(bytes);
}

bool RecordReader::NextBare(unsigned char (&bytes)[kRecordSize]) {
    if (m_index + 1 < m_range.first && !SkipBare(m_range.first - 1 - m_index)) return EndOfInput();
    if (!Fill(kRecordSize)) return EndOfInput();
    std::memcpy(bytes, m_buf.data() + m_pos, kRecordSize);
    m_recordOffset = m_consumed;
    m_pos += kRecordSize;
    m_consumed += kRecordSize;
    ++m_index;
    return true;
}

bool RecordReader::DrainPipe() {
    // Bare records in a pipe are read to the end, so that a size a file would have been
    // refused for is refused here too.
    while (Fill(1)) {
        m_consumed += Buffered();
        m_pos = m_end;
    }
    return EndOfInput();
}

void RecordReader::Damage(std::size_t bytes) {
    if (!m_inDamage) ++m_damagedFrames;
    m_inDamage = true;
    m_damagedBytes += bytes;
    m_pos += bytes;
    m_consumed += bytes;
}

bool RecordReader::NextFrame(unsigned char (&bytes)[kRecordSize]) {
    using kez::host::FrameStatus;
    for (;;) {
        if (!Fill(1)) return EndOfInput();
        std::size_t size = 0;
        FrameStatus s = kez::host::DecodeCallFrame(m_buf.data() + m_pos, Buffered(), size, bytes, m_call);
        if (s == FrameStatus::NeedMore) {
            if (Fill(size ? size : Buffered() + 1)) continue;
            if (!m_error.empty()) return false;
            // The input ends inside the frame: a torn last append, or a length that damage
            // made too large, with good frames after it.
        }
        if (s != FrameStatus::Whole) {
            // On to the next place the magic could start; a length read from a damaged
            // header is not trusted.
            const unsigned char* p = m_buf.data() + m_pos;
            const unsigned char* hit = std::find(p + 1, p + Buffered(), kez::host::kCallFrameMagic[0]);
            Damage(std::size_t(hit - p));
            continue;
        }
        m_inDamage = false;
        m_recordOffset = m_consumed + kez::host::kCallFrameHeaderSize;
        m_pos += size;
        m_consumed += size;
        // Frames before the range are read and dropped: their sizes differ.
        if (++m_index < m_range.first) continue;
        return true;
    }
}

bool RecordReader::EndOfInput() {
    if (!m_error.empty()) return false;
    if (std::ferror(m_file)) {
        m_error = "cannot read " + m_name + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    // The end of a pipe: what a known size would have refused at the start.
    std::string sizeError;
    uint64_t size = m_consumed + Buffered();
    if (!m_framed && (size % kRecordSize != 0 || size == 0)) {
        CheckInputSize(std::size_t(size), sizeError);
        m_error = m_name + ": " + sizeError;
    } else if (m_index < m_range.first || (m_range.last && m_index < m_range.last)) {
        m_error = RangeError(m_index);
    }
    return false;
}

}  // namespace kez::report
