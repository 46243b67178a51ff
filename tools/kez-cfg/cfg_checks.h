// The traps that the library's reading functions do not show by themselves: a key or the
// section "Log" given twice, keys the library never asks for, and text whose reading differs
// between the Linux and the Windows builds.
#ifndef KEZTRACE2_TOOLS_KEZ_CFG_CFG_CHECKS_H
#define KEZTRACE2_TOOLS_KEZ_CFG_CFG_CHECKS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile_section.h"

namespace kez::cfg {

// The key lines of section "Log" as the library sees them, in file order, comments left
// out. A line costs a few bytes: its name is read from the section's listing when asked
// for, so that a file of millions of short keys costs little more than its listing.
class KeyLines {
public:
    // Valid as long as the section is.
    explicit KeyLines(const kez::ProfileSection& log);

    size_t size() const { return m_lines.size(); }
    std::wstring Name(size_t i) const;  // trimmed, as written
    // ASCII letters in lower case: the library's comparison.
    std::wstring Folded(size_t i) const;
    bool HasValue(size_t i) const { return m_lines[i].info & kHasValue; }
    // The first line of its name: the one the library takes.
    bool First(size_t i) const { return m_lines[i].info & kFirst; }
    // On the first line: how many lines have the name.
    size_t Times(size_t i) const;

private:
    struct Line {
        uint32_t at;    // where the line starts in the listing, modulo 2^32
        uint32_t info;  // kHasValue, kFirst, and the times above them (kManyTimes: in m_manyTimes)
    };
    static const uint32_t kHasValue = 1, kFirst = 2, kTimesShift = 2, kManyTimes = (1u << 30) - 1;
    const kez::ProfileUnit* LineText(size_t i) const;

    const kez::ProfileSection& m_log;
    std::vector<Line> m_lines;
    std::vector<size_t> m_wraps;  // the first line past each 2^32 units of the listing
    std::vector<std::pair<size_t, size_t>> m_manyTimes;
};

// The characters of a piece of a listing as wide text.
std::wstring WideOf(const kez::ProfileUnit* p, const kez::ProfileUnit* end);

// The number n of a key named prefix + n as the library writes it (decimal, no leading
// zeros); false for any other name. Numbers too large for 32 bits give 0xFFFFFFFF.
bool KeyNumber(const std::wstring& folded, const std::wstring& prefix, uint32_t& n);

// The key the library reads that a name not read most likely meant, or empty: "tracelevel"
// or a list key with the name's number, within two edits (a swap of neighbours is one).
std::wstring NearestKey(const std::wstring& folded);

// Keys given more than once (which line the library takes) and keys it never reads.
std::vector<std::string> KeyWarnings(const kez::ProfileSection& log, const KeyLines& lines);

// From the file's bytes: section "Log" given more than once, and non-ASCII bytes in a file
// without a byte-order mark, which the two builds read differently.
std::vector<std::string> ByteWarnings(const std::string& bytes);

}  // namespace kez::cfg

#endif
