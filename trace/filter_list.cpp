#include "filter_list.h"

#include "../platform/crt.h"

bool LogFilterList::Append(const LogFilterEntry& entry) {
    if (m_nCount >= kMaxFilterEntries) return false;
    m_aEntries[m_nCount++] = entry;
    return true;
}

namespace {

inline bool IsAscii(wchar_t c) { return (unsigned)c < 0x80u; }
inline wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + (L'a' - L'A')) : c; }

bool Occurs(const wchar_t* pszText, const wchar_t* pszSubject, size_t nSubject) {
    size_t nText = KezWcslen(pszText);
    if (nText == 0 || nText > nSubject) return false;
    // Two ASCII characters that differ after folding A-Z differ for the runtime's
    // comparison too, so most positions are passed over without calling it.
    const wchar_t first = pszText[0];
    const bool bFirstAscii = IsAscii(first);
    const wchar_t firstFolded = FoldAscii(first);
    // Every position where the text fits, the last one included: an entry as long as the
    // subject occurs when it equals the subject.
    for (size_t pos = 0; pos + nText <= nSubject; ++pos) {
        const wchar_t c = pszSubject[pos];
        if (bFirstAscii && IsAscii(c) && FoldAscii(c) != firstFolded) continue;
        if (KezWcsnicmp(pszSubject + pos, pszText, nText) == 0) return true;
    }
    return false;
}

}  // namespace

int FirstOccurringEntry(const LogFilterList& list, const wchar_t* pszSubject) {
    if (!pszSubject) pszSubject = L"";
    size_t nSubject = KezWcslen(pszSubject);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (Occurs(list.At(i).szText, pszSubject, nSubject)) return (int)i;
    }
    return -1;
}

bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject) {
    uint32_t nEntries = list.Count();
    if (nEntries == 0) return true;
    int nDeciding = FirstOccurringEntry(list, pszSubject);
    if (nDeciding >= 0) return list.At((uint32_t)nDeciding).bInclude;
    return !list.At(nEntries - 1).bInclude;
}
