// The Linux path layer both ways on any input. Bytes: the wide form holds no NUL and no
// backslash but for each "/", and turns back into the same bytes. Wide text (two bytes per
// character): what can be encoded decodes to the same text, separators in Windows form,
// unless it held escapes that now read as UTF-8; either way its bytes are stable.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/posix_path.h"

namespace {

void Check(bool b) {
    if (!b) abort();
}

std::wstring Wide(const std::string& bytes) {
    std::vector<wchar_t> buf(bytes.size() + 1);
    size_t n = WidePathFromPosix(bytes.c_str(), buf.data(), buf.size());
    Check(n < buf.size());
    return std::wstring(buf.data(), n);
}

bool Bytes(const std::wstring& wide, std::string& out) {
    std::vector<char> buf(wide.size() * 4 + 1);
    bool ok = PosixPathFromWide(wide.c_str(), buf.data(), buf.size());
    out = buf.data();
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* p = data + 1;
    const size_t n = size - 1;
    if (data[0] & 1) {
        std::string bytes(reinterpret_cast<const char*>(p), n);
        bytes = bytes.c_str();  // a path ends at its first NUL
        const std::wstring wide = Wide(bytes);
        size_t nSlashes = 0, nSeparators = 0;
        for (char c : bytes) nSlashes += c == '/';
        for (wchar_t c : wide) nSeparators += c == L'\\';
        Check(nSeparators == nSlashes);
        std::string back;
        Check(Bytes(wide, back));
        Check(back == bytes);
        // A cut output stays terminated within its buffer.
        if (!wide.empty()) {
            std::vector<wchar_t> small(wide.size());
            Check(WidePathFromPosix(bytes.c_str(), small.data(), small.size()) == small.size());
            Check(small.back() == 0);
        }
    } else {
        std::wstring wide = WideFromBytes(p, n);
        wide = wide.c_str();
        std::string bytes;
        if (!Bytes(wide, bytes)) {
            Check(bytes.empty());
            return 0;
        }
        const std::wstring again = Wide(bytes);
        bool escapes = false;
        std::wstring expected = wide;
        for (wchar_t& c : expected) {
            escapes = escapes || (c >= 0xDC00 && c <= 0xDCFF);
            if (c == L'/') c = L'\\';
        }
        if (!escapes) Check(again == expected);
        std::string twice;
        Check(Bytes(again, twice));
        Check(twice == bytes);
    }
    return 0;
}
