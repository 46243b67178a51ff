/*
 * Forwards locking to one platform critical section, which the object creates and deletes.
 */
#include "section_lock.h"

CSectionLock::CSectionLock() : m_pSection(OsNewCriticalSection()) {}

CSectionLock::~CSectionLock() {
    if (m_pSection) {
        OsDeleteCriticalSection(m_pSection);
        m_pSection = 0;
    }
}

void CSectionLock::Lock() { OsEnterCriticalSection(m_pSection); }

void CSectionLock::Unlock() { OsLeaveCriticalSection(m_pSection); }

// The pointer is swapped without synchronisation, so no other thread may be using the lock
// meanwhile.
void CSectionLock::ReplaceInChild() { m_pSection = OsNewCriticalSection(); }
