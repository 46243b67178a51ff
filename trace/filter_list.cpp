#include "filter_list.h"

#include "../platform/crt.h"

namespace {

inline bool IsAscii(wchar_t c) { return (unsigned)c < 0x80u; }
inline wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + (L'a' - L'A')) : c; }

// How the characters at pszAt compare with the text.
enum Likeness { kDiffers, kEqual, kAskRuntime };

// Two ASCII characters are compared by folding A-Z, which is what the runtime's comparison
// does with them; a pair with a character beyond ASCII is left to the runtime.
inline Likeness CompareAt(const wchar_t* pszAt, const PreparedFilterText& text) {
    bool bBeyondAscii = false;
    for (uint32_t i = 0; i < text.nLength; ++i) {
        const wchar_t c = pszAt[i];
        const wchar_t t = text.szFolded[i];
        if (IsAscii(c) && IsAscii(t)) {
            if (FoldAscii(c) != t) return kDiffers;
        } else {
            bBeyondAscii = true;
        }
    }
    return bBeyondAscii ? kAskRuntime : kEqual;
}

// Every position where the text fits is tried, the last one included (an entry as long as
// the subject occurs when it equals the subject), but a scan in the manner of Horspool
// passes over those where the character under the text's end rules it out.
bool Occurs(const LogFilterEntry& entry, const PreparedFilterText& text, const wchar_t* pszSubject, size_t nSubject) {
    const size_t nText = text.nLength;
    if (nText == 0 || nText > nSubject) return false;
    const wchar_t* const pszLast = pszSubject + (nSubject - nText);
    for (const wchar_t* p = pszSubject; p <= pszLast;) {
        const wchar_t c = p[nText - 1];
        if (IsAscii(c)) {
            const uint32_t nSkip = text.aSkip[c];
            if (nSkip) {
                p += nSkip;
                continue;
            }
        }
        switch (CompareAt(p, text)) {
        case kDiffers: break;
        case kEqual: return true;
        case kAskRuntime:
            if (KezWcsnicmp(p, entry.szText, nText) == 0) return true;
            break;
        }
        // A character beyond ASCII might equal any of the text's: one step only.
        p += IsAscii(c) ? text.nMatchShift : 1;
    }
    return false;
}

void Prepare(const wchar_t* pszText, PreparedFilterText& text, uint32_t nMax) {
    uint32_t n = 0;
    for (; n < nMax && pszText[n]; ++n) text.szFolded[n] = FoldAscii(pszText[n]);
    text.szFolded[n] = 0;
    text.nLength = n;
    // The step for a character is the distance from the text's end of its last occurrence
    // before the last character, or the whole length; a text character beyond ASCII might
    // equal any character.
    uint8_t aShift[128];
    uint32_t nMaxShift = n ? n : 1;
    for (uint32_t j = 0; j + 1 < n; ++j) {
        if (!IsAscii(text.szFolded[j])) nMaxShift = n - 1 - j;
    }
    for (uint32_t c = 0; c < 128; ++c) aShift[c] = (uint8_t)nMaxShift;
    for (uint32_t j = 0; j + 1 < n; ++j) {
        const wchar_t t = text.szFolded[j];
        if (IsAscii(t) && n - 1 - j < aShift[t]) aShift[t] = (uint8_t)(n - 1 - j);
    }
    // Looked up by the subject's character as it is: both cases of a letter step alike.
    const wchar_t cLast = n ? text.szFolded[n - 1] : 0;
    for (uint32_t c = 0; c < 128; ++c) {
        const wchar_t f = FoldAscii((wchar_t)c);
        text.aSkip[c] = (!IsAscii(cLast) || f == cLast) ? 0 : aShift[f];
    }
    text.nMatchShift = IsAscii(cLast) ? aShift[cLast] : 1;
}

int FirstOccurring(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject) {
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (Occurs(list.At(i), list.PreparedAt(i), pszSubject, nSubject)) return (int)i;
    }
    return -1;
}

}  // namespace

bool LogFilterList::Append(const LogFilterEntry& entry) {
    if (m_nCount >= kMaxFilterEntries) return false;
    LogFilterEntry& stored = m_aEntries[m_nCount];
    stored = entry;
    // The last character always terminates, whatever the caller passed.
    const uint32_t nMax = sizeof(stored.szText) / sizeof(stored.szText[0]) - 1;
    stored.szText[nMax] = 0;
    Prepare(stored.szText, m_aPrepared[m_nCount], nMax);
    ++m_nCount;
    return true;
}

bool LogFilterList::SameAs(const LogFilterList& other) const {
    if (m_nCount != other.m_nCount) return false;
    for (uint32_t i = 0; i < m_nCount; ++i) {
        if (m_aEntries[i].bInclude != other.m_aEntries[i].bInclude) return false;
        if (m_aPrepared[i].nLength != other.m_aPrepared[i].nLength) return false;
        for (uint32_t c = 0; c < m_aPrepared[i].nLength; ++c) {
            if (m_aEntries[i].szText[c] != other.m_aEntries[i].szText[c]) return false;
        }
    }
    return true;
}

int FirstOccurringEntry(const LogFilterList& list, const wchar_t* pszSubject) {
    if (!pszSubject) pszSubject = L"";
    return FirstOccurring(list, pszSubject, KezWcslen(pszSubject));
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject) {
    uint32_t nEntries = list.Count();
    if (nEntries == 0) return true;
    int nDeciding = FirstOccurring(list, pszSubject, nSubject);
    if (nDeciding >= 0) return list.At((uint32_t)nDeciding).bInclude;
    return !list.At(nEntries - 1).bInclude;
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject) {
    if (!pszSubject) pszSubject = L"";
    return TestFilterList(list, pszSubject, KezWcslen(pszSubject));
}
