/*
 * Looks for mistakes in the "Log" section of a settings file and words them as warnings, along two
 * separate paths. KeyLines indexes the section's listing and groups lines of the same name;
 * KeyWarnings walks that index, asks the section for values and uses KeyNumber and NearestKey to
 * judge each name. ByteWarnings goes over the file's raw bytes instead, to find repeated headers
 * and text whose encoding is open. KeyLines keeps a reference to the section and reads names from
 * it on demand, so KeyWarnings has to be given the same section that the index was built from.
 */
#include "cfg_checks.h"

#include <algorithm>
#include <type_traits>

#include "cfg_explainer.h"

namespace kez::cfg {

namespace {

// The range from tab to carriage return takes in line feed, vertical tab and form feed. Key names
// and section headers are both trimmed by this one test.
bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x1A; }

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Changes only A to Z, so the result does not depend on the locale and "Ü" stays as it is.
wchar_t FoldChar(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

std::wstring Fold(std::wstring s) {
    for (wchar_t& c : s) c = FoldChar(c);
    return s;
}

std::string Quoted(const std::wstring& s) { return "\"" + Utf8(s) + "\""; }

// Edits from a to b: insertions, deletions, replacements and swaps of neighbours.
size_t Distance(const std::wstring& a, const std::wstring& b) {
    // d[i][j] is the cost of turning the first i characters of a into the first j of b. Row 0 is
    // insertions alone and column 0 deletions alone.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // A swap goes back two places in both words: "fitler" to "filter" costs 1, where two
            // replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The largest distance still suggested. NearestKey starts one above it and accepts only smaller
// values, so 2 passes and 3 does not.
const size_t kNearMiss = 2;

// "lines 1, 9 and 14"
std::string LineList(const std::vector<size_t>& lines) {
    std::string s = lines.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) s += i + 1 == lines.size() ? " and " : ", ";
        s += std::to_string(lines[i]);
    }
    return s;
}

}  // namespace

std::wstring WideOf(const kez::ProfileUnit* p, const kez::ProfileUnit* end) {
    std::wstring s;
    // On Windows a listing's unit is a UTF-16 unit and kept as it is; elsewhere wchar_t
    // holds any character.
    while (p < end) s += wchar_t(kez::ProfileNextChar(p));
    return s;
}

namespace {

struct NamePiece {
    const kez::ProfileUnit* begin;
    const kez::ProfileUnit* end;
    bool hasValue;
};

// The line's name, trimmed. The blanks and "=" are ASCII, one unit of a listing each.
NamePiece NameOfLine(const kez::ProfileUnit* line) {
    // Without "=" the whole line is the name and hasValue is false; "=x" gives an empty name with
    // hasValue true. The pointers lead into the line itself, nothing is copied.
    const kez::ProfileUnit* equal = line;
    while (*equal && *equal != '=') ++equal;
    const kez::ProfileUnit *b = line, *e = equal;
    while (b < e && IsBlank(wchar_t(*b))) ++b;
    while (e > b && IsBlank(wchar_t(e[-1]))) --e;
    return {b, e, *equal != 0};
}

}  // namespace

// Built in three steps: record where each key line starts, sort the line numbers so that equal
// names meet, then mark the first line of each name and store its count there.
KeyLines::KeyLines(const kez::ProfileSection& log) : m_log(log) {
    // Counted first, so that the lines take their size once rather than up to twice it.
    size_t count = 0;
    for (size_t next = 0; log.Line(next);) ++count;
    m_lines.reserve(count);
    size_t wrap = 0;
    for (size_t next = 0;;) {
        // Kept before Line moves next on, since LineText later hands this offset back to Line to
        // find the same text.
        const size_t start = next;
        const kez::ProfileUnit* psz = log.Line(next);
        if (!psz) break;
        const NamePiece name = NameOfLine(psz);
        if (name.begin < name.end && *name.begin == ';') continue;  // a comment
        while (uint64_t(start) >> 32 > wrap) {
            m_wraps.push_back(m_lines.size());
            ++wrap;
        }
        // Every line begins as the first of its name with a count of 1; the grouping below
        // corrects that.
        m_lines.push_back({uint32_t(start), (name.hasValue ? kHasValue : 0) | kFirst | (1u << kTimesShift)});
    }
    // Lines of the same folded name side by side, in file order: the first of each counts
    // them. A listing holds each character in one way, and folding changes only ASCII units,
    // so equal folded units are equal folded names. Ordered by a hash of the name first, so
    // that most comparisons read no line; the line's number keeps equal names in file order.
    const auto compareNames = [&](uint32_t x, uint32_t y) {
        const NamePiece a = NameOfLine(LineText(x)), b = NameOfLine(LineText(y));
        const kez::ProfileUnit *p = a.begin, *q = b.begin;
        for (; p < a.end && q < b.end; ++p, ++q) {
            const uint32_t c = kez::ProfileFoldAscii(uint32_t(*p)), d = kez::ProfileFoldAscii(uint32_t(*q));
            if (c != d) return c < d ? -1 : 1;
        }
        // When one name is the start of the other, the shorter sorts first: "filter" before
        // "filter1". The result is 0 only if both end together.
        return p < a.end ? 1 : q < b.end ? -1 : 0;
    };
    std::vector<std::pair<uint32_t, uint32_t>> order(m_lines.size());  // hash, line
    for (size_t i = 0; i < order.size(); ++i) {
        const NamePiece name = NameOfLine(LineText(i));
        // The hash runs over folded units, so "Filter1" and "FILTER1" get the same one. Without
        // that, equal names would not be sorted side by side. Two different names with one hash
        // are still told apart by compareNames.
        uint32_t h = 2166136261u;
        for (const kez::ProfileUnit* p = name.begin; p < name.end; ++p)
            h = (h ^ kez::ProfileFoldAscii(uint32_t(*p))) * 16777619u;
        order[i] = {h, uint32_t(i)};
    }
    std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        // An element may be compared with itself; the test spares reading its line, and the result
        // is then false, as std::sort requires.
        const int c = x.second == y.second ? 0 : compareNames(x.second, y.second);
        return c != 0 ? c < 0 : x.second < y.second;
    });
    const auto sameName = [&](const auto& x, const auto& y) {
        return x.first == y.first && compareNames(x.second, y.second) == 0;
    };
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && sameName(order[i], order[j])) m_lines[order[j++].second].info &= ~kFirst;
        const size_t times = j - i;
        Line& first = m_lines[order[i].second];
        // The mask drops the starting count of 1 before the real one goes in. The count has 30
        // bits, so it is capped; the cap itself means that the number is in m_manyTimes, even when
        // it is exactly kManyTimes.
        first.info =
            (first.info & (kHasValue | kFirst)) | (uint32_t(std::min<size_t>(times, kManyTimes)) << kTimesShift);
        if (times >= kManyTimes) m_manyTimes.emplace_back(order[i].second, times);
        i = j;
    }
}

const kez::ProfileUnit* KeyLines::LineText(size_t i) const {
    const uint64_t high = uint64_t(std::upper_bound(m_wraps.begin(), m_wraps.end(), i) - m_wraps.begin());
    size_t at = size_t((high << 32) | m_lines[i].at);
    return m_log.Line(at);
}

std::wstring KeyLines::Name(size_t i) const {
    const NamePiece name = NameOfLine(LineText(i));
    return WideOf(name.begin, name.end);
}

std::wstring KeyLines::Folded(size_t i) const { return Fold(Name(i)); }

// Meaningful only where First(i) is true: later lines of a name keep the 1 they were built with.
size_t KeyLines::Times(size_t i) const {
    const uint32_t times = m_lines[i].info >> kTimesShift;
    if (times < kManyTimes) return times;
    for (const auto& many : m_manyTimes)
        if (many.first == i) return many.second;
    return kManyTimes;
}

bool KeyNumber(const std::wstring& folded, const std::wstring& prefix, uint32_t& n) {
    // The prefix alone is no key, so at least one character has to follow it. n is left untouched
    // whenever the result is false.
    if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) return false;
    const std::wstring digits = folded.substr(prefix.size());
    // "filter0" passes, "filter01" does not.
    if (digits.size() > 1 && digits[0] == L'0') return false;
    uint64_t v = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') return false;
        // Capping at each digit keeps v * 10 + 9 far within 64 bits, however many digits there
        // are. 4294967296 comes out as 0xFFFFFFFF.
        v = std::min<uint64_t>(v * 10 + uint64_t(c - L'0'), 0xFFFFFFFFu);
    }
    n = uint32_t(v);
    return true;
}

std::wstring NearestKey(const std::wstring& folded) {
    std::wstring best;
    size_t bestDistance = kNearMiss + 1;
    size_t d = Distance(folded, L"tracelevel");
    if (d < bestDistance) {
        best = L"tracelevel";
        bestDistance = d;
    }
    // The number is split off so that its digits do not count as edits. "fliter07" becomes
    // "fliter" and "07"; the word is one swap from "filter", and the answer is "filter7".
    size_t cut = folded.size();
    while (cut > 0 && folded[cut - 1] >= L'0' && folded[cut - 1] <= L'9') --cut;
    std::wstring word = folded.substr(0, cut), digits = folded.substr(cut);
    // For digits that are all zeros the search gives npos, which the minimum turns into the full
    // length. The text then becomes empty and is set to "0", as it is for a name without digits:
    // "filter" leads to "filter0".
    digits.erase(0, std::min(digits.find_first_not_of(L'0'), digits.size()));
    if (digits.empty()) digits = L"0";
    for (const wchar_t* prefix : {L"filter", L"content"}) {
        d = Distance(word, prefix);
        if (d < bestDistance) {
            best = prefix + digits;
            bestDistance = d;
        }
    }
    // A name that is already a key has distance 0 to itself and would be suggested as its own
    // correction; it gives an empty result instead.
    return best == folded ? std::wstring() : best;
}

std::vector<std::string> KeyWarnings(const kez::ProfileSection& log, const KeyLines& lines) {
    std::vector<std::string> warnings;
    // Each unknown key by name up to a limit; a file of thousands gets one line for the rest.
    const size_t kShownUnknown = 20;
    size_t unknown = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Later lines of a name are passed over, so a repeated key is reported once, with its
        // count.
        if (!lines.First(i)) continue;
        const std::wstring name = lines.Name(i), folded = Fold(name);
        const size_t times = lines.Times(i);
        uint32_t n;
        const bool known =
            folded == L"tracelevel" || KeyNumber(folded, L"filter", n) || KeyNumber(folded, L"content", n);
        // Comes before the test for known keys, so a key that is both repeated and unknown gets
        // both warnings.
        if (times > 1) {
            std::string w = Quoted(name) + " is given " + std::to_string(times) +
                            " times in section \"Log\": the library takes the first";
            if (!lines.HasValue(i)) {
                w += ", which has no \"=\", so the key counts as missing";
            } else {
                // The value is asked of the section by name, not cut from the line, so the warning
                // shows what a lookup gives. The buffer starts as zeros and is read as text up to
                // its first NUL.
                std::vector<wchar_t> value(8192);
                log.GetString(name.c_str(), L"", value.data(), uint32_t(value.size()));
                w += ", " + Utf8(name) + "=" + Quoted(value.data());
            }
            warnings.push_back(w);
        }
        if (known) continue;
        // Past the limit the loop still runs, to count the rest and to report repeated keys, but
        // it no longer does the distance tables of NearestKey.
        if (++unknown > kShownUnknown) continue;
        if (name.empty()) {
            warnings.push_back("a line with \"=\" but no key name in section \"Log\" is ignored");
            continue;
        }
        std::string w = Quoted(name) + " in section \"Log\" is not a key the library reads";
        if (name[0] == L'#') w += " (only a line that starts with \";\" is a comment)";
        const std::wstring nearest = NearestKey(folded);
        w += nearest.empty() ? ", so it is ignored" : "; did you mean " + Quoted(nearest) + "?";
        warnings.push_back(w);
    }
    if (unknown > kShownUnknown)
        warnings.push_back("and " + std::to_string(unknown - kShownUnknown) +
                           " more keys in section \"Log\" that the library does not read");
    return warnings;
}

namespace {

// Line numbers of the headers of section "Log", and of the lines that hold characters
// outside ASCII (when asked), in text of one character per element.
template <typename Text>
void ScanLines(const Text& text, bool findNonAscii, std::vector<size_t>& logHeaders, std::vector<size_t>& nonAscii) {
    using Char = typename Text::value_type;
    // Where char is signed, the byte 0xC3 is negative and would widen to a huge number; going
    // through the unsigned type of the same size keeps it 0xC3.
    const auto unit = [](Char c) { return uint32_t(typename std::make_unsigned<Char>::type(c)); };
    size_t lineNumber = 1;
    // An empty text, or the empty piece after a final line break, still makes one pass. The break
    // further down ends the loop before text[end] could be read past the end.
    for (size_t i = 0; i <= text.size(); ++lineNumber) {
        size_t end = i;
        bool outside = false;
        while (end < text.size() && text[end] != Char('\n') && text[end] != Char('\r'))
            outside |= unit(text[end++]) >= 0x80;
        if (findNonAscii && outside) nonAscii.push_back(lineNumber);
        // A header: after blanks, "[" and a last "]" before any NUL.
        size_t b = i, e = end;
        for (size_t z = i; z < end; ++z)
            if (text[z] == Char(0)) {
                e = z;
                break;
            }
        while (b < e && IsBlank(wchar_t(unit(text[b])))) ++b;
        if (b < e && text[b] == Char('[')) {
            // close ends one past the last "]", or at b if there is none. For "[Log]" it is 5 and
            // the name is characters 1 to 3. Since the last "]" counts, "[Log] x]" has the name
            // "Log] x" and is no match.
            size_t close = e;
            while (close > b && text[close - 1] != Char(']')) --close;
            if (close > b + 1) {
                std::wstring name;
                for (size_t z = b + 1; z + 1 < close; ++z) name += wchar_t(unit(text[z]));
                if (Fold(Trim(name)) == L"log") logHeaders.push_back(lineNumber);
            }
        }
        if (end == text.size()) break;
        i = end + (text[end] == Char('\r') && end + 1 < text.size() && text[end + 1] == Char('\n') ? 2 : 1);
    }
}

// The UTF-16 units after a byte-order mark, read in place rather than copied.
struct Utf16Units {
    using value_type = char16_t;
    // Only a reference, so the string has to outlive this view. size() subtracts the two bytes of
    // the mark, so it needs at least two bytes; an odd byte at the end is left out.
    const std::string& bytes;
    bool little;
    size_t size() const { return (bytes.size() - 2) / 2; }
    char16_t operator[](size_t i) const {
        // Unit 0 is bytes 2 and 3. 4C 00 is "L" in little-endian order, 00 4C in big-endian. The
        // bytes are taken as unsigned so that one above 0x7F does not fill the upper half with
        // ones.
        const unsigned char a = (unsigned char)bytes[2 + 2 * i], b = (unsigned char)bytes[3 + 2 * i];
        return char16_t(little ? a | (b << 8) : (a << 8) | b);
    }
};

}  // namespace

std::vector<std::string> ByteWarnings(const std::string& bytes) {
    std::vector<std::string> warnings;
    std::vector<size_t> logHeaders, nonAscii;
    const auto byte = [&](size_t i) { return (unsigned char)bytes[i]; };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        // The mark settles how the text is read, so non-ASCII lines are not asked for here, only
        // the headers.
        ScanLines(Utf16Units{bytes, byte(0) == 0xFF}, false, logHeaders, nonAscii);
    } else {
        const bool utf8Mark = bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF;
        // The UTF-8 mark is cut off because it is not a blank: left in, it would hide a "[Log]" on
        // the first line. It also settles the encoding, so non-ASCII lines are collected only
        // without it.
        ScanLines(std::string_view(bytes).substr(utf8Mark ? 3 : 0), !utf8Mark, logHeaders, nonAscii);
    }
    if (logHeaders.size() > 1)
        warnings.push_back("section \"Log\" is given " + std::to_string(logHeaders.size()) + " times (" +
                           LineList(logHeaders) + "): the library reads only the first; the keys of the " +
                           (logHeaders.size() == 2 ? "other are" : "others are") + " never read");
    if (!nonAscii.empty()) {
        std::vector<size_t> shown(nonAscii.begin(), nonAscii.begin() + std::min<size_t>(nonAscii.size(), 5));
        std::string more =
            nonAscii.size() > shown.size() ? " and " + std::to_string(nonAscii.size() - shown.size()) + " more" : "";
        warnings.push_back(
            LineList(shown) + more + " of a file without a byte-order mark " +
            (nonAscii.size() == 1 ? "holds" : "hold") +
            " non-ASCII text, which the builds read differently: the Linux library as UTF-8, the Windows DLL "
            "in the system's ANSI code page, so an entry such as \"+M\xC3\xBCller\" can match on one and not "
            "the other (shown here: the "
#if defined(_WIN32)
            "Windows"
#else
            "Linux"
#endif
            " reading); save the file as UTF-16 with a byte-order mark, or keep to ASCII");
    }
    return warnings;
}

}  // namespace kez::cfg
