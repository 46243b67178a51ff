#include "config_note.h"

#include <fstream>
#include <iterator>

#include "../trace/trace_log.h"
#include "platform/executable_directory.h"
#include "utf8.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace kez::host {

namespace fs = std::filesystem;

namespace {

#if !defined(_WIN32)
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The file's text as bytes, a UTF-16 file's ASCII kept (the key and a number are ASCII).
std::string TextOf(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
        return text;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    return bytes;
}

// The reading of GetPrivateProfileIntW that the library follows: blanks skipped, a sign,
// "0x", "0o" or "0b", then digits modulo 2^32, of the first 29 characters.
uint32_t ParseInt(std::string value) {
    value = value.substr(0, 29);
    size_t p = 0;
    while (p < value.size() && IsBlank(value[p])) ++p;
    bool negative = false;
    if (p < value.size() && (value[p] == '+' || value[p] == '-')) negative = value[p++] == '-';
    uint32_t base = 10;
    if (p + 1 < value.size() && value[p] == '0') {
        const char b = value[p + 1];
        base = b == 'x' ? 16 : b == 'o' ? 8 : b == 'b' ? 2 : 10;
        if (base != 10) p += 2;
    }
    uint32_t result = 0;
    for (; p < value.size(); ++p) {
        const char c = value[p];
        uint32_t digit = c >= '0' && c <= '9'   ? uint32_t(c - '0')
                         : c >= 'a' && c <= 'z' ? uint32_t(c - 'a' + 10)
                         : c >= 'A' && c <= 'Z' ? uint32_t(c - 'A' + 10)
                                                : 99;
        if (digit >= base) break;
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}
#endif

}  // namespace

uint32_t ThresholdOfFile(const fs::path& file, bool& found) {
    std::error_code ec;
    found = fs::is_regular_file(file, ec);
    if (!found) return 0;
#if defined(_WIN32)
    return GetPrivateProfileIntW(L"Log", L"tracelevel", 0, file.c_str());
#else
    std::ifstream in(file, std::ios::binary);
    const std::string text = TextOf(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // The first section "Log" only, and in it the first "tracelevel".
    bool inLog = false, seenLog = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            const bool isLog = close != std::string::npos && SameName(Trimmed(line.substr(1, close - 1)), "Log");
            if (inLog) break;
            inLog = isLog && !seenLog;
            seenLog = seenLog || isLog;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inLog || line.empty() || line[0] == ';') continue;
        // The first of a key without "=" counts as no key.
        if (eq == std::string::npos) {
            if (SameName(line, "tracelevel")) return 0;
            continue;
        }
        if (SameName(Trimmed(line.substr(0, eq)), "tracelevel")) return ParseInt(Trimmed(line.substr(eq + 1)));
    }
    return 0;
#endif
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
    std::wstring line = L"[KezTrace2Host] ";
    const std::string text = ConfigNoteText(ReadConfigNote());
    AppendWide(line, text.data(), text.size());
    listener.OnLog(KEZ_LEVEL_INFO, line.c_str());
}

}  // namespace kez::host
