#include "config_note.h"

#include <fstream>
#include <iterator>

#include "../trace/trace_log.h"
#include "kit_notice.h"
#include "platform/executable_directory.h"
#include "utf8.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace kez::host {

namespace fs = std::filesystem;

namespace {

// The blanks of the profile syntax: space, the ASCII white space and Ctrl-Z.
bool IsBlank(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

std::u32string Trimmed(const std::u32string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// Names compare with A-Z folded to a-z and nothing else folded.
bool SameName(const std::u32string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto fold = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (fold(a[i]) != fold(char32_t(static_cast<unsigned char>(b[i])))) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The file's characters: UTF-16 after its byte-order mark (either order), else UTF-8 (after a
// mark, if any), an ill-formed byte becoming U+FFFD.
std::u32string Decoded(const std::string& bytes) {
    std::u32string text;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        const auto unit = [&](size_t i) {
            return little ? char32_t(byte(i) | byte(i + 1) << 8) : char32_t(byte(i) << 8 | byte(i + 1));
        };
        for (size_t i = 2; i < bytes.size(); i += 2) {
            if (i + 1 >= bytes.size()) {
                text += U'\uFFFD';  // an odd last byte is no character
                break;
            }
            char32_t u = unit(i);
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            }
            text += u;
        }
        return text;
    }
    std::wstring wide;
    const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    AppendWide(wide, bytes.data() + start, bytes.size() - start);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
        }
        text += c;
    }
    return text;
}

// The integer reading of the profile functions: blanks skipped (every character up to the
// space), a sign, "0x", "0o" or "0b", then digits, modulo 2^32.
uint32_t ParseInt(const std::u32string& value) {
    size_t p = 0;
    while (p < value.size() && value[p] <= ' ') ++p;
    bool negative = false;
    if (p < value.size() && (value[p] == '+' || value[p] == '-')) negative = value[p++] == '-';
    uint32_t base = 10;
    if (p + 1 < value.size() && value[p] == '0') {
        const char32_t b = value[p + 1];
        base = b == 'x' ? 16 : b == 'o' ? 8 : b == 'b' ? 2 : 10;
        if (base != 10) p += 2;
    }
    uint32_t result = 0;
    for (; p < value.size(); ++p) {
        const char32_t c = value[p];
        const uint32_t digit = c >= '0' && c <= '9'   ? uint32_t(c - '0')
                               : c >= 'a' && c <= 'z' ? uint32_t(c - 'a' + 10)
                               : c >= 'A' && c <= 'Z' ? uint32_t(c - 'A' + 10)
                                                      : 99;
        if (digit >= base) break;
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

}  // namespace

uint32_t ThresholdOfFile(const fs::path& file, bool& found) {
    std::error_code ec;
    found = fs::is_regular_file(file, ec);
    if (!found) return 0;
#if defined(_WIN32)
    return GetPrivateProfileIntW(L"Log", L"tracelevel", 0, file.c_str());
#else
    std::ifstream in(file, std::ios::binary);
    return ThresholdOfText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
#endif
}

uint32_t ThresholdOfText(const std::string& bytes) {
    const std::u32string text = Decoded(bytes);
    // Line by line, ending at "\n" or "\r", a NUL cutting a line short. Only the first
    // section "Log" counts, and in it the first "tracelevel".
    bool inLog = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        std::u32string line = text.substr(start, end - start);
        start = end + 1;
        line = Trimmed(line.substr(0, line.find(char32_t(0))));
        if (line.empty()) continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::u32string::npos || close == 0) continue;  // no header, no key
            if (inLog) return 0;
            inLog = SameName(Trimmed(line.substr(1, close - 1)), "Log");
            continue;
        }
        const size_t eq = line.find('=');
        if (!inLog || !SameName(Trimmed(line.substr(0, eq)), "tracelevel")) continue;
        if (eq == std::u32string::npos) return 0;  // a key without "=" counts as missing
        std::u32string value = Trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        // Read into 30 characters, the terminator included.
        return ParseInt(value.substr(0, 29));
    }
    return 0;
}

ConfigNote ReadConfigNote() {
    ConfigNote note;
    note.file = ExecutableDirectory() / "KezTraceCfg.ini";
    note.threshold = ThresholdOfFile(note.file, note.found);
    return note;
}

std::string ConfigNoteText(const ConfigNote& note) {
    std::string name;
    AppendUtf8(name, note.file.wstring().c_str());
    if (!note.found) return "configuration: no " + name + ": only level 0 passes";
    const std::string level = std::to_string(note.threshold);
    return "configuration: " + name + ", tracelevel " + level +
           (note.threshold == 0 ? ": only level 0 passes" : ": levels 0 to " + level + " pass");
}

void WriteConfigNote(IKezLogCallback& listener) {
    std::wstring text;
    const std::string utf8 = ConfigNoteText(ReadConfigNote());
    AppendWide(text, utf8.data(), utf8.size());
    listener.OnLog(KEZ_LEVEL_INFO, KitNotice(text).c_str());
}

}  // namespace kez::host
