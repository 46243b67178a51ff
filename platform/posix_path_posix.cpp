/*
 * Converts paths between the Windows form used above this layer and the UTF-8 form that Linux
 * calls take, swapping the separators on the way. The wide conversions go one code point at a time
 * through an encoder and a decoder. Towards POSIX, a path that does not fit is refused with an
 * empty output, so a shortened name never reaches the file system; the way back cuts it and
 * returns nSize instead.
 */
#include "posix_path.h"

#include <stdint.h>

namespace {

// UTF-8 bytes of one code point; 0 for values that are not Unicode scalar values.
size_t EncodeUtf8(uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = (char)c;
        return 1;
    }
    // Two bytes: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (c < 0x800) {
        out[0] = (char)(0xC0 | (c >> 6));
        out[1] = (char)(0x80 | (c & 0x3F));
        return 2;
    }
    // Surrogates have no UTF-8 form; the 0 makes PosixPathFromWide refuse the whole path.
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

// Decodes one UTF-8 sequence at p; a malformed byte is taken as a Latin-1 character.
uint32_t DecodeUtf8(const unsigned char*& p) {
    uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) return c;
    uint32_t value = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
    // Looks ahead with a copy, so that after a broken sequence p has passed only the first byte
    // and the rest is decoded afresh.
    const unsigned char* q = p;
    for (int i = 0; i < extra; ++i, ++q) {
        // The terminating zero fails this test too, so a sequence cut off by the end of the text
        // never reads past it.
        if ((*q & 0xC0) != 0x80) return c;
        value = (value << 6) | (*q & 0x3F);
    }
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
