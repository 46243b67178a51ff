// The process-wide set of host listeners, and delivery of a line to the first of them.
#ifndef KEZTRACE2_TRACE_LISTENER_REGISTRY_H
#define KEZTRACE2_TRACE_LISTENER_REGISTRY_H

#include <stdint.h>

#include "trace_log.h"
#include "version_gate.h"

// Listener pointers without duplicates, lowest address first (compared as unsigned
// numbers). The storage grows on the heap when a listener is added and is never shrunk.
// Not synchronised: the registry publishes each set whole and never changes it afterwards.
class CLogListenerSet {
public:
    CLogListenerSet() : m_ppItems(0), m_nCount(0), m_nCapacity(0) {}
    ~CLogListenerSet() { delete[] m_ppItems; }

    // False when memory ran out; the set is then empty.
    bool CopyFrom(const CLogListenerSet& other);
    // False when memory ran out; the set is then unchanged.
    bool Insert(IKezLogCallback* pListener);
    void Erase(IKezLogCallback* pListener);
    bool Contains(IKezLogCallback* pListener) const;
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

// The current set, replaced whole under a version gate. Deliveries read it inside a read
// section; Add and Remove publish a changed copy and wait out the sections already begun
// before they free the old one, so Remove returns only when no call into the removed
// listener is in progress or can still start. A listener must not Add or Remove from inside
// OnLog (its own thread is inside a read section then).
class CLogListenerRegistry {
public:
    explicit CLogListenerRegistry(CVersionGate* pGate) : m_pGate(pGate), m_pSet(0) {}
    // No reader may be inside any more; the listeners themselves are not touched.
    ~CLogListenerRegistry() { delete m_pSet; }

    void Add(IKezLogCallback* pListener);
    void Remove(IKezLogCallback* pListener);
    // Hands the line to the listener with the lowest address, if there is one.
    void Deliver(unsigned int uLevel, const wchar_t* pszLine) {
        DeliverAndEndRead(m_pGate->BeginRead(), uLevel, pszLine);
    }
    // The same for a caller inside the read section uTicket of the registry's gate, which
    // ends here on every way out of OnLog: a return, an exception or a thread cancellation
    // passing through on its way to the host's handler.
    void DeliverAndEndRead(uint32_t uTicket, unsigned int uLevel, const wchar_t* pszLine);

private:
    CLogListenerRegistry(const CLogListenerRegistry&);
    CLogListenerRegistry& operator=(const CLogListenerRegistry&);

    // Publishes pNew (null: the empty set) and frees the set it replaces once no reader can
    // hold it. As writer of the gate.
    void Replace(CLogListenerSet* pNew);

    CVersionGate* m_pGate;
    CLogListenerSet* m_pSet;  // null while empty
};

#endif
