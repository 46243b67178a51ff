// What the stand-in tests fill buffers with, and how they show wide text in failures.
#ifndef KEZTRACE2_TESTS_STANDINS_SENTINEL_TEXT_H
#define KEZTRACE2_TESTS_STANDINS_SENTINEL_TEXT_H

#include <string>

// Fills output buffers, so that a character written where none should be shows.
const wchar_t kSentinel = 0x7777;

// The text in ASCII: the sentinel as "~", a NUL as "\0", other characters outside
// printable ASCII by number.
inline std::string PrintableWide(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) {
        if (c == kSentinel)
            out += "~";
        else if (c == 0)
            out += "\\0";
        else if (c >= 32 && c < 127)
            out += (char)c;
        else
            out += "<" + std::to_string((unsigned)c) + ">";
    }
    return out;
}

#endif
