#include "utf8.h"

#include <cwchar>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <emmintrin.h>
#define KEZ_HOST_SSE2 1
// SSE2 is on every x86 machine the kit runs on; the attribute lets a 32-bit build whose
// baseline is older still use it here.
#if defined(__GNUC__) || defined(__clang__)
#define KEZ_HOST_SSE2_FUNCTION __attribute__((target("sse2")))
#else
#define KEZ_HOST_SSE2_FUNCTION
#endif
#endif

namespace kez::host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kHex[] = "0123456789abcdef";

inline bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Through the unsigned type of the same width: a 16-bit wchar_t must not sign-extend.
inline char32_t UnitAt(const wchar_t* text, size_t i) {
    return sizeof(wchar_t) == 2 ? static_cast<char32_t>(static_cast<char16_t>(text[i]))
                                : static_cast<char32_t>(text[i]);
}

char* PutCodePoint(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// "\x1b" for a C0 control or DEL, "\u0085" for a C1 control.
char* PutEscape(char* out, char32_t c) {
    *out++ = '\\';
    if (c < 0x80) {
        *out++ = 'x';
    } else {
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
    }
    *out++ = kHex[(c >> 4) & 0xF];
    *out++ = kHex[c & 0xF];
    return out;
}

inline bool IsPrintableAscii(char32_t c) { return c >= 0x20 && c < 0x7F; }

// Copies printable ASCII (0x20-0x7E) 16 units at a time and stops at the first unit that
// is anything else, or fewer than 16 units before the end; returns the units copied. The
// units are narrowed to bytes with saturation first (anything above 0xFF becomes 0xFF, a
// negative 32-bit value 0), so that one test of 16 bytes decides: adding 0x60 moves
// 0x20-0x7E to the bottom of the signed byte range, where a signed compare finds it. Each
// block is stored whole; only its printable start counts.
#ifdef KEZ_HOST_SSE2
KEZ_HOST_SSE2_FUNCTION size_t CopyPrintableAscii(char* out, const wchar_t* text, size_t count) {
    const __m128i shift = _mm_set1_epi8(0x60);
    const __m128i limit = _mm_set1_epi8(static_cast<char>(0xDF));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i* at = reinterpret_cast<const __m128i*>(text + i);
        __m128i bytes;
        if (sizeof(wchar_t) == 4) {
            bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                     _mm_packs_epi32(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
        } else {
            bytes = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        const unsigned printable =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(bytes, shift), limit)));
        if (printable != 0xFFFF) {
            unsigned firstOther = 0;
            while (printable & (1u << firstOther)) {
                ++firstOther;
            }
            return i + firstOther;
        }
    }
    return i;
}
#else
size_t CopyPrintableAscii(char* out, const wchar_t* text, size_t count) {
    size_t i = 0;
    for (; i < count && IsPrintableAscii(UnitAt(text, i)); ++i) {
        out[i] = static_cast<char>(text[i]);
    }
    return i;
}
#endif

// Units taken by the chunked appends at a time, and the room their output needs (one unit
// more: a chunk never ends between the two halves of a surrogate pair).
constexpr size_t kChunkUnits = 256;
constexpr size_t kChunkBytes = (kChunkUnits + 1) * kMaxUtf8BytesPerUnit;

void AppendChunked(std::string& out, const wchar_t* text, size_t count, ControlChars controls) {
    char buffer[kChunkBytes];
    for (size_t i = 0; i < count;) {
        size_t n = count - i < kChunkUnits ? count - i : kChunkUnits;
        if (sizeof(wchar_t) == 2 && i + n < count && IsHighSurrogate(UnitAt(text, i + n - 1))) {
            ++n;
        }
        size_t written = 0;
        WriteUtf8(buffer, text + i, n, controls, false, written);
        out.append(buffer, written);
        i += n;
    }
}

}  // namespace

size_t WriteUtf8(char* out, const wchar_t* text, size_t count, ControlChars controls, bool stopAtBreak,
                 size_t& written) {
    char* at = out;
    size_t i = 0;
    while (i < count) {
        const size_t copied = CopyPrintableAscii(at, text + i, count - i);
        at += copied;
        i += copied;
        // Then one unit at a time: the one that stopped the copy, or while the copy makes
        // no headway (text that is not ASCII, or the last few units) up to 16.
        const size_t stretch = copied != 0 ? 1 : 16;
        const size_t blockEnd = count - i < stretch ? count : i + stretch;
        while (i < blockEnd) {
            char32_t c = UnitAt(text, i);
            if (IsPrintableAscii(c)) {
                *at++ = static_cast<char>(c);
                ++i;
                continue;
            }
            if (c < 0xA0) {
                if (stopAtBreak && (c == '\n' || c == '\r')) {
                    written = static_cast<size_t>(at - out);
                    return i;
                }
                if (controls == ControlChars::Raw || c == '\t') {
                    at = PutCodePoint(at, c);
                } else {
                    at = PutEscape(at, c);
                }
                ++i;
                continue;
            }
            if (sizeof(wchar_t) == 2 && IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(UnitAt(text, i + 1))) {
                at = PutCodePoint(at, 0x10000 + ((c - 0xD800) << 10) + (UnitAt(text, i + 1) - 0xDC00));
                i += 2;
                continue;
            }
            if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
                c = kReplacement;
            }
            at = PutCodePoint(at, c);
            ++i;
        }
    }
    written = static_cast<size_t>(at - out);
    return i;
}

void AppendUtf8(std::string& out, const wchar_t* text, size_t count) {
    AppendChunked(out, text, count, ControlChars::Raw);
}

void AppendUtf8(std::string& out, const wchar_t* text) { AppendUtf8(out, text, std::wcslen(text)); }

void AppendLineText(std::string& out, const wchar_t* text, size_t count, ControlChars controls) {
    AppendChunked(out, text, count, controls);
}

void AppendWide(std::wstring& out, const char* utf8, size_t count) {
    const auto byteAt = [utf8](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    for (size_t i = 0; i < count;) {
        const unsigned char lead = byteAt(i);
        // C0 and C1 could only begin overlong forms and F5 upwards only values past U+10FFFF, so
        // they get length 0, as does a stray continuation byte.
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; k < length; ++k) {
            // The bounds test comes first, so a sequence cut off by count is rejected without
            // reading past the end.
            if (i + k >= count || (byteAt(i + k) & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            c = (c << 6) | (byteAt(i + k) & 0x3F);
        }
        // Two-byte forms need no test, since lead C2 already starts at 0x80.
        const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
        if (length == 0 || overlong || IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            // Stepping one byte, not the expected length, keeps a good character behind a broken
            // lead: E2 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
        i += length;
    }
}

}  // namespace kez::host
