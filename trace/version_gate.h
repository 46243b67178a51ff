// Read sections that never wait, and writers that wait out the sections already begun.
//
// Shared data that readers look at through the gate is published as a whole version behind
// one pointer (ReadVersion, PublishVersion). A reader brackets its use of a version with
// BeginRead and EndRead: two atomic additions to counters of its own cache line, no lock,
// no wait, no kernel call, whatever writers do. A writer builds a new version, publishes it,
// and WaitForReaders returns once every read section that began before the call has ended;
// then no reader can still hold the old version and the writer frees it. Readers that begin
// after the publication see the new version; they are waited for only when they begin
// before the writer's phase flip, a moment after the publication, so a stream of readers
// cannot keep a writer out. Writers are serialised by BeginWrite and EndWrite.
//
// The counters come in two sets chosen by the phase. WaitForReaders first waits until the
// set that new readers do not use has drained (late readers that read the phase before the
// previous flip), flips the phase so that new readers move to that set, then waits until
// the set they left has drained. A set has drained when the sum of its exit counts, read
// first, equals the sum of its entry counts, read after: every exit counted has its entry
// counted, so equal sums mean no counted reader is still inside, and a reader whose entry
// was not counted entered after the publication and sees the new version. Each thread picks
// its counters by where its stack lies, so threads rarely share a cache line and no
// per-thread state exists to set up or to clean up when a thread ends.
//
// Sections nest. Never call WaitForReaders from inside a read section of the same gate:
// that wait never ends.
//
// In the child of fork() only the forking thread lives, but the counts still hold the
// sections of the threads left behind. ForgetReadersInChild drains every set and starts a
// new era of tickets: a section that the forking thread itself had begun ends without
// counting, so in the child no section of the parent is ever waited for.
#ifndef KEZTRACE2_TRACE_VERSION_GATE_H
#define KEZTRACE2_TRACE_VERSION_GATE_H

#include <stdint.h>

#include "section_lock.h"

class CVersionGate {
public:
    CVersionGate();
    ~CVersionGate();

    // Returns the ticket that the matching EndRead needs.
    uint32_t BeginRead() {
        const uint32_t uSlot = SlotOfStack(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        const uint32_t uSet = __atomic_load_n(&m_uPhase, __ATOMIC_RELAXED) & 1u;
        // Sequentially consistent: ordered before the reader's load of a version.
        __atomic_fetch_add(&m_aSlots[uSlot].aEntered[uSet], 1u, __ATOMIC_SEQ_CST);
        return __atomic_load_n(&m_uTicketEra, __ATOMIC_RELAXED) | (uSlot * 2 + uSet);
    }
    void EndRead(uint32_t uTicket) {
        // Begun in the parent of this process: its entry was forgotten with it.
        if ((uTicket & ~kTicketPlaceMask) != __atomic_load_n(&m_uTicketEra, __ATOMIC_RELAXED)) return;
        const uint32_t uPlace = uTicket & kTicketPlaceMask;
        // Ordered after every use of the version the reader held.
        __atomic_fetch_add(&m_aSlots[uPlace >> 1].aLeft[uPlace & 1u], 1u, __ATOMIC_SEQ_CST);
    }

    void BeginWrite() { m_oWriterLock.Lock(); }
    void EndWrite() { m_oWriterLock.Unlock(); }
    // Only between BeginWrite and EndWrite, after the new version is published.
    void WaitForReaders();

    // Only in the child of fork(), before anything else runs there: see above. Writers that
    // were busy in other threads of the parent are gone too; their lock is replaced.
    void ForgetReadersInChild();

    // The version behind pp, for use inside a read section only.
    template <typename T>
    static T* ReadVersion(T* const* pp) {
        return __atomic_load_n(pp, __ATOMIC_SEQ_CST);
    }
    // Puts pNew in place and returns the version it replaces.
    template <typename T>
    static T* PublishVersion(T** pp, T* pNew) {
        return __atomic_exchange_n(pp, pNew, __ATOMIC_SEQ_CST);
    }

    // How many cache lines of counters readers spread over.
    static const uint32_t kSlots = 256;
    // The slot of a thread whose stack is at uStackAddress: a page of stack shares one.
    // Stacks lie at regular distances, and multiplying by the golden ratio spreads such a
    // progression evenly over the slots.
    static uint32_t SlotOfStack(uintptr_t uStackAddress) {
        return ((uint32_t)(uStackAddress >> 12) * 0x9E3779B1u) >> 24;
    }

private:
    CVersionGate(const CVersionGate&);
    CVersionGate& operator=(const CVersionGate&);

    static const uint32_t kLineBytes = 64;
    // A ticket is the era above the slot and set: slot * 2 + set below.
    static const uint32_t kTicketPlaceMask = kSlots * 2 - 1;
    // Entry and exit counts of both sets, alone on one cache line. The counts only grow and
    // wrap; their differences are what matters.
    struct alignas(kLineBytes) Slot {
        uint32_t aEntered[2];
        uint32_t aLeft[2];
    };
    static_assert(sizeof(Slot) == kLineBytes, "one slot per cache line");

    bool Drained(uint32_t uSet);
    void WaitUntilDrained(uint32_t uSet);

    // Read by every reader, written by writers only: on a line of its own.
    alignas(kLineBytes) uint32_t m_uPhase;
    // Changed only in a child of fork(); a multiple of kSlots * 2.
    uint32_t m_uTicketEra;
    // Zero before construction, so readers may enter as soon as the image is loaded.
    Slot m_aSlots[kSlots];
    CSectionLock m_oWriterLock;
};

#endif
