#include "profile_section.h"

#include "os_wrappers.h"

namespace kez {
namespace {

// A piece of a listing (Unit: ProfileUnit) or of a caller's wide text (wchar_t). The rules
// look only at ASCII characters, which are one unit in both; names compare and hash by
// their characters, so that a key matches the line it names.
template <typename Unit>
struct Piece {
    const Unit* pBegin;
    const Unit* pEnd;
};

template <typename Unit>
Piece<Unit> Trim(const Unit* p, const Unit* pEnd) {
    while (p < pEnd && ProfileIsBlank((uint32_t)*p)) ++p;
    while (pEnd > p && ProfileIsBlank((uint32_t)pEnd[-1])) --pEnd;
    Piece<Unit> piece = {p, pEnd};
    return piece;
}

template <typename Unit>
const Unit* End(const Unit* psz) {
    while (*psz) ++psz;
    return psz;
}

// The line's name, trimmed; pEqual receives its "=", or null.
Piece<ProfileUnit> NameOf(const ProfileUnit* pszLine, const ProfileUnit*& pEqual) {
    const ProfileUnit* p = pszLine;
    while (*p && *p != '=') ++p;
    pEqual = *p ? p : nullptr;
    return Trim(pszLine, p);
}

template <typename Unit>
uint32_t Hash(Piece<Unit> name) {
    uint32_t h = 2166136261u;
    for (const Unit* p = name.pBegin; p < name.pEnd;) h = (h ^ ProfileFoldAscii(ProfileNextChar(p))) * 16777619u;
    return h;
}

// Folded names in order; the shorter first where one begins the other.
template <typename A, typename B>
int CompareNames(Piece<A> a, Piece<B> b) {
    const A* p = a.pBegin;
    const B* q = b.pBegin;
    while (p < a.pEnd && q < b.pEnd) {
        uint32_t x = ProfileFoldAscii(ProfileNextChar(p)), y = ProfileFoldAscii(ProfileNextChar(q));
        if (x != y) return x < y ? -1 : 1;
    }
    return p < a.pEnd ? 1 : q < b.pEnd ? -1 : 0;
}

// Two names of a listing compare unit by unit: a packed character has one form, and packing
// keeps the order of characters, so that the order is the same.
template <typename Unit>
int CompareNames(Piece<Unit> a, Piece<Unit> b) {
    const Unit *p = a.pBegin, *q = b.pBegin;
    for (; p < a.pEnd && q < b.pEnd; ++p, ++q) {
        if (*p == *q) continue;
        uint32_t x = ProfileFoldAscii((uint32_t)*p), y = ProfileFoldAscii((uint32_t)*q);
        if (x != y) return x < y ? -1 : 1;
    }
    return p < a.pEnd ? 1 : q < b.pEnd ? -1 : 0;
}

template <typename A, typename B>
bool SameName(Piece<A> a, Piece<B> b) {
    return CompareNames(a, b) == 0;
}

// At most nSize - 1 characters of the piece and a terminator. A character of a listing is
// one wide unit: on Windows both are UTF-16 units, and a packed character is at most
// 0x1FFFFF, which the 32-bit wchar_t of the other platforms holds.
template <typename Unit>
uint32_t Copy(Piece<Unit> piece, wchar_t* pszOut, uint32_t nSize) {
    uint32_t n = 0;
    for (const Unit* p = piece.pBegin; p < piece.pEnd && n + 1 < nSize;) pszOut[n++] = (wchar_t)ProfileNextChar(p);
    pszOut[n] = 0;
    return n;
}

// Strips one pair of matching quotes from a piece of at least two characters.
template <typename Unit>
Piece<Unit> Unquote(Piece<Unit> s) {
    if (s.pEnd - s.pBegin >= 2 && (*s.pBegin == '"' || *s.pBegin == '\'') && s.pEnd[-1] == *s.pBegin) {
        ++s.pBegin;
        --s.pEnd;
    }
    return s;
}

}  // namespace

ProfileSection::ProfileSection()
    : m_pszListing(nullptr),
      m_nUnits(0),
      m_pSlots(nullptr),
      m_nSlots(0),
      m_uLineMask(0),
      m_pSorted(nullptr),
      m_nSorted(0) {}

ProfileSection::~ProfileSection() { Clear(); }

void ProfileSection::Clear() {
    OsHeapFree(m_pszListing);
    OsHeapFree(m_pSlots);
    OsHeapFree(m_pSorted);
    m_pszListing = nullptr;
    m_nUnits = 0;
    m_pSlots = nullptr;
    m_nSlots = 0;
    m_uLineMask = 0;
    m_pSorted = nullptr;
    m_nSorted = 0;
}

void ProfileSection::Take(ProfileUnit* pszListing, size_t nUnits) {
    Clear();
    if (!pszListing) return;
    if (nUnits == 0 || pszListing[nUnits - 1] != 0) {
        OsHeapFree(pszListing);  // not a listing: no terminator to stop at
        return;
    }
    size_t nLines = 0;
    for (size_t at = 0; Line(at, pszListing, nUnits);) ++nLines;
    m_pszListing = pszListing;
    m_nUnits = nUnits;
    if (BuildSlots(nLines) || BuildSorted(nLines)) return;
    Clear();  // no memory for an index
}

namespace {

// Probes of ordinary names stay short; beyond these, names collide by design (or by a rare
// bad luck that the sorted index also serves).
const size_t kLongestProbe = 128;

// The slot a hash starts its probe at, for any number of slots below 2^32, so that the table
// needs no power-of-two size: the hash scaled to the slots, its low bytes first, the bits
// that tell ordinary names apart best. Names built so that those bits agree then meet in a
// few slots, and a probe grows long at once.
size_t HomeSlot(uint32_t uHash, size_t nSlots) {
    uint32_t uLowFirst = (uHash >> 24) | ((uHash >> 8) & 0xFF00u) | ((uHash << 8) & 0xFF0000u) | (uHash << 24);
    return (size_t)(((uint64_t)uLowFirst * nSlots) >> 32);
}

size_t NextSlot(size_t i, size_t nSlots) { return i + 1 == nSlots ? 0 : i + 1; }

// The next line from position at whose name is not a comment, with that name trimmed; null
// after the last.
const ProfileUnit* NextKeyLine(const ProfileSection& section, size_t& at, Piece<ProfileUnit>& name) {
    for (;;) {
        const ProfileUnit* pszLine = section.Line(at);
        if (!pszLine) return nullptr;
        const ProfileUnit* pEqual;
        name = NameOf(pszLine, pEqual);
        if (name.pBegin == name.pEnd || *name.pBegin != ';') return pszLine;
    }
}

}  // namespace

bool ProfileSection::BuildSlots(size_t nLines) {
    // A slot names its line by a 32-bit position.
    if (m_nUnits >= 0xFFFFFFFFu) return false;
    uint32_t uLineMask = 1;
    while (uLineMask < m_nUnits) uLineMask = uLineMask * 2 + 1;
    const uint32_t uTagMask = ~uLineMask;
    // Twice as many slots as lines, so that a probe ends soon.
    if (nLines > 0x7FFFFFF0u || nLines > ((size_t)-1) / (2 * sizeof(uint32_t))) return false;
    const size_t nSlots = nLines < 4 ? 8 : 2 * nLines;
    uint32_t* pSlots = (uint32_t*)OsHeapAllocate(nSlots * sizeof(uint32_t));
    if (!pSlots) return false;
    for (size_t i = 0; i < nSlots; ++i) pSlots[i] = 0;
    // All probes together: about 1.5 a line for ordinary names.
    const size_t nProbeBudget = 4 * nLines + kLongestProbe;
    size_t nProbes = 0;
    const ProfileUnit* pEqual;
    Piece<ProfileUnit> name;
    for (size_t at = 0;;) {
        const ProfileUnit* pszLine = NextKeyLine(*this, at, name);
        if (!pszLine) break;
        uint32_t uHash = Hash(name);
        for (size_t i = HomeSlot(uHash, nSlots), nRun = 0;; i = NextSlot(i, nSlots)) {
            if (++nRun > kLongestProbe || ++nProbes > nProbeBudget) {
                OsHeapFree(pSlots);
                return false;
            }
            uint32_t& uSlot = pSlots[i];
            if (!uSlot) {
                uSlot = ((uint32_t)(pszLine - m_pszListing) + 1) | (uHash & uTagMask);
                break;
            }
            // The first line of a name stays.
            if (((uSlot ^ uHash) & uTagMask) == 0 &&
                SameName(NameOf(m_pszListing + (uSlot & uLineMask) - 1, pEqual), name))
                break;
        }
    }
    // A lookup walks to the next empty slot: names placed side by side must not make a run
    // longer than any probe may be.
    size_t nRun = 0;
    const size_t nAround = nSlots + (kLongestProbe < nSlots ? kLongestProbe : nSlots);
    for (size_t i = 0; i < nAround; ++i) {
        nRun = pSlots[i < nSlots ? i : i - nSlots] ? nRun + 1 : 0;
        if (nRun > kLongestProbe) {
            OsHeapFree(pSlots);
            return false;
        }
    }
    m_pSlots = pSlots;
    m_nSlots = nSlots;
    m_uLineMask = uLineMask;
    return true;
}

bool ProfileSection::BuildSorted(size_t nLines) {
    if (nLines == 0) return true;
    if (nLines > ((size_t)-1) / (2 * sizeof(Named))) return false;
    Named* pNamed = (Named*)OsHeapAllocate(nLines * sizeof(Named));
    Named* pSpare = (Named*)OsHeapAllocate(nLines * sizeof(Named));
    if (!pNamed || !pSpare) {
        OsHeapFree(pNamed);
        OsHeapFree(pSpare);
        return false;
    }
    size_t n = 0;
    Piece<ProfileUnit> name;
    for (size_t at = 0;;) {
        const ProfileUnit* pszLine = NextKeyLine(*this, at, name);
        if (!pszLine) break;
        Named named = {pszLine, name.pBegin, name.pEnd};
        pNamed[n++] = named;
    }
    // Bottom-up merge sort: stable, so that of equal names the first line comes first.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                Piece<ProfileUnit> a = {pNamed[i].pNameBegin, pNamed[i].pNameEnd};
                Piece<ProfileUnit> b = {pNamed[j].pNameBegin, pNamed[j].pNameEnd};
                pSpare[k++] = CompareNames(b, a) < 0 ? pNamed[j++] : pNamed[i++];
            }
            while (i < mid) pSpare[k++] = pNamed[i++];
            while (j < hi) pSpare[k++] = pNamed[j++];
        }
        Named* p = pNamed;
        pNamed = pSpare;
        pSpare = p;
    }
    OsHeapFree(pSpare);
    // The first line of each name stays.
    size_t nKept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (nKept) {
            Piece<ProfileUnit> a = {pNamed[nKept - 1].pNameBegin, pNamed[nKept - 1].pNameEnd};
            Piece<ProfileUnit> b = {pNamed[i].pNameBegin, pNamed[i].pNameEnd};
            if (SameName(a, b)) continue;
        }
        pNamed[nKept++] = pNamed[i];
    }
    m_pSorted = pNamed;
    m_nSorted = nKept;
    return true;
}

const ProfileUnit* ProfileSection::Line(size_t& nAt) const { return Line(nAt, m_pszListing, m_nUnits); }

const ProfileUnit* ProfileSection::Line(size_t& nAt, const ProfileUnit* pszListing, size_t nUnits) {
    // The listing ends at its first empty line (the final terminator) or at its end.
    if (!pszListing || nAt >= nUnits || !pszListing[nAt]) return nullptr;
    const ProfileUnit* pszLine = pszListing + nAt;
    nAt += (size_t)(End(pszLine) - pszLine) + 1;
    return pszLine;
}

const ProfileUnit* ProfileSection::Find(const wchar_t* pszName, const wchar_t* pszNameEnd) const {
    Piece<wchar_t> name = Trim(pszName, pszNameEnd);
    if (name.pBegin < name.pEnd && *name.pBegin == L';') return nullptr;
    if (m_pSorted) {
        size_t lo = 0, hi = m_nSorted;
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            Piece<ProfileUnit> candidate = {m_pSorted[mid].pNameBegin, m_pSorted[mid].pNameEnd};
            int c = CompareNames(candidate, name);
            if (c == 0) return m_pSorted[mid].pszLine;
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return nullptr;
    }
    if (!m_pSlots) return nullptr;
    uint32_t uHash = Hash(name);
    const uint32_t uTagMask = ~m_uLineMask;
    const ProfileUnit* pEqual;
    for (size_t i = HomeSlot(uHash, m_nSlots); m_pSlots[i]; i = NextSlot(i, m_nSlots)) {
        const uint32_t uSlot = m_pSlots[i];
        if ((uSlot ^ uHash) & uTagMask) continue;
        const ProfileUnit* pszLine = m_pszListing + (uSlot & m_uLineMask) - 1;
        if (SameName(NameOf(pszLine, pEqual), name)) return pszLine;
    }
    return nullptr;
}

uint32_t ProfileSection::GetString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut,
                                   uint32_t nSize) const {
    if (!pszOut || nSize == 0) return 0;
    if (pszKey) {
        const ProfileUnit* pszLine = Find(pszKey, End(pszKey));
        const ProfileUnit* pEqual = nullptr;
        if (pszLine) NameOf(pszLine, pEqual);
        if (pEqual) return Copy(Unquote(Trim(pEqual + 1, End(pEqual))), pszOut, nSize);
    }
    if (!pszDefault) pszDefault = L"";
    const wchar_t* pEnd = End(pszDefault);
    while (pEnd > pszDefault && pEnd[-1] == L' ') --pEnd;
    Piece<wchar_t> def = {pszDefault, pEnd};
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
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide code unit, not a byte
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
