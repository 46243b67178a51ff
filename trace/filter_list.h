// Module and content filter lists: ordered include/exclude entries matched as substrings
// without regard to case.
#ifndef KEZTRACE2_TRACE_FILTER_LIST_H
#define KEZTRACE2_TRACE_FILTER_LIST_H

#include <stdint.h>

struct LogFilterEntry {
    bool bInclude;          // true: include entry; false: exclude entry
    wchar_t szText[128];    // never empty, NUL-terminated
};

const uint32_t kMaxFilterEntries = 100;

// At most kMaxFilterEntries entries in the order they were appended. Not synchronised: the
// configuration gate guards the process-wide lists.
class LogFilterList {
public:
    LogFilterList() : m_nCount(0) {}

    void Clear() { m_nCount = 0; }
    // False (and no change) when the list is full.
    bool Append(const LogFilterEntry& entry);
    uint32_t Count() const { return m_nCount; }
    const LogFilterEntry& At(uint32_t i) const { return m_aEntries[i]; }

private:
    uint32_t m_nCount;
    LogFilterEntry m_aEntries[kMaxFilterEntries];
};

// True when the subject passes: an empty list passes everything; otherwise the first entry
// whose text occurs in the subject decides by its kind, and when none occurs the subject
// passes exactly when the last entry is an exclude entry.
bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject);

// The index of the first entry whose text occurs in the subject (the one that decides), or
// -1 when none does. A null subject is the empty one.
int FirstOccurringEntry(const LogFilterList& list, const wchar_t* pszSubject);

#endif
