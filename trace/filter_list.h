// Module and content filter lists: ordered include/exclude entries matched as substrings
// without regard to case.
#ifndef KEZTRACE2_TRACE_FILTER_LIST_H
#define KEZTRACE2_TRACE_FILTER_LIST_H

#include <stddef.h>
#include <stdint.h>

#include "filter_keys.h"

struct LogFilterEntry {
    bool bInclude;        // true: include entry; false: exclude entry
    wchar_t szText[128];  // never empty, NUL-terminated
};

const uint32_t kMaxFilterEntries = 100;

// The whole list searched at once, in the manner of Wu and Manber, over folded text: every
// entry is cut to the length of the shortest (the window); a table says, by the last two
// characters under the window (one for a window of one), how far the window may move on
// without passing an occurrence of any entry's cut text. Only where it may not move are the
// entries whose cut text ends in those characters compared, lowest index first. Built
// whenever an entry is appended; the scan costs about the same for 2 and for 100 entries.
// Lists of a few entries take plainer roads: on long subjects each entry in turn is looked
// for by its first and last character, sixteen positions at a time (FindKeys); on short
// ones up to three each in turn in the manner of Horspool, by the character under the text's end.
struct FilterMatcher {
    static const uint32_t kBuckets = 4096;
    uint32_t nWindow;  // 0: no entries
    uint32_t nBlock;   // characters hashed at a window's end: 1 or 2
    uint8_t aShift[kBuckets];
    // The entries to compare where the shift is 0: aBucketEntries[aBucketStart[h] ..
    // aBucketStart[h + 1]), ascending.
    uint16_t aBucketStart[kBuckets + 1];
    uint8_t aBucketEntries[kMaxFilterEntries];
};

// At most kMaxFilterEntries entries in the order they were appended. Not synchronised: the
// process-wide lists are published whole and never changed afterwards.
class LogFilterList {
public:
    LogFilterList() : m_nCount(0), m_nLongest(0) { m_oMatcher.nWindow = 0; }

    void Clear() {
        m_nCount = 0;
        m_nLongest = 0;
        m_oMatcher.nWindow = 0;
    }
    // False (and no change) when the list is full.
    bool Append(const LogFilterEntry& entry);
    uint32_t Count() const { return m_nCount; }
    const LogFilterEntry& At(uint32_t i) const { return m_aEntries[i]; }
    // Same entries in the same order.
    bool SameAs(const LogFilterList& other) const;

    // The index of the first entry whose text occurs in the subject, or -1. The characters
    // pszSubject[0 .. nReadable), nReadable >= nSubject, may be read.
    int FirstOccurring(const wchar_t* pszSubject, size_t nSubject, size_t nReadable) const;

private:
    // Up to this many entries each is looked for in turn; beyond, the whole list at once.
    static const uint32_t kFewEntries = kKeyTexts;
    // From this many characters on, a few entries are looked for each in turn.
    static const uint32_t kLongSubject = 48;
    // On shorter subjects, up to this many entries are looked for each in turn by their
    // skips; beyond, the whole-list scan is faster there.
    static const uint32_t kSkipEntries = 3;

    void Rebuild();
    void BuildSkips(uint32_t nEntry);
    bool OccursAt(uint32_t nEntry, const wchar_t* pszAt) const;
    bool OccursInShort(uint32_t nEntry, const wchar_t* pszSubject, size_t nSubject) const;
    int FirstOccurringOfFew(const wchar_t* pszSubject, size_t nSubject, size_t nReadable) const;
    int FirstOccurringOfMany(const wchar_t* pszSubject, size_t nSubject) const;

    uint32_t m_nCount;
    LogFilterEntry m_aEntries[kMaxFilterEntries];
    uint32_t m_aLength[kMaxFilterEntries];
    // The texts folded as the runtime's case-insensitive comparison folds them.
    wchar_t m_aFolded[kMaxFilterEntries][128];
    // The keys (filter_keys.h) of each folded text's first and last character.
    uint8_t m_aFirstKey[kMaxFilterEntries];
    uint8_t m_aLastKey[kMaxFilterEntries];
    uint32_t m_nLongest;
    // For the first kSkipEntries entries: by an ASCII character under the text's end, how
    // far the text may move on (0: compare here).
    uint8_t m_aSkip[kSkipEntries][128];
    FilterMatcher m_oMatcher;
};

// True when the subject passes: an empty list passes everything; otherwise the first entry
// whose text occurs in the subject decides by its kind, and when none occurs the subject
// passes exactly when the last entry is an exclude entry.
bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject);
// The same for a subject whose length is known.
bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject);
// The same for a subject inside a buffer whose characters pszSubject[0 .. nReadable) may all
// be read (nReadable >= nSubject): the test may then read a little past the subject's end,
// which is faster.
bool TestFilterList(const LogFilterList& list, const wchar_t* pszSubject, size_t nSubject, size_t nReadable);

// The index of the first entry whose text occurs in the subject (the one that decides), or
// -1 when none does. A null subject is the empty one.
int FirstOccurringEntry(const LogFilterList& list, const wchar_t* pszSubject);

#endif
