// The process-wide set of host listeners, and delivery of a line to the first of them.
#ifndef KEZTRACE2_TRACE_LISTENER_REGISTRY_H
#define KEZTRACE2_TRACE_LISTENER_REGISTRY_H

#include <stdint.h>

#include "read_write_gate.h"
#include "trace_log.h"

// Listener pointers without duplicates, lowest address first (compared as unsigned
// numbers). The storage grows on the heap when a listener is added and is never shrunk.
// Not synchronised: the registry's gate guards it.
class CLogListenerSet {
public:
    CLogListenerSet() : m_ppItems(0), m_nCount(0), m_nCapacity(0) {}
    ~CLogListenerSet() { delete[] m_ppItems; }

    void Insert(IKezLogCallback* pListener);
    void Erase(IKezLogCallback* pListener);
    uint32_t Count() const { return m_nCount; }
    IKezLogCallback* First() const { return m_nCount ? m_ppItems[0] : 0; }
    IKezLogCallback* At(uint32_t i) const { return m_ppItems[i]; }

private:
    CLogListenerSet(const CLogListenerSet&);
    CLogListenerSet& operator=(const CLogListenerSet&);

    // The position of pListener, or where it would be inserted.
    uint32_t LowerBound(IKezLogCallback* pListener) const;

    IKezLogCallback** m_ppItems;
    uint32_t m_nCount;
    uint32_t m_nCapacity;
};

// The set and the gate that guards it. Deliveries are readers; Add and Remove are writers,
// so Remove returns only when no call into the removed listener is in progress. A listener
// must not Add or Remove from inside OnLog (its own thread is a reader then).
// Members are destroyed in reverse order: the gate is closed before the set is freed.
class CLogListenerRegistry {
public:
    void Add(IKezLogCallback* pListener);
    void Remove(IKezLogCallback* pListener);
    // Hands the line to the listener with the lowest address, if there is one.
    void Deliver(unsigned int uLevel, const wchar_t* pszLine);

private:
    CLogListenerSet m_oListeners;
    CReadWriteGate m_oGate;
};

#endif
