/*
 * Converts text between wchar_t strings and UTF-8 in both directions, appending to the caller's
 * string and keeping what it already holds. Wide text is decoded into code points, with pairs
 * joined where wchar_t is 16 bits, and encoded by AppendCodePoint; UTF-8 is decoded sequence by
 * sequence and split into pairs again where needed. Input that cannot be decoded turns into
 * kReplacement instead of stopping the conversion, so both directions run to the end of the input.
 */
#include "utf8.h"

#include <cwchar>

namespace kez::host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

inline bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Does no checking of its own: the caller has already replaced surrogates and values above
// 0x10FFFF. U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

void AppendUtf8(std::string& out, const wchar_t* text, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Through the unsigned type of the same width: a 16-bit wchar_t must not sign-extend.
        char32_t c = sizeof(wchar_t) == 2 ? static_cast<char32_t>(static_cast<char16_t>(text[i]))
                                          : static_cast<char32_t>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (sizeof(wchar_t) == 2 && IsHighSurrogate(c) && i + 1 < count) {
            char32_t next = static_cast<char16_t>(text[i + 1]);
            if (IsLowSurrogate(next)) {
                // Each half carries ten bits above the 0x10000 offset: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600.
                AppendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
            c = kReplacement;
        }
        AppendCodePoint(out, c);
    }
}

void AppendUtf8(std::string& out, const wchar_t* text) { AppendUtf8(out, text, std::wcslen(text)); }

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
