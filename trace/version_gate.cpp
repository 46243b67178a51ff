#include "version_gate.h"

#include "platform/os_wrappers.h"

namespace {

// A writer looks again at once this many times, then yields the processor this many times,
// then sleeps a millisecond between looks: readers leave within microseconds as a rule.
const uint32_t kSpinLooks = 16;
const uint32_t kYieldLooks = 64;

inline void PauseBriefly() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#else
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
#endif
}

}  // namespace

CVersionGate::CVersionGate() : m_uPhase(0), m_uTicketEra(0), m_aSlots() {}

CVersionGate::~CVersionGate() {}

bool CVersionGate::Drained(uint32_t uSet) {
    Slot* pSlots = m_aSlots;
    // Exits first, entries after, all sequentially consistent: an exit counted here was
    // preceded by its entry, which the second pass then counts too.
    uint32_t uLeft = 0;
    for (uint32_t i = 0; i < kSlots; ++i) uLeft += __atomic_load_n(&pSlots[i].aLeft[uSet], __ATOMIC_SEQ_CST);
    uint32_t uEntered = 0;
    for (uint32_t i = 0; i < kSlots; ++i) uEntered += __atomic_load_n(&pSlots[i].aEntered[uSet], __ATOMIC_SEQ_CST);
    return uEntered == uLeft;
}

void CVersionGate::WaitUntilDrained(uint32_t uSet) {
    for (uint32_t nLooks = 0; !Drained(uSet); ++nLooks) {
        if (nLooks < kSpinLooks) {
            for (int i = 0; i < 32; ++i) PauseBriefly();
        } else {
            OsSleep(nLooks < kSpinLooks + kYieldLooks ? 0 : 1);
        }
    }
}

void CVersionGate::WaitForReaders() {
    // Only writers change the phase, and they are serialised.
    const uint32_t uPhase = __atomic_load_n(&m_uPhase, __ATOMIC_RELAXED);
    const uint32_t uCurrent = uPhase & 1u;
    // Late readers that took the other set before the previous flip.
    WaitUntilDrained(uCurrent ^ 1u);
    // New readers go to the drained set from here on; the current one only empties.
    __atomic_store_n(&m_uPhase, uPhase + 1u, __ATOMIC_SEQ_CST);
    WaitUntilDrained(uCurrent);
}

void CVersionGate::ForgetReadersInChild() {
    for (uint32_t i = 0; i < kSlots; ++i) {
        for (uint32_t uSet = 0; uSet < 2; ++uSet) {
            const uint32_t uEntered = __atomic_load_n(&m_aSlots[i].aEntered[uSet], __ATOMIC_RELAXED);
            __atomic_store_n(&m_aSlots[i].aLeft[uSet], uEntered, __ATOMIC_RELAXED);
        }
    }
    __atomic_store_n(&m_uTicketEra, m_uTicketEra + kTicketPlaceMask + 1, __ATOMIC_SEQ_CST);
    m_oWriterLock.ReplaceInChild();
}
