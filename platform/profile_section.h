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

class ProfileSection {
public:
    ProfileSection();
    ~ProfileSection();
    ProfileSection(const ProfileSection&) = delete;
    ProfileSection& operator=(const ProfileSection&) = delete;

    // Takes over a listing of nChars characters (its final terminator included), allocated
    // with OsHeapAllocate, and indexes its first line of each name. Without the memory for
    // the index the section stays empty. A null listing empties the section.
    void Take(wchar_t* pszListing, size_t nChars);
    void Clear();

    // As GetPrivateProfileStringW: the value, or else pszDefault (null: the empty text)
    // without its trailing spaces and quotes, cut to nSize - 1 characters and terminated;
    // the characters copied without the terminator. Writes nothing when nSize is 0.
    uint32_t GetString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, uint32_t nSize) const;
    // As GetPrivateProfileIntW: the value read into 30 characters, nDefault when empty.
    unsigned int GetInt(const wchar_t* pszKey, int nDefault) const;

    // The key lines in file order, duplicates and comments included: the line at position
    // nAt (start at 0), and where the next one starts; null after the last. For tools that
    // explain a file.
    const wchar_t* Line(size_t& nAt) const;

private:
    static const wchar_t* Line(size_t& nAt, const wchar_t* pszListing, size_t nChars);
    // The first line of the name, or null.
    const wchar_t* Find(const wchar_t* pszName, const wchar_t* pszNameEnd) const;
    // Indexes the listing's names in m_pSlots; false when some probe ran too long.
    bool BuildSlots(size_t nLines);
    // Indexes them in m_pSorted instead: the same answers, whatever the names.
    bool BuildSorted(size_t nLines);

    wchar_t* m_pszListing;
    size_t m_nChars;
    struct Slot {
        uint32_t uLine;  // where the line starts in the listing, plus 1; 0: empty
        uint32_t uHash;  // of the line's name
    };
    // Open addressing over the names, as long as no probe runs long. Names chosen to
    // collide would make that quadratic; they get the sorted index, n log n at worst.
    Slot* m_pSlots;
    size_t m_nSlotMask;
    struct Named {
        const wchar_t* pszLine;
        const wchar_t* pNameBegin;  // the line's name, trimmed
        const wchar_t* pNameEnd;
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
