/*
 * Rewrites text of unknown content for output. Both rewriting functions walk the string with
 * SequenceAt, copy well-formed UTF-8 sequences whole and replace what they do not let through:
 * WellFormedText with U+FFFD, TerminalText with visible escapes. IsPlainSqlName changes nothing
 * and only accepts or refuses.
 */
#include "outside_text.h"

#include <cstdio>

namespace kez::report {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when none starts there.
std::size_t SequenceAt(const std::string& s, std::size_t i) {
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off at the end of the string is refused
    // before its missing bytes are read.
    if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

void AppendHexEscape(std::string& out, const char* form, unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, form, value);
    out += buf;
}

}  // namespace

std::string WellFormedText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceAt(s, i);
        if (n == 0 || s[i] == '\0') {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so a valid character right after a broken one is kept; a
            // lone E2 82 gives two replacement characters.
            ++i;
            continue;
        }
        out.append(s, i, n);
        i += n;
    }
    return out;
}

std::string TerminalText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = SequenceAt(s, i);
        if (n == 0 || (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            AppendHexEscape(out, "\\x%02x", c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            AppendHexEscape(out, "\\u%04x", static_cast<unsigned char>(s[i + 1]));
            i += 2;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

bool IsPlainSqlName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace kez::report
