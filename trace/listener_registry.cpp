#include "listener_registry.h"

#include "platform/unwind_guard.h"

namespace {

const uint32_t kFirstCapacity = 4;

inline uintptr_t AddressOf(IKezLogCallback* p) { return reinterpret_cast<uintptr_t>(p); }

// One call into a listener, and the read section that it ends.
struct Delivery {
    IKezLogCallback* pListener;
    unsigned int uLevel;
    const wchar_t* pszLine;
    CVersionGate* pGate;
    uint32_t uTicket;
};

void CallOnLog(void* pContext) {
    const Delivery* p = static_cast<const Delivery*>(pContext);
    p->pListener->OnLog(p->uLevel, p->pszLine);
}

void EndReadSection(void* pContext) {
    const Delivery* p = static_cast<const Delivery*>(pContext);
    p->pGate->EndRead(p->uTicket);
}

}  // namespace

uint32_t CLogListenerSet::LowerBound(IKezLogCallback* pListener) const {
    uint32_t lo = 0;
    uint32_t hi = m_nCount;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (AddressOf(m_ppItems[mid]) < AddressOf(pListener))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool CLogListenerSet::CopyFrom(const CLogListenerSet& other) {
    delete[] m_ppItems;
    m_ppItems = 0;
    m_nCount = 0;
    m_nCapacity = 0;
    if (other.m_nCount == 0) return true;
    // Room for one more, the common next step.
    IKezLogCallback** ppItems = new IKezLogCallback*[other.m_nCount + 1];
    if (!ppItems) return false;
    for (uint32_t i = 0; i < other.m_nCount; ++i) ppItems[i] = other.m_ppItems[i];
    m_ppItems = ppItems;
    m_nCount = other.m_nCount;
    m_nCapacity = other.m_nCount + 1;
    return true;
}

bool CLogListenerSet::Contains(IKezLogCallback* pListener) const {
    uint32_t pos = LowerBound(pListener);
    return pos < m_nCount && m_ppItems[pos] == pListener;
}

bool CLogListenerSet::Insert(IKezLogCallback* pListener) {
    uint32_t pos = LowerBound(pListener);
    if (pos < m_nCount && m_ppItems[pos] == pListener) return true;
    if (m_nCount == m_nCapacity) {
        uint32_t nCapacity = m_nCapacity ? m_nCapacity * 2 : kFirstCapacity;
        IKezLogCallback** ppItems = new IKezLogCallback*[nCapacity];
        if (!ppItems) return false;
        for (uint32_t i = 0; i < m_nCount; ++i) ppItems[i] = m_ppItems[i];
        delete[] m_ppItems;
        m_ppItems = ppItems;
        m_nCapacity = nCapacity;
    }
    for (uint32_t i = m_nCount; i > pos; --i) m_ppItems[i] = m_ppItems[i - 1];
    m_ppItems[pos] = pListener;
    ++m_nCount;
    return true;
}

void CLogListenerSet::Erase(IKezLogCallback* pListener) {
    uint32_t pos = LowerBound(pListener);
    if (pos >= m_nCount || m_ppItems[pos] != pListener) return;
    for (uint32_t i = pos + 1; i < m_nCount; ++i) m_ppItems[i - 1] = m_ppItems[i];
    --m_nCount;
}

void CLogListenerRegistry::DeliverAndEndRead(uint32_t uTicket, unsigned int uLevel, const wchar_t* pszLine) {
    const CLogListenerSet* pSet = CVersionGate::ReadVersion(&m_pSet);
    // Only the lowest address hears the line; the others wait their turn.
    IKezLogCallback* pFirst = pSet ? pSet->First() : 0;
    if (!pFirst) {
        m_pGate->EndRead(uTicket);
        return;
    }
    Delivery delivery = {pFirst, uLevel, pszLine, m_pGate, uTicket};
    KezCallWithCleanup(&CallOnLog, &EndReadSection, &delivery);
}

void CLogListenerRegistry::Replace(CLogListenerSet* pNew) {
    if (pNew && pNew->Count() == 0) {
        delete pNew;
        pNew = 0;
    }
    CLogListenerSet* pOld = CVersionGate::PublishVersion(&m_pSet, pNew);
    // Deliveries that began before the publication may still use the old set and call its
    // listeners; those that begin now see the new one.
    m_pGate->WaitForReaders();
    delete pOld;
}

void CLogListenerRegistry::Add(IKezLogCallback* pListener) {
    if (!pListener) return;
    m_pGate->BeginWrite();
    const CLogListenerSet* pOld = m_pSet;  // only writers change it, one at a time
    if (!pOld || !pOld->Contains(pListener)) {
        CLogListenerSet* pNew = new CLogListenerSet;
        // Out of memory: the listener is not added; nothing is reported.
        if (pNew && (!pOld || pNew->CopyFrom(*pOld)) && pNew->Insert(pListener))
            Replace(pNew);
        else
            delete pNew;
    }
    m_pGate->EndWrite();
}

void CLogListenerRegistry::Remove(IKezLogCallback* pListener) {
    m_pGate->BeginWrite();
    // Absent: nothing to wait for. A removal of the same listener that is still waiting
    // holds the writer lock, so this one cannot return before that wait is over.
    const CLogListenerSet* pOld = m_pSet;
    if (pOld && pListener && pOld->Contains(pListener)) {
        CLogListenerSet* pNew = new CLogListenerSet;
        if (pNew && pNew->CopyFrom(*pOld)) {
            pNew->Erase(pListener);
            Replace(pNew);
        } else {
            // Out of memory: the listener still has to go. With no set published and the
            // old readers gone, the old set is nobody's and may change in place.
            delete pNew;
            CLogListenerSet* pSet = CVersionGate::PublishVersion(&m_pSet, (CLogListenerSet*)0);
            m_pGate->WaitForReaders();
            pSet->Erase(pListener);
            if (pSet->Count() == 0) {
                delete pSet;
                pSet = 0;
            }
            CVersionGate::PublishVersion(&m_pSet, pSet);
        }
    }
    m_pGate->EndWrite();
}
