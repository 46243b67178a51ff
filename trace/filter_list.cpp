#include "filter_list.h"

#include "../platform/crt.h"
#include "case_fold_table.h"

namespace {

const uint32_t kNoEntry = 0xFFFFFFFFu;

inline uint32_t Unit(wchar_t c) { return (uint32_t)c; }

// The bucket of the folded characters at a window's end (the one before it unused for a
// block of one).
inline uint32_t BucketOf(uint32_t uBefore, uint32_t uLast) {
    return ((uBefore << 6) ^ uLast ^ (uLast >> 12)) & (FilterMatcher::kBuckets - 1);
}

}  // namespace

bool LogFilterList::Append(const LogFilterEntry& entry) {
    if (m_nCount >= kMaxFilterEntries) return false;
    EnsureCaseFoldTable();
    LogFilterEntry& stored = m_aEntries[m_nCount];
    stored = entry;
    // The last character always terminates, whatever the caller passed.
    const uint32_t nMax = sizeof(stored.szText) / sizeof(stored.szText[0]) - 1;
    stored.szText[nMax] = 0;
    uint32_t n = 0;
    for (; n < nMax && stored.szText[n]; ++n) m_aFolded[m_nCount][n] = FoldedChar(stored.szText[n]);
    m_aFolded[m_nCount][n] = 0;
    m_aLength[m_nCount] = n;
    ++m_nCount;
    Rebuild();
    return true;
}

void LogFilterList::Rebuild() {
    FilterMatcher& m = m_oMatcher;
    // The window is the shortest text; an empty entry occurs nowhere and takes no part.
    uint32_t nWindow = 0;
    for (uint32_t i = 0; i < m_nCount; ++i) {
        if (m_aLength[i] && (nWindow == 0 || m_aLength[i] < nWindow)) nWindow = m_aLength[i];
    }
    m.nWindow = nWindow;
    if (nWindow == 0) return;
    m.nBlock = nWindow >= 2 ? 2 : 1;
    const uint32_t nMaxShift = nWindow - m.nBlock + 1;
    for (uint32_t h = 0; h < FilterMatcher::kBuckets; ++h) m.aShift[h] = (uint8_t)nMaxShift;
    uint32_t aCount[FilterMatcher::kBuckets + 1];
    for (uint32_t h = 0; h <= FilterMatcher::kBuckets; ++h) aCount[h] = 0;
    for (uint32_t i = 0; i < m_nCount; ++i) {
        if (!m_aLength[i]) continue;
        const wchar_t* t = m_aFolded[i];
        // Every block within the window's first nWindow characters: its distance from the end.
        for (uint32_t q = m.nBlock - 1; q < nWindow; ++q) {
            const uint32_t h = BucketOf(m.nBlock == 2 ? Unit(t[q - 1]) : 0, Unit(t[q]));
            const uint32_t nShift = nWindow - 1 - q;
            if (nShift < m.aShift[h]) m.aShift[h] = (uint8_t)nShift;
            if (nShift == 0) ++aCount[h + 1];
        }
    }
    for (uint32_t h = 0; h < FilterMatcher::kBuckets; ++h) aCount[h + 1] += aCount[h];
    for (uint32_t h = 0; h <= FilterMatcher::kBuckets; ++h) m.aBucketStart[h] = (uint16_t)aCount[h];
    // In entry order, so each bucket lists its entries lowest index first.
    for (uint32_t i = 0; i < m_nCount; ++i) {
        if (!m_aLength[i]) continue;
        const wchar_t* t = m_aFolded[i];
        const uint32_t q = nWindow - 1;
        const uint32_t h = BucketOf(m.nBlock == 2 ? Unit(t[q - 1]) : 0, Unit(t[q]));
        m.aBucketEntries[aCount[h]++] = (uint8_t)i;
    }
}

// Whether entry nEntry's text occurs at pszAt, where it fits.
bool LogFilterList::OccursAt(uint32_t nEntry, const wchar_t* pszAt) const {
    const wchar_t* t = m_aFolded[nEntry];
    for (uint32_t i = 0, n = m_aLength[nEntry]; i < n; ++i) {
        if (FoldedChar(pszAt[i]) != t[i]) return false;
    }
    return true;
}

int LogFilterList::FirstOccurring(const wchar_t* pszSubject, size_t nSubject) const {
    const FilterMatcher& m = m_oMatcher;
    const size_t nWindow = m.nWindow;
    if (nWindow == 0 || nSubject < nWindow) return -1;
    uint32_t uBest = kNoEntry;
    // i: the subject position under the window's last character.
    for (size_t i = nWindow - 1; i < nSubject;) {
        const uint32_t uBefore = m.nBlock == 2 ? Unit(FoldedChar(pszSubject[i - 1])) : 0;
        const uint32_t h = BucketOf(uBefore, Unit(FoldedChar(pszSubject[i])));
        const uint32_t nShift = m.aShift[h];
        if (nShift) {
            i += nShift;
            continue;
        }
        const size_t nStart = i + 1 - nWindow;
        for (uint32_t k = m.aBucketStart[h]; k < m.aBucketStart[h + 1]; ++k) {
            const uint32_t e = m.aBucketEntries[k];
            if (e >= uBest) break;
            if (nStart + m_aLength[e] <= nSubject && OccursAt(e, pszSubject + nStart)) {
                uBest = e;
                break;
            }
        }
        if (uBest == 0) break;
        ++i;
    }
    return uBest == kNoEntry ? -1 : (int)uBest;
}

bool LogFilterList::SameAs(const LogFilterList& other) const {
    if (m_nCount != other.m_nCount) return false;
    for (uint32_t i = 0; i < m_nCount; ++i) {
        if (m_aEntries[i].bInclude != other.m_aEntries[i].bInclude) return false;
        if (m_aLength[i] != other.m_aLength[i]) return false;
        for (uint32_t c = 0; c < m_aLength[i]; ++c) {
            if (m_aEntries[i].szText[c] != other.m_aEntries[i].szText[c]) return false;
        }
    }
    return true;
}

int FirstOccurringEntry(const LogFilterList& list, const wchar_t* pszSubject) {
    if (!pszSubject) pszSubject = L"";
    return list.FirstOccurring(pszSubject, KezWcslen(pszSubject));
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject) {
    uint32_t nEntries = list.Count();
    if (nEntries == 0) return true;
    int nDeciding = list.FirstOccurring(pszSubject, nSubject);
    if (nDeciding >= 0) return list.At((uint32_t)nDeciding).bInclude;
    return !list.At(nEntries - 1).bInclude;
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject) {
    if (!pszSubject) pszSubject = L"";
    return TestFilterList(list, pszSubject, KezWcslen(pszSubject));
}
