// An output line built in place: text and numbers appended without an allocation once the
// buffer has grown to the longest line, written out at once.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_TEXT_BUFFER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_TEXT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace kezreport {

class TextBuffer {
public:
    void Clear() { m_used = 0; }
    const char* Data() const { return m_bytes.data(); }
    std::size_t Size() const { return m_used; }
    void WriteTo(std::ostream& out) const { out.write(m_bytes.data(), std::streamsize(m_used)); }

    void Append(const char* s, std::size_t n) {
        char* p = Room(n);
        std::memcpy(p, s, n);
        m_used += n;
    }
    void Append(const std::string& s) { Append(s.data(), s.size()); }
    void Append(const char* s) { Append(s, std::strlen(s)); }
    void Append(char c) {
        *Room(1) = c;
        ++m_used;
    }

    // Decimal digits two at a time: the standard streams and printf cost far more.
    void AppendUnsigned(uint64_t v) {
        char* end = Room(20) + 20;
        char* p = end;
        while (v >= 100) {
            p -= 2;
            std::memcpy(p, kPairs + 2 * (v % 100), 2);
            v /= 100;
        }
        if (v >= 10) {
            p -= 2;
            std::memcpy(p, kPairs + 2 * v, 2);
        } else {
            *--p = char('0' + v);
        }
        Shift(p, end);
    }
    void AppendSigned(int64_t v) {
        if (v < 0) {
            Append('-');
            AppendUnsigned(uint64_t(0) - uint64_t(v));
        } else {
            AppendUnsigned(uint64_t(v));
        }
    }
    // Tenths as "33.3".
    void AppendTenths(unsigned tenths) {
        AppendUnsigned(tenths / 10);
        char* p = Room(2);
        p[0] = '.';
        p[1] = char('0' + tenths % 10);
        m_used += 2;
    }
    // "0x0000002a"
    void AppendHex8(uint32_t v) {
        static const char digits[] = "0123456789abcdef";
        char* p = Room(10);
        p[0] = '0';
        p[1] = 'x';
        for (int i = 0; i < 8; ++i) p[2 + i] = digits[(v >> (28 - 4 * i)) & 0xF];
        m_used += 10;
    }

private:
    static constexpr const char* kPairs =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

    // At least n writable bytes at the end.
    char* Room(std::size_t n) {
        if (m_bytes.size() - m_used < n) m_bytes.resize((m_used + n) * 2);
        return m_bytes.data() + m_used;
    }
    // Digits written at [p, end) within the room: moved to the end of the text.
    void Shift(const char* p, const char* end) {
        std::size_t n = std::size_t(end - p);
        std::memmove(m_bytes.data() + m_used, p, n);
        m_used += n;
    }

    std::vector<char> m_bytes;
    std::size_t m_used = 0;
};

}  // namespace kezreport

#endif
