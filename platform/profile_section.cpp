/*
 * Keeps an INI section's text as one block and answers key lookups from a hash table of pointers
 * into it. Take counts the lines, sizes the table and enters the first line of each name.
 * GetString goes through Find to a whole line and splits it again at "=", since a slot holds
 * neither the name's bounds nor the value. GetInt reads its text through GetString and hands it to
 * ProfileParseInt. Until a Take succeeds, and after Clear, lookups fall back to the caller's
 * default.
 */
#include "profile_section.h"

#include "os_wrappers.h"

namespace kez {
namespace {

// A piece of wide text.
struct Piece {
    const wchar_t* pBegin;
    const wchar_t* pEnd;
};

// All-blank text gives an empty piece with both ends at the original pEnd.
Piece Trim(const wchar_t* p, const wchar_t* pEnd) {
    while (p < pEnd && ProfileIsBlank((uint32_t)*p)) ++p;
    while (pEnd > p && ProfileIsBlank((uint32_t)pEnd[-1])) --pEnd;
    Piece piece = {p, pEnd};
    return piece;
}

const wchar_t* End(const wchar_t* psz) {
    while (*psz) ++psz;
    return psz;
}

// The line's name, trimmed; pEqual receives its "=", or null.
Piece NameOf(const wchar_t* pszLine, const wchar_t*& pEqual) {
    const wchar_t* p = pszLine;
    while (*p && *p != L'=') ++p;
    pEqual = *p ? p : nullptr;
    return Trim(pszLine, p);
}

uint32_t Hash(Piece name) {
    // FNV-1a over whole characters, folded first: "Log" and "LOG" must hash alike, because lookups
    // compare names only when the hashes agree.
    uint32_t h = 2166136261u;
    for (const wchar_t* p = name.pBegin; p < name.pEnd; ++p) h = (h ^ ProfileFoldAscii((uint32_t)*p)) * 16777619u;
    return h;
}

bool SameName(Piece a, Piece b) {
    if (a.pEnd - a.pBegin != b.pEnd - b.pBegin) return false;
    for (const wchar_t *p = a.pBegin, *q = b.pBegin; p < a.pEnd; ++p, ++q)
        if (ProfileFoldAscii((uint32_t)*p) != ProfileFoldAscii((uint32_t)*q)) return false;
    return true;
}

// At most nSize - 1 characters of the piece and a terminator.
uint32_t Copy(Piece piece, wchar_t* pszOut, uint32_t nSize) {
    size_t n = (size_t)(piece.pEnd - piece.pBegin);
    // nSize must not be 0 here: nSize - 1 would wrap and lift the limit. GetString returns early
    // for that case.
    if (n > nSize - 1) n = nSize - 1;
    for (size_t i = 0; i < n; ++i) pszOut[i] = piece.pBegin[i];
    pszOut[n] = 0;
    return (uint32_t)n;
}

// Strips one pair of matching quotes from a piece of at least two characters.
Piece Unquote(Piece s) {
    if (s.pEnd - s.pBegin >= 2 && (*s.pBegin == L'"' || *s.pBegin == L'\'') && s.pEnd[-1] == *s.pBegin) {
        ++s.pBegin;
        --s.pEnd;
    }
    return s;
}

}  // namespace

ProfileSection::ProfileSection() : m_pszListing(nullptr), m_nChars(0), m_pSlots(nullptr), m_nSlotMask(0) {}

ProfileSection::~ProfileSection() { Clear(); }

void ProfileSection::Clear() {
    OsHeapFree(m_pszListing);
    OsHeapFree(m_pSlots);
    m_pszListing = nullptr;
    m_nChars = 0;
    m_pSlots = nullptr;
    m_nSlotMask = 0;
}

void ProfileSection::Take(wchar_t* pszListing, size_t nChars) {
    Clear();
    if (!pszListing) return;
    if (nChars == 0 || pszListing[nChars - 1] != 0) {
        OsHeapFree(pszListing);  // not a listing: no terminator to stop at
        return;
    }
    // Comments and duplicates count too, so this is an upper bound on the slots filled. Five lines
    // ask for 10 slots and get 16.
    size_t nLines = 0;
    for (size_t at = 0; Line(at, pszListing, nChars);) ++nLines;
    // Twice as many slots as lines, a power of two, so that a probe ends soon.
    size_t nSlots = 8;
    while (nSlots < 2 * nLines) {
        // Stops before the byte size of the doubled table could overflow size_t.
        if (nSlots > ((size_t)-1) / (4 * sizeof(Slot))) {
            OsHeapFree(pszListing);
            return;
        }
        nSlots *= 2;
    }
    Slot* pSlots = (Slot*)OsHeapAllocate(nSlots * sizeof(Slot));
    if (!pSlots) {
        OsHeapFree(pszListing);
        return;
    }
    for (size_t i = 0; i < nSlots; ++i) pSlots[i].pszLine = nullptr;
    // The members must be set before the loop below, whose Line(at) reads them.
    m_pszListing = pszListing;
    m_nChars = nChars;
    m_pSlots = pSlots;
    m_nSlotMask = nSlots - 1;
    for (size_t at = 0;;) {
        const wchar_t* pszLine = Line(at);
        if (!pszLine) break;
        const wchar_t* pEqual;
        Piece name = NameOf(pszLine, pEqual);
        // A line without "=" is still entered, so "Key" ahead of "Key=1" hides the later value.
        if (name.pBegin < name.pEnd && *name.pBegin == L';') continue;
        uint32_t uHash = Hash(name);
        // Linear probing, wrapped by the mask. At least half the slots stay empty, so this loop
        // and the one in Find come to an end.
        for (size_t i = uHash & m_nSlotMask;; i = (i + 1) & m_nSlotMask) {
            Slot& slot = m_pSlots[i];
            if (!slot.pszLine) {
                slot.pszLine = pszLine;
                slot.uHash = uHash;
                break;
            }
            // The first line of a name stays.
            if (slot.uHash == uHash && SameName(NameOf(slot.pszLine, pEqual), name)) break;
        }
    }
}

const wchar_t* ProfileSection::Line(size_t& nAt) const { return Line(nAt, m_pszListing, m_nChars); }

const wchar_t* ProfileSection::Line(size_t& nAt, const wchar_t* pszListing, size_t nChars) {
    // The listing ends at its first empty line (the final terminator) or at its end.
    if (!pszListing || nAt >= nChars || !pszListing[nAt]) return nullptr;
    const wchar_t* pszLine = pszListing + nAt;
    // Steps over the terminator as well: in "a=1", "b" the position goes from 0 to 4 to 6, where
    // the final terminator ends the walk.
    nAt += (size_t)(End(pszLine) - pszLine) + 1;
    return pszLine;
}

const wchar_t* ProfileSection::Find(const wchar_t* pszName, const wchar_t* pszNameEnd) const {
    if (!m_pSlots) return nullptr;
    Piece name = Trim(pszName, pszNameEnd);
    if (name.pBegin < name.pEnd && *name.pBegin == L';') return nullptr;
    uint32_t uHash = Hash(name);
    const wchar_t* pEqual;
    for (size_t i = uHash & m_nSlotMask; m_pSlots[i].pszLine; i = (i + 1) & m_nSlotMask) {
        const Slot& slot = m_pSlots[i];
        if (slot.uHash == uHash && SameName(NameOf(slot.pszLine, pEqual), name)) return slot.pszLine;
    }
    return nullptr;
}

uint32_t ProfileSection::GetString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut,
                                   uint32_t nSize) const {
    if (!pszOut || nSize == 0) return 0;
    if (pszKey) {
        const wchar_t* pszLine = Find(pszKey, End(pszKey));
        const wchar_t* pEqual = nullptr;
        // Only the "=" is wanted here. An unknown name or a line without "=" leads to the default,
        // while "Key=" yields the empty text.
        if (pszLine) NameOf(pszLine, pEqual);
        if (pEqual) return Copy(Unquote(Trim(pEqual + 1, End(pEqual))), pszOut, nSize);
    }
    if (!pszDefault) pszDefault = L"";
    // Unlike a value from the file, the default keeps its leading blanks and trailing tabs.
    const wchar_t* pEnd = End(pszDefault);
    while (pEnd > pszDefault && pEnd[-1] == L' ') --pEnd;
    Piece def = {pszDefault, pEnd};
    return Copy(Unquote(def), pszOut, nSize);
}

unsigned int ProfileSection::GetInt(const wchar_t* pszKey, int nDefault) const {
    wchar_t szValue[30];
    // "Key=" also gives nDefault, but text without leading digits, such as "abc", gives 0.
    if (GetString(pszKey, L"", szValue, 30) == 0) return (unsigned int)nDefault;
    return ProfileParseInt(szValue);
}

unsigned int ProfileParseInt(const wchar_t* pszValue) {
    const wchar_t* p = pszValue;
    while (*p && (uint32_t)*p <= ' ') ++p;
    bool bNegative = false;
    if (*p == L'+') {
        ++p;
    } else if (*p == L'-') {
        bNegative = true;
        ++p;
    }
    uint32_t uBase = 10;
    // The base letters count in lower case only: "0X10" stops at the "X" and reads as 0.
    if (p[0] == L'0') {
        if (p[1] == L'x')
            uBase = 16;
        else if (p[1] == L'o')
            uBase = 8;
        else if (p[1] == L'b')
            uBase = 2;
        if (uBase != 10) p += 2;
    }
    uint32_t uValue = 0;
    for (;; ++p) {
        uint32_t c = (uint32_t)*p;
        uint32_t uDigit;
        if (c >= '0' && c <= '9')
            uDigit = c - '0';
        else if (c >= 'a' && c <= 'z')
            uDigit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            uDigit = c - 'A' + 10;
        else
            break;
        if (uDigit >= uBase) break;
        // Wraps on overflow: "4294967297" reads as 1.
        uValue = uValue * uBase + uDigit;
    }
    // Unsigned negation, so "-0x10" gives 4294967280, the bit pattern of -16.
    return bNegative ? 0u - uValue : uValue;
}

}  // namespace kez
