// Module and content filter lists: ordered include/exclude entries matched as substrings
// without regard to case.
#ifndef KEZTRACE2_TRACE_FILTER_LIST_H
#define KEZTRACE2_TRACE_FILTER_LIST_H

#include <stddef.h>
#include <stdint.h>

struct LogFilterEntry {
    bool bInclude;        // true: include entry; false: exclude entry
    wchar_t szText[128];  // never empty, NUL-terminated
};

const uint32_t kMaxFilterEntries = 100;

// What the filter test needs of an entry, worked out once when it is appended: the text's
// length, the text with A-Z folded to a-z, and how far the scan may move on by the ASCII
// character under the text's last character (0: it may be that character, so compare),
// never past a position where the text could occur; nMatchShift is the step after a
// comparison.
struct PreparedFilterText {
    uint32_t nLength;
    uint32_t nMatchShift;
    wchar_t szFolded[128];
    uint8_t aSkip[128];
};

// At most kMaxFilterEntries entries in the order they were appended. Not synchronised: the
// process-wide lists are published whole and never changed afterwards.
class LogFilterList {
public:
    LogFilterList() : m_nCount(0) {}

    void Clear() { m_nCount = 0; }
    // False (and no change) when the list is full.
    bool Append(const LogFilterEntry& entry);
    uint32_t Count() const { return m_nCount; }
    const LogFilterEntry& At(uint32_t i) const { return m_aEntries[i]; }
    const PreparedFilterText& PreparedAt(uint32_t i) const { return m_aPrepared[i]; }
    // Same entries in the same order.
    bool SameAs(const LogFilterList& other) const;

private:
    uint32_t m_nCount;
    LogFilterEntry m_aEntries[kMaxFilterEntries];
    PreparedFilterText m_aPrepared[kMaxFilterEntries];
};

// True when the subject passes: an empty list passes everything; otherwise the first entry
// whose text occurs in the subject decides by its kind, and when none occurs the subject
// passes exactly when the last entry is an exclude entry.
bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject);
// The same for a subject whose length is known.
bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject);

// The index of the first entry whose text occurs in the subject (the one that decides), or
// -1 when none does. A null subject is the empty one.
int FirstOccurringEntry(const LogFilterList& list, const wchar_t* pszSubject);

#endif
