// A critical-section lock and its scoped guard.
#ifndef KEZTRACE2_TRACE_SECTION_LOCK_H
#define KEZTRACE2_TRACE_SECTION_LOCK_H

#include "platform/critical_section.h"

// Owns one platform critical section. The owning thread may lock again; every Lock needs
// its Unlock.
class CSectionLock {
public:
    CSectionLock();
    virtual ~CSectionLock();

    void Lock();
    void Unlock();
    // In the child of fork(): a fresh, free lock in place of one that a thread left behind
    // may hold. The old one is abandoned, never destroyed.
    void ReplaceInChild();

private:
    CSectionLock(const CSectionLock&);
    CSectionLock& operator=(const CSectionLock&);

    OsCriticalSection* m_pSection;
};

// Holds a CSectionLock for the length of a scope.
class CSectionLockGuard {
public:
    explicit CSectionLockGuard(CSectionLock* pLock) : m_pLock(pLock) { m_pLock->Lock(); }
    ~CSectionLockGuard() { m_pLock->Unlock(); }

private:
    CSectionLockGuard(const CSectionLockGuard&);
    CSectionLockGuard& operator=(const CSectionLockGuard&);

    CSectionLock* m_pLock;
};

#endif
