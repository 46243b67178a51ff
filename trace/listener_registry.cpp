#include "listener_registry.h"

namespace {

const uint32_t kFirstCapacity = 4;

inline uintptr_t AddressOf(IKezLogCallback* p) { return reinterpret_cast<uintptr_t>(p); }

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

void CLogListenerSet::Insert(IKezLogCallback* pListener) {
    uint32_t pos = LowerBound(pListener);
    if (pos < m_nCount && m_ppItems[pos] == pListener) return;
    if (m_nCount == m_nCapacity) {
        uint32_t nCapacity = m_nCapacity ? m_nCapacity * 2 : kFirstCapacity;
        IKezLogCallback** ppItems = new IKezLogCallback*[nCapacity];
        for (uint32_t i = 0; i < m_nCount; ++i) ppItems[i] = m_ppItems[i];
        delete[] m_ppItems;
        m_ppItems = ppItems;
        m_nCapacity = nCapacity;
    }
    for (uint32_t i = m_nCount; i > pos; --i) m_ppItems[i] = m_ppItems[i - 1];
    m_ppItems[pos] = pListener;
    ++m_nCount;
}

void CLogListenerSet::Erase(IKezLogCallback* pListener) {
    uint32_t pos = LowerBound(pListener);
    if (pos >= m_nCount || m_ppItems[pos] != pListener) return;
    for (uint32_t i = pos + 1; i < m_nCount; ++i) m_ppItems[i - 1] = m_ppItems[i];
    --m_nCount;
}

void CLogListenerRegistry::Add(IKezLogCallback* pListener) {
    if (!pListener) return;
    m_oGate.BeginWrite();
    m_oListeners.Insert(pListener);
    m_oGate.EndWrite();
}

void CLogListenerRegistry::Remove(IKezLogCallback* pListener) {
    m_oGate.BeginWrite();
    m_oListeners.Erase(pListener);
    m_oGate.EndWrite();
}

void CLogListenerRegistry::Deliver(unsigned int uLevel, const wchar_t* pszLine) {
    m_oGate.BeginRead();
    // Only the lowest address hears the line; the others wait their turn.
    IKezLogCallback* pFirst = m_oListeners.First();
    if (pFirst) pFirst->OnLog(uLevel, pszLine);
    m_oGate.EndRead();
}
