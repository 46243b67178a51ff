// One section of an INI file, taken once and then looked up as often as needed without
// touching the file again.
//
// The section arrives as GetPrivateProfileSectionW lists it: one terminated line per key,
// "name=value" or "name" for a key without "=", then one more terminator. Lookups give what
// GetPrivateProfileStringW and GetPrivateProfileIntW gave for the file when it was read:
// names and values lose their blanks (space, tab, the other ASCII white space and Ctrl-Z),
// names compare without regard to ASCII letter case, the first line of a name decides (one
// without "=" gives the default), and a value in matching double or single quotes loses
// them. A name that starts with ";" is a comment and is never found.
//
// The listing is held in ProfileUnit: on Windows the wide characters the system fills in; on
// Linux each of those characters packed in 1 to 4 bytes (UTF-8's layout, extended to every
// value up to 0x1FFFFF, lone surrogates included), a quarter of the size for ASCII text and
// the same sequence of characters. Every byte of a longer sequence is 0x80 or above, so the
// ASCII characters the rules look for are found byte by byte.
#ifndef KEZTRACE2_PLATFORM_PROFILE_SECTION_H
#define KEZTRACE2_PLATFORM_PROFILE_SECTION_H

#include <stddef.h>
#include <stdint.h>

namespace kez {

// The blanks that the profile functions trim from names and values: space, the other ASCII
// white space and Ctrl-Z.
inline bool ProfileIsBlank(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }
// Names compare with A-Z folded to a-z, and nothing else folded.
inline uint32_t ProfileFoldAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

#if defined(_WIN32)
typedef wchar_t ProfileUnit;
#else
typedef unsigned char ProfileUnit;
#endif

// One character of wide text at p; moves p past it.
inline uint32_t ProfileNextChar(const wchar_t*& p) { return (uint32_t)*p++; }

// One character of packed text at p; moves p past it. A sequence cut short (by a
// terminator) ends where it is cut, so that a decode never passes a terminator.
inline uint32_t ProfileNextChar(const unsigned char*& p) {
    uint32_t c = *p++;
    if (c < 0x80) return c;
    int nMore = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= 0x3Fu >> nMore;
    for (; nMore > 0 && (*p & 0xC0) == 0x80; --nMore) c = (c << 6) | (*p++ & 0x3Fu);
    return c;
}

// Packs c (at most 0x1FFFFF) into 1 to 4 bytes at pOut, which has room for 4; the bytes
// written.
inline size_t ProfilePackChar(uint32_t c, unsigned char* pOut) {
    if (c < 0x80) {
        pOut[0] = (unsigned char)c;
        return 1;
    }
    size_t nMore = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    pOut[0] = (unsigned char)(((0xF0u << (3 - nMore)) & 0xF0u) | (c >> (6 * nMore)));
    for (size_t i = 1; i <= nMore; ++i) pOut[i] = (unsigned char)(0x80 | ((c >> (6 * (nMore - i))) & 0x3F));
    return nMore + 1;
}

class ProfileSection {
public:
    ProfileSection();
    ~ProfileSection();
    ProfileSection(const ProfileSection&) = delete;
    ProfileSection& operator=(const ProfileSection&) = delete;

    // Takes over a listing of nUnits units (its final terminator included), allocated with
    // OsHeapAllocate, and indexes its first line of each name. Without the memory for the
    // index the section stays empty. A null listing empties the section.
    void Take(ProfileUnit* pszListing, size_t nUnits);
    void Clear();

    // As GetPrivateProfileStringW: the value, or else pszDefault (null: the empty text)
    // without its trailing spaces and quotes, cut to nSize - 1 characters and terminated;
    // the characters copied without the terminator. Writes nothing when nSize is 0.
    uint32_t GetString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, uint32_t nSize) const;
    // As GetPrivateProfileIntW: the value read into 30 characters, nDefault when empty.
    unsigned int GetInt(const wchar_t* pszKey, int nDefault) const;

    // The key lines in file order, duplicates and comments included: the line at position
    // nAt (start at 0), and where the next one starts; null after the last. For tools that
    // explain a file; ProfileNextChar reads its characters.
    const ProfileUnit* Line(size_t& nAt) const;

private:
    static const ProfileUnit* Line(size_t& nAt, const ProfileUnit* pszListing, size_t nUnits);
    // The first line of the name, or null.
    const ProfileUnit* Find(const wchar_t* pszName, const wchar_t* pszNameEnd) const;
    // Indexes the listing's names in m_pSlots; false when some probe ran too long.
    bool BuildSlots(size_t nLines);
    // Indexes them in m_pSorted instead: the same answers, whatever the names.
    bool BuildSorted(size_t nLines);

    ProfileUnit* m_pszListing;
    size_t m_nUnits;
    // Open addressing over the names, as long as no probe runs long. Names chosen to
    // collide would make that quadratic; they get the sorted index, n log n at worst. A
    // slot holds where its line starts, plus 1 (0: empty), in the bits under m_uLineMask,
    // and above them the same bits of its name's hash, so that most probes of other names
    // end without reading their line.
    uint32_t* m_pSlots;
    size_t m_nSlots;
    uint32_t m_uLineMask;
    struct Named {
        const ProfileUnit* pszLine;
        const ProfileUnit* pNameBegin;  // the line's name, trimmed
        const ProfileUnit* pNameEnd;
    };
    Named* m_pSorted;  // the first line of each name, by folded name
    size_t m_nSorted;
};

// The integer reading of GetPrivateProfileIntW over a terminated value: characters up to
// the blank skipped, one optional sign, "0x", "0o" or "0b" for base 16, 8 or 2, then digits
// up to the first that does not belong, accumulated modulo 2^32 and negated for "-".
unsigned int ProfileParseInt(const wchar_t* pszValue);

}  // namespace kez

#endif
