// A re-entrant mutual-exclusion lock (a Windows critical section, or its stand-in).
#ifndef KEZTRACE2_PLATFORM_CRITICAL_SECTION_H
#define KEZTRACE2_PLATFORM_CRITICAL_SECTION_H

struct OsCriticalSection;

// Allocates and initialises a critical section; null when memory runs out.
OsCriticalSection* OsNewCriticalSection();
// Deletes and frees it; null is ignored.
void OsDeleteCriticalSection(OsCriticalSection* pSection);
// The owning thread may enter again; each enter needs its leave.
void OsEnterCriticalSection(OsCriticalSection* pSection);
void OsLeaveCriticalSection(OsCriticalSection* pSection);

#endif
