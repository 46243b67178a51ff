// An output line built in place: text and numbers appended without an allocation once the
// buffer has grown to the longest line, written out at once.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_TEXT_BUFFER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_TEXT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace kez::report {

// Three pointers describe one heap block: text from m_begin to m_at, free room from there to
// m_end. Every append first calls Room, then writes at m_at and moves it on. The text has no
// closing zero, so readers need Size() along with Data().
class TextBuffer {
public:
    TextBuffer() = default;
    // The destructor frees the block, so a copied pointer would be freed twice.
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { delete[] m_begin; }

    // Keeps the block, which is what spares later lines an allocation.
    void Clear() { m_at = m_begin; }
    const char* Data() const { return m_begin; }
    std::size_t Size() const { return std::size_t(m_at - m_begin); }
    void WriteTo(std::ostream& out) const { out.write(m_begin, std::streamsize(Size())); }

    // s must not point into this buffer: Room may free the old block before the copy.
    void Append(const char* s, std::size_t n) {
        Room(n);
        std::memcpy(m_at, s, n);
        m_at += n;
    }
    void Append(const std::string& s) { Append(s.data(), s.size()); }
    void Append(const char* s) { Append(s, std::strlen(s)); }
    void Append(char c) {
        Room(1);
        *m_at++ = c;
    }

    // Decimal digits two at a time, straight into place: the standard streams and printf
    // cost far more.
    void AppendUnsigned(uint64_t v) {
        // The largest 64-bit value, 18446744073709551615, has 20 digits.
        Room(20);
        // The digits come out last first, so their count is needed to know where the number ends.
        // 12345 gives n = 5, then writes "45", "23" and finally "1", each in front of the one
        // before.
        std::size_t n = Digits(v);
        char* p = m_at + n;
        m_at = p;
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
    }
    void AppendSigned(int64_t v) {
        if (v < 0) {
            Append('-');
            // Negated as unsigned, because -v would overflow for the smallest int64_t; this way it
            // gives 9223372036854775808.
            AppendUnsigned(uint64_t(0) - uint64_t(v));
        } else {
            AppendUnsigned(uint64_t(v));
        }
    }
    // Tenths as "33.3".
    void AppendTenths(unsigned tenths) {
        AppendUnsigned(tenths / 10);
        Room(2);
        m_at[0] = '.';
        m_at[1] = char('0' + tenths % 10);
        m_at += 2;
    }
    // "0x0000002a"
    void AppendHex8(uint32_t v) {
        Room(10);
        m_at[0] = '0';
        m_at[1] = 'x';
        // Highest byte first: 0x2a gives "00" three times, then "2a".
        for (int i = 0; i < 4; ++i) std::memcpy(m_at + 2 + 2 * i, HexPairs() + 2 * ((v >> (24 - 8 * i)) & 0xFF), 2);
        m_at += 10;
    }

private:
    static constexpr const char* kPairs =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

    // "000102...feff"
    static const char* HexPairs() {
        // Built on the first call and kept; the 512 characters have no closing zero.
        static const struct Table {
            char text[512];
            Table() {
                const char digits[] = "0123456789abcdef";
                for (int i = 0; i < 256; ++i) {
                    text[2 * i] = digits[i >> 4];
                    text[2 * i + 1] = digits[i & 15];
                }
            }
        } table;
        return table.text;
    }

    static std::size_t Digits(uint64_t v) {
        std::size_t n = 1;
        // Drops four digits a round, then counts the rest: 1234567 leaves 123 with n = 5, and the
        // two comparisons that hold make 7.
        for (; v >= 10000; v /= 10000) n += 4;
        return n + (v >= 10) + (v >= 100) + (v >= 1000);
    }

    // At least n writable bytes at m_at.
    void Room(std::size_t n) {
        if (std::size_t(m_end - m_at) < n) Grow(n);
    }
    void Grow(std::size_t n) {
        // Doubling keeps repeated growth rare: a first append of 20 bytes allocates 4136.
        std::size_t used = Size(), size = (used + n) * 2 + 4096;
        char* bytes = new char[size];
        if (used) std::memcpy(bytes, m_begin, used);
        // Pointers taken from Data() earlier end here.
        delete[] m_begin;
        m_begin = bytes;
        m_at = bytes + used;
        m_end = bytes + size;
    }

    char* m_begin = nullptr;
    char* m_at = nullptr;
    char* m_end = nullptr;
};

}  // namespace kez::report

#endif
