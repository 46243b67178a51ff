// Single pass over the format, no heap, no locale. Output goes through a bounded sink that
// counts every character but stores only those that fit, so counting mode is the same code
// with no buffer.
#include "wide_format.h"

#include <stdint.h>

namespace kez {
namespace {

struct Sink {
    wchar_t* pOut;
    size_t nCap;
    size_t nLen;

    void Put(wchar_t c) {
        if (nLen < nCap) pOut[nLen] = c;
        ++nLen;
    }
    void Repeat(wchar_t c, int n) {
        for (; n > 0; --n) Put(c);
    }
    template <typename Char>
    void Copy(const Char* p, size_t n) {
        size_t nRoom = nLen < nCap ? nCap - nLen : 0;
        size_t nStore = n < nRoom ? n : nRoom;
        for (size_t i = 0; i < nStore; ++i) pOut[nLen + i] = (wchar_t)(unsigned char)p[i];
        nLen += n;
    }
};

template <>
void Sink::Copy<wchar_t>(const wchar_t* p, size_t n) {
    size_t nRoom = nLen < nCap ? nCap - nLen : 0;
    size_t nStore = n < nRoom ? n : nRoom;
    for (size_t i = 0; i < nStore; ++i) pOut[nLen + i] = p[i];
    nLen += n;
}

enum Flags : unsigned {
    kLeft = 1,
    kPlus = 2,
    kSpace = 4,
    kAlt = 8,
    kZero = 16,
};

enum Size { kSizeDefault, kSizeShort, kSizeLong, kSizeLongLong, kSizeWide, kSizeNarrow, kSizePointer };

struct Spec {
    unsigned uFlags;
    int nWidth;
    int nPrecision;  // -1: none
};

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

template <typename Char>
void PutString(Sink& sink, const Char* p, const Spec& spec) {
    static const Char kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!p) p = kNull;
    size_t n = BoundedLength(p, spec.nPrecision);
    int nPad = spec.nWidth > (int)n ? spec.nWidth - (int)n : 0;
    if (!(spec.uFlags & kLeft)) sink.Repeat(spec.uFlags & kZero ? L'0' : L' ', nPad);
    sink.Copy(p, n);
    if (spec.uFlags & kLeft) sink.Repeat(L' ', nPad);
}

void PutChar(Sink& sink, wchar_t c, const Spec& spec) {
    int nPad = spec.nWidth > 1 ? spec.nWidth - 1 : 0;
    if (!(spec.uFlags & kLeft)) sink.Repeat(spec.uFlags & kZero ? L'0' : L' ', nPad);
    sink.Put(c);
    if (spec.uFlags & kLeft) sink.Repeat(L' ', nPad);
}

// uValue in base uBase; bNegative adds the sign. Width, precision and flags as printf.
void PutInteger(Sink& sink, uint64_t uValue, bool bNegative, unsigned uBase, bool bUpper, const Spec& spec) {
    wchar_t digits[24];
    int nDigits = 0;
    const char* pszDigits = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    if (uBase == 10) {
        // 32-bit division is much cheaper on 32-bit targets.
        while (uValue > 0xFFFFFFFFu) {
            digits[nDigits++] = (wchar_t)('0' + (unsigned)(uValue % 10));
            uValue /= 10;
        }
        uint32_t u32 = (uint32_t)uValue;
        while (u32) {
            digits[nDigits++] = (wchar_t)('0' + u32 % 10);
            u32 /= 10;
        }
    } else {
        unsigned uShift = uBase == 16 ? 4 : 3;
        while (uValue) {
            digits[nDigits++] = (wchar_t)pszDigits[uValue & (uBase - 1)];
            uValue >>= uShift;
        }
    }
    bool bZeroValue = nDigits == 0;

    int nPrecision = spec.nPrecision;
    if (nPrecision < 0) nPrecision = 1;
    int nZeros = nPrecision > nDigits ? nPrecision - nDigits : 0;

    wchar_t prefix[2];
    int nPrefix = 0;
    if (uBase == 10) {
        if (bNegative) prefix[nPrefix++] = L'-';
        else if (spec.uFlags & kPlus) prefix[nPrefix++] = L'+';
        else if (spec.uFlags & kSpace) prefix[nPrefix++] = L' ';
    } else if (spec.uFlags & kAlt) {
        if (uBase == 16 && !bZeroValue) {
            prefix[nPrefix++] = L'0';
            prefix[nPrefix++] = bUpper ? L'X' : L'x';
        } else if (uBase == 8 && nZeros == 0) {
            nZeros = 1;
        }
    }

    int nBody = nPrefix + nZeros + nDigits;
    int nPad = spec.nWidth > nBody ? spec.nWidth - nBody : 0;
    if ((spec.uFlags & kZero) && !(spec.uFlags & kLeft) && spec.nPrecision < 0) {
        nZeros += nPad;
        nPad = 0;
    }
    if (!(spec.uFlags & kLeft)) sink.Repeat(L' ', nPad);
    sink.Copy(prefix, (size_t)nPrefix);
    sink.Repeat(L'0', nZeros);
    while (nDigits) sink.Put(digits[--nDigits]);
    if (spec.uFlags & kLeft) sink.Repeat(L' ', nPad);
}

void Format(Sink& sink, const wchar_t* pszFormat, va_list args) {
    const wchar_t* p = pszFormat;
    for (;;) {
        const wchar_t* pRun = p;
        while (*p && *p != L'%') ++p;
        if (p != pRun) sink.Copy(pRun, (size_t)(p - pRun));
        if (!*p) return;
        const wchar_t* pDirective = p;
        ++p;

        Spec spec = {0, 0, -1};
        for (;; ++p) {
            if (*p == L'-') spec.uFlags |= kLeft;
            else if (*p == L'+') spec.uFlags |= kPlus;
            else if (*p == L' ') spec.uFlags |= kSpace;
            else if (*p == L'#') spec.uFlags |= kAlt;
            else if (*p == L'0') spec.uFlags |= kZero;
            else break;
        }
        if (*p == L'*') {
            int n = va_arg(args, int);
            if (n < 0) {
                spec.uFlags |= kLeft;
                n = n == INT32_MIN ? INT32_MAX : -n;
            }
            spec.nWidth = n;
            ++p;
        } else {
            while (*p >= L'0' && *p <= L'9') {
                int nDigit = *p++ - L'0';
                spec.nWidth = spec.nWidth > (INT32_MAX - nDigit) / 10 ? INT32_MAX : spec.nWidth * 10 + nDigit;
            }
        }
        if (*p == L'.') {
            ++p;
            spec.nPrecision = 0;
            if (*p == L'*') {
                spec.nPrecision = va_arg(args, int);
                if (spec.nPrecision < 0) spec.nPrecision = -1;
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9') {
                    int nDigit = *p++ - L'0';
                    spec.nPrecision = spec.nPrecision > (INT32_MAX - nDigit) / 10 ? INT32_MAX
                                                                                  : spec.nPrecision * 10 + nDigit;
                }
            }
        }

        Size size = kSizeDefault;
        if (*p == L'h') {
            size = kSizeShort;
            ++p;
        } else if (*p == L'l') {
            ++p;
            if (*p == L'l') {
                size = kSizeLongLong;
                ++p;
            } else {
                size = kSizeLong;
            }
        } else if (*p == L'w') {
            size = kSizeWide;
            ++p;
        } else if (*p == L'I') {
            if (p[1] == L'6' && p[2] == L'4') {
                size = kSizeLongLong;
                p += 3;
            } else if (p[1] == L'3' && p[2] == L'2') {
                size = kSizeLong;
                p += 3;
            } else {
                size = kSizePointer;
                ++p;
            }
        }

        wchar_t c = *p;
        switch (c) {
            case L'd':
            case L'i': {
                int64_t v;
                if (size == kSizeLongLong || (size == kSizePointer && sizeof(void*) == 8)) v = va_arg(args, int64_t);
                else if (size == kSizeShort) v = (short)va_arg(args, int);
                else v = va_arg(args, int32_t);
                uint64_t u = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
                PutInteger(sink, u, v < 0, 10, false, spec);
                break;
            }
            case L'u':
            case L'x':
            case L'X':
            case L'o': {
                uint64_t u;
                if (size == kSizeLongLong || (size == kSizePointer && sizeof(void*) == 8)) u = va_arg(args, uint64_t);
                else if (size == kSizeShort) u = (unsigned short)va_arg(args, unsigned);
                else u = va_arg(args, uint32_t);
                unsigned uBase = c == L'u' ? 10 : c == L'o' ? 8 : 16;
                PutInteger(sink, u, false, uBase, c == L'X', spec);
                break;
            }
            case L'p': {
                Spec pointerSpec = spec;
                pointerSpec.nPrecision = (int)(2 * sizeof(void*));
                pointerSpec.uFlags &= ~(unsigned)(kAlt | kZero);
                PutInteger(sink, (uintptr_t)va_arg(args, void*), false, 16, true, pointerSpec);
                break;
            }
            case L's':
                if (size == kSizeShort) PutString(sink, va_arg(args, const char*), spec);
                else PutString(sink, va_arg(args, const wchar_t*), spec);
                break;
            case L'S':
                if (size == kSizeLong || size == kSizeWide) PutString(sink, va_arg(args, const wchar_t*), spec);
                else PutString(sink, va_arg(args, const char*), spec);
                break;
            case L'c':
                if (size == kSizeShort) PutChar(sink, (wchar_t)(unsigned char)va_arg(args, int), spec);
                else PutChar(sink, (wchar_t)va_arg(args, int), spec);
                break;
            case L'C':
                if (size == kSizeLong || size == kSizeWide) PutChar(sink, (wchar_t)va_arg(args, int), spec);
                else PutChar(sink, (wchar_t)(unsigned char)va_arg(args, int), spec);
                break;
            case L'%':
                sink.Put(L'%');
                break;
            case 0:
                // A lone '%' at the end: nothing more to write.
                (void)pDirective;
                return;
            default:
                // Unknown conversion: the character itself.
                sink.Put(c);
                break;
        }
        ++p;
    }
}

}  // namespace

int WideFormatV(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, va_list args) {
    Sink sink = {pszOut, pszOut ? nCount : 0, 0};
    va_list copy;
    va_copy(copy, args);
    Format(sink, pszFormat, copy);
    va_end(copy);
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
    Format(sink, pszFormat, copy);
    va_end(copy);
    return (int)sink.nLen;
}

}  // namespace kez
