// The host kit's UTF-8 decoder on any bytes: what comes out is well-formed wide text (no
// lone surrogate, nothing beyond U+10FFFF), encoding it again and decoding that gives the
// same text, and bytes that were well-formed UTF-8 come back unchanged; the escaped line
// text of it holds no terminal control.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "host/utf8.h"

namespace {

void Check(bool b) {
    if (!b) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    std::wstring wide;
    kez::host::AppendWide(wide, bytes, size);
    Check(wide.size() <= size);
    bool replaced = false;
    for (size_t i = 0; i < wide.size(); ++i) {
        const uint32_t c = static_cast<uint32_t>(wide[i]);
        Check(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
        replaced = replaced || c == 0xFFFD;
    }
    std::string again;
    kez::host::AppendUtf8(again, wide.c_str(), wide.size());
    std::wstring twice;
    kez::host::AppendWide(twice, again.data(), again.size());
    Check(twice == wide);
    if (!replaced) {
        Check(again == std::string(bytes, size));
    }
    // The line text of the same units carries no control a terminal would obey: no C0 byte
    // but tab, no DEL, no C1 character (0xC2 0x80-0x9F in UTF-8).
    std::string line;
    kez::host::AppendLineText(line, wide.c_str(), wide.size());
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        Check((b >= 0x20 || b == '\t') && b != 0x7F);
        if (b == 0xC2 && i + 1 < line.size()) {
            const unsigned char next = static_cast<unsigned char>(line[i + 1]);
            Check(next < 0x80 || next > 0x9F);
        }
    }
    return 0;
}
