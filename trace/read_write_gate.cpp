#include "read_write_gate.h"

#include "../platform/os_wrappers.h"

CReadWriteGate::CReadWriteGate() : m_nReaders(0) {
    m_hFreeEvent = OsCreateEvent(0, false, true, 0);
}

CReadWriteGate::~CReadWriteGate() { OsCloseHandle(m_hFreeEvent); }

void CReadWriteGate::BeginRead() {
    m_oLock.Lock();
    if (m_nReaders == 0) {
        // First reader: take the token for all readers, without holding the lock while waiting.
        m_oLock.Unlock();
        OsWaitForSingleObject(m_hFreeEvent, kOsInfinite);
        m_oLock.Lock();
    }
    ++m_nReaders;
    m_oLock.Unlock();
}

void CReadWriteGate::EndRead() {
    CSectionLockGuard guard(&m_oLock);
    if (m_nReaders != 0) {
        if (--m_nReaders == 0) OsSetEvent(m_hFreeEvent);
    } else {
        // Unmatched: give the token back; setting a signalled event does not double it.
        OsSetEvent(m_hFreeEvent);
    }
}

void CReadWriteGate::BeginWrite() { OsWaitForSingleObject(m_hFreeEvent, kOsInfinite); }

void CReadWriteGate::EndWrite() {
    CSectionLockGuard guard(&m_oLock);
    if (m_nReaders == 0) OsSetEvent(m_hFreeEvent);
}
