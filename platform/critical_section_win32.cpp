/*
 * Wraps a heap-allocated Windows critical section, which stays at one address from
 * OsNewCriticalSection to OsDeleteCriticalSection, as the system requires. Enter and leave use the
 * pointer unchecked, so it must not be null.
 */
#include "critical_section.h"
#include "win32_api.h"

struct OsCriticalSection {
    Win32CriticalSection section;
};

OsCriticalSection* OsNewCriticalSection() {
    OsCriticalSection* pSection = new OsCriticalSection;
    InitializeCriticalSection(&pSection->section);
    return pSection;
}

void OsDeleteCriticalSection(OsCriticalSection* pSection) {
    if (!pSection) return;
    DeleteCriticalSection(&pSection->section);
    delete pSection;
}

void OsEnterCriticalSection(OsCriticalSection* pSection) { EnterCriticalSection(&pSection->section); }

void OsLeaveCriticalSection(OsCriticalSection* pSection) { LeaveCriticalSection(&pSection->section); }
