#include "profile_section.h"

#include "os_wrappers.h"

namespace kez {
namespace {

// A piece of wide text.
struct Piece {
    const wchar_t* pBegin;
    const wchar_t* pEnd;
};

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

ProfileSection::ProfileSection()
    : m_pszListing(nullptr), m_nChars(0), m_pSlots(nullptr), m_nSlotMask(0), m_pSorted(nullptr), m_nSorted(0) {}

ProfileSection::~ProfileSection() { Clear(); }

void ProfileSection::Clear() {
    OsHeapFree(m_pszListing);
    OsHeapFree(m_pSlots);
    OsHeapFree(m_pSorted);
    m_pszListing = nullptr;
    m_nChars = 0;
    m_pSlots = nullptr;
    m_nSlotMask = 0;
    m_pSorted = nullptr;
    m_nSorted = 0;
}

void ProfileSection::Take(wchar_t* pszListing, size_t nChars) {
    Clear();
    if (!pszListing) return;
    if (nChars == 0 || pszListing[nChars - 1] != 0) {
        OsHeapFree(pszListing);  // not a listing: no terminator to stop at
        return;
    }
    size_t nLines = 0;
    for (size_t at = 0; Line(at, pszListing, nChars);) ++nLines;
    m_pszListing = pszListing;
    m_nChars = nChars;
    if (BuildSlots(nLines) || BuildSorted(nLines)) return;
    Clear();  // no memory for an index
}

namespace {

// Probes of ordinary names stay short; beyond these, names collide by design (or by a rare
// bad luck that the sorted index also serves).
const size_t kLongestProbe = 128;

}  // namespace

bool ProfileSection::BuildSlots(size_t nLines) {
    // Slots name their line by a 32-bit position, half the size of a pointer.
    if (m_nChars >= 0xFFFFFFFFu) return false;
    // Twice as many slots as lines, a power of two, so that a probe ends soon.
    size_t nSlots = 8;
    while (nSlots < 2 * nLines) {
        if (nSlots > ((size_t)-1) / (4 * sizeof(Slot))) return false;
        nSlots *= 2;
    }
    Slot* pSlots = (Slot*)OsHeapAllocate(nSlots * sizeof(Slot));
    if (!pSlots) return false;
    for (size_t i = 0; i < nSlots; ++i) pSlots[i].uLine = 0;
    const size_t nMask = nSlots - 1;
    // All probes together: about 1.5 a line for ordinary names.
    const size_t nProbeBudget = 4 * nLines + kLongestProbe;
    size_t nProbes = 0;
    for (size_t at = 0;;) {
        const wchar_t* pszLine = Line(at);
        if (!pszLine) break;
        const wchar_t* pEqual;
        Piece name = NameOf(pszLine, pEqual);
        if (name.pBegin < name.pEnd && *name.pBegin == L';') continue;
        uint32_t uHash = Hash(name);
        for (size_t i = uHash & nMask, nRun = 0;; i = (i + 1) & nMask) {
            if (++nRun > kLongestProbe || ++nProbes > nProbeBudget) {
                OsHeapFree(pSlots);
                return false;
            }
            Slot& slot = pSlots[i];
            if (!slot.uLine) {
                slot.uLine = (uint32_t)(pszLine - m_pszListing) + 1;
                slot.uHash = uHash;
                break;
            }
            // The first line of a name stays.
            if (slot.uHash == uHash && SameName(NameOf(m_pszListing + slot.uLine - 1, pEqual), name)) break;
        }
    }
    // A lookup walks to the next empty slot: names placed side by side must not make a run
    // longer than any probe may be.
    size_t nRun = 0;
    for (size_t i = 0; i < nSlots + kLongestProbe; ++i) {
        nRun = pSlots[i & nMask].uLine ? nRun + 1 : 0;
        if (nRun > kLongestProbe) {
            OsHeapFree(pSlots);
            return false;
        }
    }
    m_pSlots = pSlots;
    m_nSlotMask = nMask;
    return true;
}

namespace {

// Folded names in order; the shorter first where one begins the other.
int CompareNames(const wchar_t* a, const wchar_t* aEnd, const wchar_t* b, const wchar_t* bEnd) {
    for (; a < aEnd && b < bEnd; ++a, ++b) {
        uint32_t x = ProfileFoldAscii((uint32_t)*a), y = ProfileFoldAscii((uint32_t)*b);
        if (x != y) return x < y ? -1 : 1;
    }
    return a < aEnd ? 1 : b < bEnd ? -1 : 0;
}

}  // namespace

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
    for (size_t at = 0;;) {
        const wchar_t* pszLine = Line(at);
        if (!pszLine) break;
        const wchar_t* pEqual;
        Piece name = NameOf(pszLine, pEqual);
        if (name.pBegin < name.pEnd && *name.pBegin == L';') continue;
        Named named = {pszLine, name.pBegin, name.pEnd};
        pNamed[n++] = named;
    }
    // Bottom-up merge sort: stable, so that of equal names the first line comes first.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                const Named &a = pNamed[i], &b = pNamed[j];
                pSpare[k++] =
                    CompareNames(b.pNameBegin, b.pNameEnd, a.pNameBegin, a.pNameEnd) < 0 ? pNamed[j++] : pNamed[i++];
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
        if (nKept && CompareNames(pNamed[nKept - 1].pNameBegin, pNamed[nKept - 1].pNameEnd, pNamed[i].pNameBegin,
                                  pNamed[i].pNameEnd) == 0)
            continue;
        pNamed[nKept++] = pNamed[i];
    }
    m_pSorted = pNamed;
    m_nSorted = nKept;
    return true;
}

const wchar_t* ProfileSection::Line(size_t& nAt) const { return Line(nAt, m_pszListing, m_nChars); }

const wchar_t* ProfileSection::Line(size_t& nAt, const wchar_t* pszListing, size_t nChars) {
    // The listing ends at its first empty line (the final terminator) or at its end.
    if (!pszListing || nAt >= nChars || !pszListing[nAt]) return nullptr;
    const wchar_t* pszLine = pszListing + nAt;
    nAt += (size_t)(End(pszLine) - pszLine) + 1;
    return pszLine;
}

const wchar_t* ProfileSection::Find(const wchar_t* pszName, const wchar_t* pszNameEnd) const {
    Piece name = Trim(pszName, pszNameEnd);
    if (name.pBegin < name.pEnd && *name.pBegin == L';') return nullptr;
    if (m_pSorted) {
        size_t lo = 0, hi = m_nSorted;
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            int c = CompareNames(m_pSorted[mid].pNameBegin, m_pSorted[mid].pNameEnd, name.pBegin, name.pEnd);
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
    const wchar_t* pEqual;
    for (size_t i = uHash & m_nSlotMask; m_pSlots[i].uLine; i = (i + 1) & m_nSlotMask) {
        const Slot& slot = m_pSlots[i];
        const wchar_t* pszLine = m_pszListing + slot.uLine - 1;
        if (slot.uHash == uHash && SameName(NameOf(pszLine, pEqual), name)) return pszLine;
    }
    return nullptr;
}

uint32_t ProfileSection::GetString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut,
                                   uint32_t nSize) const {
    if (!pszOut || nSize == 0) return 0;
    if (pszKey) {
        const wchar_t* pszLine = Find(pszKey, End(pszKey));
        const wchar_t* pEqual = nullptr;
        if (pszLine) NameOf(pszLine, pEqual);
        if (pEqual) return Copy(Unquote(Trim(pEqual + 1, End(pEqual))), pszOut, nSize);
    }
    if (!pszDefault) pszDefault = L"";
    const wchar_t* pEnd = End(pszDefault);
    while (pEnd > pszDefault && pEnd[-1] == L' ') --pEnd;
    Piece def = {pszDefault, pEnd};
    return Copy(Unquote(def), pszOut, nSize);
}

unsigned int ProfileSection::GetInt(const wchar_t* pszKey, int nDefault) const {
    wchar_t szValue[30];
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
        uValue = uValue * uBase + uDigit;
    }
    return bNegative ? 0u - uValue : uValue;
}

}  // namespace kez
