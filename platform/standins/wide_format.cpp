// Single pass over the format, no heap, no locale. Output goes through a bounded sink that
// counts every character but stores only those that fit, so counting mode is the same code
// with no buffer.
#include "wide_format.h"

#include <stdint.h>
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#include <immintrin.h>
#endif

#include "digit_pairs.h"
#include "float_text.h"

namespace kez {
namespace {

// Texts longer than INT_MAX characters are an error (-1), as in the Windows runtime.
const size_t kOverflow = (size_t)INT32_MAX + 1;

template <typename Char>
size_t BoundedLength(const Char* p, int nPrecision) {
    size_t n = 0;
    if (nPrecision < 0) {
        while (p[n]) ++n;
    } else {
        while (n < (size_t)nPrecision && p[n]) ++n;
    }
    return n;
}

// A character's code as an unsigned value: narrow text is widened byte by byte.
template <typename Char>
struct UnsignedOf {
    typedef Char Type;
};
template <>
struct UnsignedOf<char> {
    typedef unsigned char Type;
};

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define KEZ_WIDE_FORMAT_SSE2 1
// Lanes of the block that hold a zero unit: all ones there.
template <typename Char>
inline __m128i ZeroUnits(__m128i block);
template <>
inline __m128i ZeroUnits<char>(__m128i block) {
    return _mm_cmpeq_epi8(block, _mm_setzero_si128());
}
template <>
inline __m128i ZeroUnits<wchar_t>(__m128i block) {
    return sizeof(wchar_t) == 4 ? _mm_cmpeq_epi32(block, _mm_setzero_si128())
                                : _mm_cmpeq_epi16(block, _mm_setzero_si128());
}

// A terminated string scanned 64 bytes at a time, storing what fits of it at pOut as it
// goes (pOut may be null when nRoom is 0); returns its length. The loads are aligned to 64
// bytes, so none reaches into a page the string does not: they may read past the
// terminator inside its last 64 bytes, which the address sanitizer would take for an
// overflow (and the thread sanitizer for a use of freed memory).
template <typename Char>
__attribute__((no_sanitize("address", "thread"))) size_t ScanTerminated(const Char* p, wchar_t* pOut, size_t nRoom) {
    typedef typename UnsignedOf<Char>::Type Unit;
    const size_t kBlockUnits = 16 / sizeof(Char);
    size_t n = 0;
    for (; ((uintptr_t)(p + n) & 63) != 0; ++n) {
        if (!p[n]) return n;
        if (n < nRoom) pOut[n] = (wchar_t)(Unit)p[n];
    }
    for (;; n += 4 * kBlockUnits) {
        const __m128i* pAt = (const __m128i*)(p + n);
        const __m128i a = _mm_load_si128(pAt), b = _mm_load_si128(pAt + 1);
        const __m128i c = _mm_load_si128(pAt + 2), d = _mm_load_si128(pAt + 3);
        const __m128i zeros = _mm_or_si128(_mm_or_si128(ZeroUnits<Char>(a), ZeroUnits<Char>(b)),
                                           _mm_or_si128(ZeroUnits<Char>(c), ZeroUnits<Char>(d)));
        if (_mm_movemask_epi8(zeros) != 0) break;
        if (sizeof(Char) == sizeof(wchar_t) && n + 4 * kBlockUnits <= nRoom) {
            __m128i* pTo = (__m128i*)(pOut + n);
            _mm_storeu_si128(pTo, a);
            _mm_storeu_si128(pTo + 1, b);
            _mm_storeu_si128(pTo + 2, c);
            _mm_storeu_si128(pTo + 3, d);
        } else {
            for (size_t i = n; i < n + 4 * kBlockUnits && i < nRoom; ++i) pOut[i] = (wchar_t)(Unit)p[i];
        }
    }
    // The terminator is in these 64 bytes.
    for (; p[n]; ++n) {
        if (n < nRoom) pOut[n] = (wchar_t)(Unit)p[n];
    }
    return n;
}
#endif

#if defined(KEZ_WIDE_FORMAT_SSE2) && defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define KEZ_WIDE_FORMAT_AVX2 1
// The same for a wide string where the processor has AVX2 (asked at run time): 64 bytes in
// two loads instead of four, which is what a long %s spends its time on.
__attribute__((target("avx2"), no_sanitize("address", "thread"))) size_t ScanWideAvx2(const wchar_t* p, wchar_t* pOut,
                                                                                      size_t nRoom) {
    const size_t kGroupUnits = 64 / sizeof(wchar_t);
    size_t n = 0;
    for (; ((uintptr_t)(p + n) & 63) != 0; ++n) {
        if (!p[n]) return n;
        if (n < nRoom) pOut[n] = p[n];
    }
    const __m256i zero = _mm256_setzero_si256();
    for (;; n += kGroupUnits) {
        const __m256i* pAt = (const __m256i*)(p + n);
        const __m256i a = _mm256_load_si256(pAt), b = _mm256_load_si256(pAt + 1);
        const __m256i zeros = sizeof(wchar_t) == 4
                                  ? _mm256_or_si256(_mm256_cmpeq_epi32(a, zero), _mm256_cmpeq_epi32(b, zero))
                                  : _mm256_or_si256(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero));
        if (_mm256_movemask_epi8(zeros) != 0) break;
        if (n + kGroupUnits <= nRoom) {
            __m256i* pTo = (__m256i*)(pOut + n);
            _mm256_storeu_si256(pTo, a);
            _mm256_storeu_si256(pTo + 1, b);
        } else {
            for (size_t i = n; i < n + kGroupUnits && i < nRoom; ++i) pOut[i] = p[i];
        }
    }
    for (; p[n]; ++n) {
        if (n < nRoom) pOut[n] = p[n];
    }
    return n;
}

volatile bool g_bAllowAvx2 = true;
inline bool HasAvx2() { return g_bAllowAvx2 && __builtin_cpu_supports("avx2"); }
#endif

struct Sink {
    wchar_t* pOut;
    size_t nCap;
    size_t nLen;  // characters produced so far, stored or not; kOverflow once too many

    size_t Room() const { return nLen < nCap ? nCap - nLen : 0; }
    void Advance(size_t n) { nLen = n < kOverflow - nLen ? nLen + n : kOverflow; }

    void Put(wchar_t c) {
        if (nLen < nCap) pOut[nLen] = c;
        Advance(1);
    }
    void Repeat(wchar_t c, int64_t n) {
        if (n <= 0) return;
        size_t nRoom = Room();
        size_t nStore = (size_t)n < nRoom ? (size_t)n : nRoom;
        for (size_t i = 0; i < nStore; ++i) pOut[nLen + i] = c;
        Advance((size_t)n);
    }
    // Narrow text is widened byte by byte, as the Windows runtime does in the "C" locale.
    void Copy(const char* p, size_t n) {
        size_t nRoom = Room();
        size_t nStore = n < nRoom ? n : nRoom;
        for (size_t i = 0; i < nStore; ++i) pOut[nLen + i] = (wchar_t)(unsigned char)p[i];
        Advance(n);
    }
    void Copy(const wchar_t* p, size_t n) {
        size_t nRoom = Room();
        size_t nStore = n < nRoom ? n : nRoom;
        if (nStore != 0) __builtin_memcpy(pOut + nLen, p, nStore * sizeof(wchar_t));
        Advance(n);
    }
    // Literal text up to the next '%' or the end, scanned and stored in one go; returns
    // where it stopped.
    const wchar_t* CopyRun(const wchar_t* p) {
        size_t nRoom = Room();
        size_t i = 0;
        for (wchar_t c; (c = p[i]) != 0 && c != L'%'; ++i) {
            if (i < nRoom) pOut[nLen + i] = c;
        }
        Advance(i);
        return p + i;
    }

    // A terminated string of at most nMax characters (all when negative): its length
    // first, then one block copy of what fits.
    template <typename Char>
    void CopyString(const Char* p, int nMax) {
#ifdef KEZ_WIDE_FORMAT_SSE2
        if (nMax < 0) {
            size_t nRoom = Room();
            wchar_t* pTo = nRoom != 0 ? pOut + nLen : 0;
#ifdef KEZ_WIDE_FORMAT_AVX2
            if (sizeof(Char) == sizeof(wchar_t) && HasAvx2()) {
                Advance(ScanWideAvx2((const wchar_t*)p, pTo, nRoom));
                return;
            }
#endif
            Advance(ScanTerminated(p, pTo, nRoom));
            return;
        }
#endif
        Copy(p, BoundedLength(p, nMax));
    }

    template <typename Char>
    struct Unsigned {
        typedef Char Type;
    };
};

template <>
struct Sink::Unsigned<char> {
    typedef unsigned char Type;
};

enum Flags : unsigned {
    kLeft = 1,
    kPlus = 2,
    kSpace = 4,
    kAlt = 8,
    kZero = 16,
};

// What a directive asks for between its "%" and its conversion character.
struct Directive {
    unsigned uFlags;
    int nWidth;
    int nPrecision;  // -1: none
};

const bool kPointer64 = sizeof(void*) == 8;

// n characters of p in a field of the directive's width; strings and characters pad with
// zeros too when asked.
template <typename Char>
void PutField(Sink& sink, const Char* p, size_t n, const Directive& directive, bool bZeroPadding) {
    int64_t nPad = (size_t)directive.nWidth > n ? (int64_t)directive.nWidth - (int64_t)n : 0;
    if (!(directive.uFlags & kLeft)) sink.Repeat(bZeroPadding && (directive.uFlags & kZero) ? L'0' : L' ', nPad);
    sink.Copy(p, n);
    if (directive.uFlags & kLeft) sink.Repeat(L' ', nPad);
}

template <typename Char>
void PutString(Sink& sink, const Char* p, const Directive& directive) {
    static const Char kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!p) p = kNull;
    // No padding: no length needed first.
    if (directive.nWidth == 0)
        sink.CopyString(p, directive.nPrecision);
    else
        PutField(sink, p, BoundedLength(p, directive.nPrecision), directive, true);
}

// A character is a one-character string: precision 0 leaves it out.
void PutChar(Sink& sink, wchar_t c, const Directive& directive) {
    PutField(sink, &c, directive.nPrecision == 0 ? 0 : 1, directive, true);
}

// All the pointer's hex digits, "0X" first with '#'; then treated as a string.
void PutPointer(Sink& sink, const void* pValue, const Directive& directive) {
    wchar_t text[2 + 2 * sizeof(void*)];
    size_t n = 0;
    if (directive.uFlags & kAlt) {
        text[n++] = L'0';
        text[n++] = L'X';
    }
    uintptr_t u = (uintptr_t)pValue;
    for (int nShift = (int)(8 * sizeof(void*)) - 4; nShift >= 0; nShift -= 4)
        text[n++] = (wchar_t) "0123456789ABCDEF"[(u >> nShift) & 15];
    if (directive.nPrecision >= 0 && (size_t)directive.nPrecision < n) n = (size_t)directive.nPrecision;
    PutField(sink, text, n, directive, false);
}

// The digits of uValue in base uBase, written backwards to end at pEnd; none for zero.
// Returns where they start.
wchar_t* Digits(uint64_t uValue, unsigned uBase, bool bUpper, wchar_t* pEnd) {
    if (uBase == 10) {
        // 32-bit division is much cheaper on 32-bit targets; two digits per division.
        while (uValue > 0xFFFFFFFFu) {
            *--pEnd = (wchar_t)('0' + (unsigned)(uValue % 10));
            uValue /= 10;
        }
        uint32_t u = (uint32_t)uValue;
        while (u >= 100) {
            uint32_t r = (u % 100) * 2;
            u /= 100;
            pEnd -= 2;
            pEnd[0] = (wchar_t)kDigitPairs[r];
            pEnd[1] = (wchar_t)kDigitPairs[r + 1];
        }
        if (u >= 10) {
            pEnd -= 2;
            pEnd[0] = (wchar_t)kDigitPairs[2 * u];
            pEnd[1] = (wchar_t)kDigitPairs[2 * u + 1];
        } else if (u) {
            *--pEnd = (wchar_t)('0' + u);
        }
        return pEnd;
    }
    const char* pszDigits = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned uShift = uBase == 16 ? 4 : 3;
    while (uValue) {
        *--pEnd = (wchar_t)pszDigits[uValue & (uBase - 1)];
        uValue >>= uShift;
    }
    return pEnd;
}

// The plain "%d", "%u", "%x" (no flags, width or precision): sign and digits only.
inline void PutPlainInteger(Sink& sink, uint64_t uValue, bool bNegative, unsigned uBase, bool bUpper) {
    wchar_t buffer[24];
    wchar_t* pEnd = buffer + 24;
    wchar_t* p = Digits(uValue, uBase, bUpper, pEnd);
    if (p == pEnd) *--p = L'0';
    if (bNegative) *--p = L'-';
    sink.Copy(p, (size_t)(pEnd - p));
}

// uValue in base uBase, with its sign for signed conversions. The '0' flag pads to the width
// with zeros even when a precision is given, as the Windows runtime does.
void PutInteger(Sink& sink, uint64_t uValue, bool bSigned, bool bNegative, unsigned uBase, bool bUpper,
                const Directive& directive) {
    if (directive.uFlags == 0 && directive.nWidth == 0 && directive.nPrecision < 0) {
        PutPlainInteger(sink, uValue, bNegative, uBase, bUpper);
        return;
    }
    wchar_t buffer[24];
    wchar_t* pEnd = buffer + 24;
    wchar_t* pDigits = Digits(uValue, uBase, bUpper, pEnd);
    int nDigits = (int)(pEnd - pDigits);
    bool bZeroValue = nDigits == 0;

    // Widths and precisions go up to INT_MAX, so their sums are taken in 64 bits.
    int64_t nPrecision = directive.nPrecision < 0 ? 1 : directive.nPrecision;
    int64_t nZeros = nPrecision > nDigits ? nPrecision - nDigits : 0;

    wchar_t prefix[2];
    int nPrefix = 0;
    if (bSigned) {
        if (bNegative)
            prefix[nPrefix++] = L'-';
        else if (directive.uFlags & kPlus)
            prefix[nPrefix++] = L'+';
        else if (directive.uFlags & kSpace)
            prefix[nPrefix++] = L' ';
    } else if ((directive.uFlags & kAlt) && !bZeroValue) {
        if (uBase == 16) {
            prefix[nPrefix++] = L'0';
            prefix[nPrefix++] = bUpper ? L'X' : L'x';
        } else if (uBase == 8 && nZeros == 0) {
            nZeros = 1;
        }
    }

    int64_t nBody = nPrefix + nZeros + nDigits;
    int64_t nPad = directive.nWidth > nBody ? directive.nWidth - nBody : 0;
    if ((directive.uFlags & kZero) && !(directive.uFlags & kLeft)) {
        nZeros += nPad;
        nPad = 0;
    }
    if (!(directive.uFlags & kLeft)) sink.Repeat(L' ', nPad);
    sink.Copy(prefix, (size_t)nPrefix);
    sink.Repeat(L'0', nZeros);
    sink.Copy(pDigits, (size_t)nDigits);
    if (directive.uFlags & kLeft) sink.Repeat(L' ', nPad);
}

// A double as the runtime spells it: the sign first, then the "0x" of %a, then zero padding.
void PutFloat(Sink& sink, double value, wchar_t cConversion, const Directive& directive) {
    FloatText t;
    MakeFloatText(value, cConversion, directive.nPrecision, (directive.uFlags & kAlt) != 0, t);
    char cSign = 0;
    if (t.bNegative)
        cSign = '-';
    else if (directive.uFlags & kPlus)
        cSign = '+';
    else if (directive.uFlags & kSpace)
        cSign = ' ';
    int64_t nBody = (cSign ? 1 : 0) + t.nPrefix + t.BodyLength();
    int64_t nPad = directive.nWidth > nBody ? directive.nWidth - nBody : 0;
    bool bLeft = (directive.uFlags & kLeft) != 0;
    if (!bLeft && !(directive.uFlags & kZero)) sink.Repeat(L' ', nPad);
    if (cSign) sink.Put((wchar_t)cSign);
    sink.Copy(t.prefix, (size_t)t.nPrefix);
    if (!bLeft && (directive.uFlags & kZero)) sink.Repeat(L'0', nPad);
    sink.Copy(t.digits, (size_t)t.nInteger);
    sink.Repeat(L'0', t.nIntegerZeros);
    if (t.bPoint) sink.Put(L'.');
    sink.Repeat(L'0', t.nLeadingZeros);
    sink.Copy(t.digits + t.nFractionFrom, (size_t)t.nFraction);
    sink.Repeat(L'0', t.nTrailingZeros);
    sink.Copy(t.exponent, (size_t)t.nExponent);
    if (bLeft) sink.Repeat(L' ', nPad);
}

bool IsIntegerConversion(wchar_t c) {
    return c == L'd' || c == L'i' || c == L'o' || c == L'u' || c == L'x' || c == L'X';
}

// Digits after a number already read (a '*' value, for one) append to it, as in the runtime.
int ReadNumber(const wchar_t*& p, int n = 0) {
    while (*p >= L'0' && *p <= L'9') {
        int nDigit = *p++ - L'0';
        n = n > (INT32_MAX - nDigit) / 10 ? INT32_MAX : n * 10 + nDigit;
    }
    return n;
}

// A conversion that follows the '%' directly, with nothing to parse before it.
bool IsPlainConversion(wchar_t c) {
    switch (c) {
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
    case L's':
    case L'S':
    case L'c':
    case L'C':
    case L'p':
    case L'f':
    case L'e':
    case L'E':
    case L'g':
    case L'G': return true;
    default: return false;
    }
}

// Flags, width, precision and size modifiers of a directive; leaves p at its conversion.
void ParseDirective(const wchar_t*& p, Directive& directive, bool& b64, bool& bWide, wchar_t& cLength, va_list* pArgs) {
    for (;; ++p) {
        if (*p == L'-')
            directive.uFlags |= kLeft;
        else if (*p == L'+')
            directive.uFlags |= kPlus;
        else if (*p == L' ')
            directive.uFlags |= kSpace;
        else if (*p == L'#')
            directive.uFlags |= kAlt;
        else if (*p == L'0')
            directive.uFlags |= kZero;
        else
            break;
    }
    // Digits after a '*' go on with its value: "%*1d" with 2 is a width of 21. A '*' after
    // digits or after a '*' is not part of the directive.
    if (*p == L'*') {
        int n = va_arg(*pArgs, int);
        if (n < 0) {
            directive.uFlags |= kLeft;
            n = n == INT32_MIN ? 0 : -n;
        }
        ++p;
        directive.nWidth = ReadNumber(p, n);
    } else {
        directive.nWidth = ReadNumber(p);
    }
    if (*p == L'.') {
        ++p;
        if (*p == L'*') {
            int n = va_arg(*pArgs, int);
            ++p;
            // A negative value means none, and digits after it keep it negative.
            if (n < 0) {
                ReadNumber(p);
                directive.nPrecision = -1;
            } else {
                directive.nPrecision = ReadNumber(p, n);
            }
        } else {
            directive.nPrecision = ReadNumber(p);
        }
    }

    // Size modifiers, in any number and order: a 64-bit one sticks, of 'h' and 'l' the
    // last counts, 'w' makes strings and characters wide. "I", "z" and "t" are modifiers
    // only before an integer conversion.
    for (;;) {
        wchar_t c = *p;
        if (c == L'l' && p[1] == L'l') {
            b64 = true;
            cLength = L'l';
            p += 2;
        } else if (c == L'h' || c == L'l') {
            cLength = c;
            ++p;
        } else if (c == L'w') {
            bWide = true;
            ++p;
        } else if (c == L'L' || c == L'F' || c == L'N') {
            ++p;
        } else if (c == L'j') {
            b64 = true;
            ++p;
        } else if (c == L'I' && p[1] == L'6' && p[2] == L'4') {
            b64 = true;
            p += 3;
        } else if (c == L'I' && p[1] == L'3' && p[2] == L'2') {
            p += 3;
        } else if ((c == L'I' || c == L'z' || c == L't') && IsIntegerConversion(p[1])) {
            b64 = b64 || kPointer64;
            ++p;
        } else {
            break;
        }
    }
}

// The arguments go by pointer to a va_list object of the caller's: va_list may be an array
// type, whose state a by-value parameter would not pass back. False for a format that the
// runtime rejects part way, which then returns -1 with the text so far written.
bool Format(Sink& sink, const wchar_t* pszFormat, va_list* pArgs) {
    const wchar_t* p = pszFormat;
    for (;;) {
        p = sink.CopyRun(p);
        if (!*p) return true;
        ++p;
        if (*p == L'%') {
            sink.Put(L'%');
            ++p;
            continue;
        }

        Directive directive = {0, 0, -1};
        bool b64 = false;
        bool bWide = false;
        wchar_t cLength = 0;
        if (!IsPlainConversion(*p)) ParseDirective(p, directive, b64, bWide, cLength, pArgs);
        wchar_t c = *p;
        switch (c) {
        case L'd':
        case L'i': {
            int64_t v;
            if (b64)
                v = va_arg(*pArgs, int64_t);
            else if (cLength == L'h')
                v = (short)va_arg(*pArgs, int);
            else
                v = va_arg(*pArgs, int32_t);
            uint64_t u = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
            PutInteger(sink, u, true, v < 0, 10, false, directive);
            break;
        }
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            uint64_t u;
            if (b64)
                u = va_arg(*pArgs, uint64_t);
            else if (cLength == L'h')
                u = (unsigned short)va_arg(*pArgs, unsigned);
            else
                u = va_arg(*pArgs, uint32_t);
            unsigned uBase = c == L'u' ? 10 : c == L'o' ? 8 : 16;
            PutInteger(sink, u, false, false, uBase, c == L'X', directive);
            break;
        }
        case L'p': PutPointer(sink, va_arg(*pArgs, void*), directive); break;
        case L's':
        case L'S': {
            bool bWideString = bWide || cLength == L'l' || (cLength == 0 && c == L's');
            if (bWideString)
                PutString(sink, va_arg(*pArgs, const wchar_t*), directive);
            else
                PutString(sink, va_arg(*pArgs, const char*), directive);
            break;
        }
        case L'c':
        case L'C': {
            bool bWideChar = bWide || cLength == L'l' || (cLength == 0 && c == L'c');
            int n = va_arg(*pArgs, int);
            PutChar(sink, bWideChar ? (wchar_t)n : (wchar_t)(unsigned char)n, directive);
            break;
        }
        case L'e':
        case L'E':
        case L'f':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            // Every size modifier reads a double: the runtime's long double is one.
            PutFloat(sink, va_arg(*pArgs, double), c, directive);
            break;
        case L'n':
            // The runtime refuses %n as an invalid format: nothing is written through the
            // pointer and the call fails at this point.
            return false;
        case 0: return true;
        default:
            // Not a conversion: the text goes on from this character, so a '%' here starts
            // the next directive.
            continue;
        }
        ++p;
    }
}

}  // namespace

int WideFormatV(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, va_list args) {
    Sink sink = {pszOut, pszOut ? nCount : 0, 0};
    va_list copy;
    va_copy(copy, args);
    bool bValid = Format(sink, pszFormat, &copy);
    va_end(copy);
    if (!pszOut) return bValid && sink.nLen < kOverflow ? (int)sink.nLen : -1;
    if (!bValid) {
        if (sink.nLen < sink.nCap) pszOut[sink.nLen] = 0;
        return -1;
    }
    if (sink.nLen >= kOverflow) return -1;
    if (sink.nLen < sink.nCap) {
        pszOut[sink.nLen] = 0;
        return (int)sink.nLen;
    }
    if (sink.nLen == sink.nCap) return (int)sink.nLen;
    return -1;
}

int WideFormatCountV(const wchar_t* pszFormat, va_list args) {
    Sink sink = {nullptr, 0, 0};
    va_list copy;
    va_copy(copy, args);
    bool bValid = Format(sink, pszFormat, &copy);
    va_end(copy);
    return bValid && sink.nLen < kOverflow ? (int)sink.nLen : -1;
}

void WideFormatAllowWideVectors(bool bAllow) {
#ifdef KEZ_WIDE_FORMAT_AVX2
    g_bAllowAvx2 = bAllow;
#else
    (void)bAllow;
#endif
}

}  // namespace kez
