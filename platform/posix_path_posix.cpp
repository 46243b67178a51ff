#include "posix_path.h"

#include <stdint.h>

namespace {

// A POSIX name is bytes. Those that are not part of well-formed UTF-8 (and the byte "\\",
// which is no separator there but would be one in Windows form) are carried as the reserved
// code U+DC00 + byte, a lone low surrogate that no well-formed UTF-8 decodes to, and turn
// back into the same byte: every path goes through byte for byte, and only the byte "/"
// becomes a separator.
const uint32_t kEscapeBase = 0xDC00;

bool IsEscape(uint32_t c) { return c == kEscapeBase + '\\' || (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF); }

// UTF-8 bytes of one code point, or the byte an escape stands for; 0 for other surrogates
// and values past U+10FFFF.
size_t EncodeUtf8(uint32_t c, char* out) {
    if (IsEscape(c)) {
        out[0] = (char)(c - kEscapeBase);
        return 1;
    }
    if (c < 0x80) {
        out[0] = (char)c;
        return 1;
    }
    if (c < 0x800) {
        out[0] = (char)(0xC0 | (c >> 6));
        out[1] = (char)(0x80 | (c & 0x3F));
        return 2;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    if (c < 0x10000) {
        out[0] = (char)(0xE0 | (c >> 12));
        out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (char)(0x80 | (c & 0x3F));
        return 3;
    }
    if (c > 0x10FFFF) return 0;
    out[0] = (char)(0xF0 | (c >> 18));
    out[1] = (char)(0x80 | ((c >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((c >> 6) & 0x3F));
    out[3] = (char)(0x80 | (c & 0x3F));
    return 4;
}

// Decodes one strict UTF-8 sequence at p (no overlong form, no surrogate, nothing past
// U+10FFFF); any other byte comes out as its escape, and decoding goes on at the next byte.
uint32_t DecodeUtf8(const unsigned char*& p) {
    uint32_t c = *p++;
    if (c < 0x80) return c == '\\' ? kEscapeBase + c : c;
    int nExtra;
    uint32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        nExtra = 1;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nExtra = 2;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nExtra = 3;
        min = 0x10000;
    } else {
        return kEscapeBase + c;
    }
    uint32_t value = c & (0x3F >> nExtra);
    const unsigned char* q = p;
    for (int i = 0; i < nExtra; ++i, ++q) {
        // A terminator is no continuation byte, so this never reads past it.
        if ((*q & 0xC0) != 0x80) return kEscapeBase + c;
        value = (value << 6) | (*q & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kEscapeBase + c;
    p = q;
    return value;
}

}  // namespace

bool PosixPathFromWide(const wchar_t* pszPath, char* pszOut, size_t nSize) {
    if (!pszOut || nSize == 0) return false;
    size_t n = 0;
    for (const wchar_t* p = pszPath; p && *p; ++p) {
        char bytes[4];
        uint32_t c = (uint32_t)*p == '\\' ? '/' : (uint32_t)*p;
        size_t len = EncodeUtf8(c, bytes);
        // Equality is refused as well, because the terminator needs the last byte.
        if (len == 0 || n + len >= nSize) {
            pszOut[0] = 0;
            return false;
        }
        for (size_t i = 0; i < len; ++i) pszOut[n++] = bytes[i];
    }
    pszOut[n] = 0;
    return true;
}

bool PosixPathFromNarrow(const char* pszPath, char* pszOut, size_t nSize) {
    if (!pszOut || nSize == 0) return false;
    size_t n = 0;
    for (const char* p = pszPath; p && *p; ++p) {
        if (n + 1 >= nSize) {
            pszOut[0] = 0;
            return false;
        }
        pszOut[n++] = *p == '\\' ? '/' : *p;
    }
    pszOut[n] = 0;
    return true;
}

size_t WidePathFromPosix(const char* pszPath, wchar_t* pszOut, size_t nSize) {
    if (!pszOut || nSize == 0) return 0;
    size_t n = 0;
    const unsigned char* p = (const unsigned char*)pszPath;
    while (p && *p) {
        uint32_t c = DecodeUtf8(p);
        // With nSize 3, "/a" fits and returns 2; with nSize 2 only the backslash is written and
        // the result 2 equals nSize, which marks the cut.
        if (n + 1 >= nSize) {
            pszOut[n] = 0;
            return nSize;
        }
        pszOut[n++] = c == '/' ? L'\\' : (wchar_t)c;
    }
    pszOut[n] = 0;
    return n;
}
