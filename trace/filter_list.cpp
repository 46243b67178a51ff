#include "filter_list.h"

#include "platform/crt.h"
#include "case_fold_table.h"
#include "filter_keys.h"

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
    m_aFirstKey[m_nCount] = n ? (uint8_t)m_aFolded[m_nCount][0] : 0;
    m_aLastKey[m_nCount] = n ? (uint8_t)m_aFolded[m_nCount][n - 1] : 0;
    if (n > m_nLongest) m_nLongest = n;
    if (m_nCount < kSkipEntries) BuildSkips(m_nCount);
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

void LogFilterList::BuildSkips(uint32_t nEntry) {
    const wchar_t* t = m_aFolded[nEntry];
    const uint32_t n = m_aLength[nEntry];
    for (uint32_t c = 0; c < 128; ++c) {
        // The subject's character as it is, folded as the comparison folds it: it may stand
        // under the end only where the text holds it, at its last place before the end.
        const wchar_t f = FoldedChar((wchar_t)c);
        uint32_t nSkip = n;
        if (n && f == t[n - 1]) {
            nSkip = 0;
        } else {
            for (uint32_t j = 0; j + 1 < n; ++j) {
                if (t[j] == f) nSkip = n - 1 - j;
            }
        }
        m_aSkip[nEntry][c] = (uint8_t)nSkip;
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

// Every position where the text fits is tried, the last one included, but those that the
// character under the text's end rules out are passed over. A character beyond ASCII might
// equal any of the text's: it is compared, and the text moves on by one.
bool LogFilterList::OccursInShort(uint32_t nEntry, const wchar_t* pszSubject, size_t nSubject) const {
    const size_t nText = m_aLength[nEntry];
    if (nText == 0 || nText > nSubject) return false;
    const uint8_t* aSkip = m_aSkip[nEntry];
    for (size_t p = 0; p + nText <= nSubject;) {
        const uint32_t c = Unit(pszSubject[p + nText - 1]);
        if (c < 128 && aSkip[c]) {
            p += aSkip[c];
            continue;
        }
        if (OccursAt(nEntry, pszSubject + p)) return true;
        ++p;
    }
    return false;
}

int LogFilterList::FirstOccurring(const wchar_t* pszSubject, size_t nSubject, size_t nReadable) const {
    // The whole-list scan moves by up to the shortest text's length a step, but pays for
    // its table at each; a few entries are faster each in turn: on long subjects (and where
    // the shortest text is short) sixteen positions a step, on short ones by their skips.
    if (m_nCount <= kFewEntries && (nSubject >= kLongSubject || m_oMatcher.nWindow < 3))
        return FirstOccurringOfFew(pszSubject, nSubject, nReadable);
    if (m_nCount <= kSkipEntries) {
        for (uint32_t e = 0; e < m_nCount; ++e) {
            if (OccursInShort(e, pszSubject, nSubject)) return (int)e;
        }
        return -1;
    }
    return FirstOccurringOfMany(pszSubject, nSubject);
}

int LogFilterList::FirstOccurringOfFew(const wchar_t* pszSubject, size_t nSubject, size_t nReadable) const {
    // A run of characters at a time, so that the masks stay small for any length; a run
    // reaches as far past its positions as the longest text, so that texts starting at
    // them fit.
    const size_t kPositions = kKeyRunChars - (sizeof(LogFilterEntry::szText) / sizeof(wchar_t) - 2);
    const size_t nWindow = m_oMatcher.nWindow;
    KeyMasks masks;
    uint32_t uBest = m_nCount;
    for (size_t nBase = 0; uBest > 0 && nWindow && nBase + nWindow <= nSubject; nBase += kPositions) {
        const size_t nLeft = nSubject - nBase;
        const size_t nRun = nLeft < kPositions + m_nLongest - 1 ? nLeft : kPositions + m_nLongest - 1;
        FindKeys(pszSubject + nBase, nRun, nReadable - nBase, m_aFirstKey, m_aLastKey, uBest, masks);
        // Entries in list order, and only those before the one found in an earlier run.
        for (uint32_t e = 0; e < uBest; ++e) {
            const size_t nLength = m_aLength[e];
            if (nLength == 0 || nLength > nLeft) continue;
            const size_t nPositions = nLeft - nLength + 1 < kPositions ? nLeft - nLength + 1 : kPositions;
            // Position p holds a candidate when its key is the first and that of p + nLength
            // - 1 the last: the last keys' bits from there on, sixteen at a time.
            const size_t nAhead = (nLength - 1) / 16;
            const uint32_t nShift = (uint32_t)((nLength - 1) % 16);
            const uint16_t* pFirst = masks.aFirst[e];
            const uint16_t* pLast = masks.aLast[e];
            bool bFound = false;
            for (size_t b = 0; 16 * b < nPositions && !bFound; ++b) {
                const uint32_t uLast = (pLast[b + nAhead] | (uint32_t)pLast[b + nAhead + 1] << 16) >> nShift;
                uint32_t uCandidates = pFirst[b] & uLast;
                if (nPositions - 16 * b < 16) uCandidates &= (1u << (nPositions - 16 * b)) - 1;
                for (; uCandidates; uCandidates &= uCandidates - 1) {
                    if (OccursAt(e, pszSubject + nBase + 16 * b + (size_t)__builtin_ctz(uCandidates))) {
                        bFound = true;
                        break;
                    }
                }
            }
            if (bFound) {
                uBest = e;
                break;
            }
        }
    }
    return uBest == m_nCount ? -1 : (int)uBest;
}

int LogFilterList::FirstOccurringOfMany(const wchar_t* pszSubject, size_t nSubject) const {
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
    const size_t n = KezWcslen(pszSubject);
    return list.FirstOccurring(pszSubject, n, n);
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject, size_t nReadable) {
    uint32_t nEntries = list.Count();
    if (nEntries == 0) return true;
    int nDeciding = list.FirstOccurring(pszSubject, nSubject, nReadable);
    if (nDeciding >= 0) return list.At((uint32_t)nDeciding).bInclude;
    return !list.At(nEntries - 1).bInclude;
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject) {
    return TestFilterList(list, pszSubject, nSubject, nSubject);
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject) {
    if (!pszSubject) pszSubject = L"";
    return TestFilterList(list, pszSubject, KezWcslen(pszSubject));
}
