#include "filter_list.h"

#include "../platform/crt.h"

namespace {

inline bool IsAscii(wchar_t c) { return (unsigned)c < 0x80u; }
inline wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + (L'a' - L'A')) : c; }
inline wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? (wchar_t)(c - (L'a' - L'A')) : c; }

// True when the characters at pszAt may equal the text for the runtime's comparison. Two
// ASCII characters that differ after folding A-Z differ for it too, so only pairs of ASCII
// characters are ruled out here; whatever survives is confirmed by the runtime.
inline bool MayMatchAt(const wchar_t* pszAt, const PreparedFilterText& text) {
    for (uint32_t i = 1; i < text.nLength; ++i) {
        const wchar_t c = pszAt[i];
        const wchar_t t = text.szFolded[i];
        if (IsAscii(c) && IsAscii(t) && FoldAscii(c) != t) return false;
    }
    return true;
}

bool Occurs(const LogFilterEntry& entry, const PreparedFilterText& text, const wchar_t* pszSubject, size_t nSubject) {
    const size_t nText = text.nLength;
    if (nText == 0 || nText > nSubject) return false;
    const wchar_t cLower = text.cFirstLower;
    const wchar_t cUpper = text.cFirstUpper;
    const bool bFirstAscii = IsAscii(cLower);
    // Every position where the text fits, the last one included: an entry as long as the
    // subject occurs when it equals the subject.
    const wchar_t* const pszLast = pszSubject + (nSubject - nText);
    for (const wchar_t* p = pszSubject; p <= pszLast; ++p) {
        const wchar_t c = *p;
        // The quick skip: most positions fail on their first character.
        if (c != cLower && c != cUpper && bFirstAscii && IsAscii(c)) continue;
        if (!MayMatchAt(p, text)) continue;
        if (KezWcsnicmp(p, entry.szText, nText) == 0) return true;
    }
    return false;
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
    PreparedFilterText& text = m_aPrepared[m_nCount];
    uint32_t n = 0;
    for (; n < nMax && stored.szText[n]; ++n) text.szFolded[n] = FoldAscii(stored.szText[n]);
    text.szFolded[n] = 0;
    text.nLength = n;
    text.cFirstLower = FoldAscii(stored.szText[0]);
    text.cFirstUpper = UpperAscii(text.cFirstLower);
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
