// The traps that the library's reading functions do not show by themselves: a key or the
// section "Log" given twice, keys the library never asks for, and text whose reading differs
// between the Linux and the Windows builds.
#ifndef KEZTRACE2_TOOLS_KEZ_CFG_CFG_CHECKS_H
#define KEZTRACE2_TOOLS_KEZ_CFG_CFG_CHECKS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile_section.h"

namespace kez::cfg {

// One key line of section "Log" as the library sees it. Its name points into the section's
// listing, so that a file of a million keys is not copied once more per line.
struct KeyLine {
    std::wstring_view name;  // trimmed, as written
    bool hasValue = false;
    bool first = true;  // the first line of its name: the one the library takes
    size_t times = 1;   // on the first line: how many lines have the name
    // ASCII letters in lower case: the library's comparison.
    std::wstring Folded() const;
};

// Valid as long as the section is.
std::vector<KeyLine> KeyLines(const kez::ProfileSection& log);

// The number n of a key named prefix + n as the library writes it (decimal, no leading
// zeros); false for any other name. Numbers too large for 32 bits give 0xFFFFFFFF.
bool KeyNumber(const std::wstring& folded, const std::wstring& prefix, uint32_t& n);

// The key the library reads that a name not read most likely meant, or empty: "tracelevel"
// or a list key with the name's number, within two edits (a swap of neighbours is one).
std::wstring NearestKey(const std::wstring& folded);

// Keys given more than once (which line the library takes) and keys it never reads.
std::vector<std::string> KeyWarnings(const kez::ProfileSection& log, const std::vector<KeyLine>& lines);

// From the file's bytes: section "Log" given more than once, and non-ASCII bytes in a file
// without a byte-order mark, which the two builds read differently.
std::vector<std::string> ByteWarnings(const std::string& bytes);

}  // namespace kez::cfg

#endif
