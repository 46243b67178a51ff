// A readers-writer gate: many readers inside at once, or one writer alone.
//
// An auto-reset event is a single token meaning "the guarded data is free". The first
// reader takes it on behalf of all readers, later readers only count themselves in, and
// the last reader to leave puts it back; a writer takes it for itself alone. Readers that
// arrive while others are inside enter at once, also while a writer waits (no writer
// preference), so a reader may enter again from inside. Never call BeginWrite while inside
// the same gate in either role: that wait never ends.
#ifndef KEZTRACE2_TRACE_READ_WRITE_GATE_H
#define KEZTRACE2_TRACE_READ_WRITE_GATE_H

#include <stdint.h>

#include "../platform/os_types.h"
#include "section_lock.h"

class CReadWriteGate {
public:
    CReadWriteGate();
    ~CReadWriteGate();

    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();

private:
    CReadWriteGate(const CReadWriteGate&);
    CReadWriteGate& operator=(const CReadWriteGate&);

    CSectionLock m_oLock;    // guards m_nReaders; never held while waiting for the token
    OsHandle m_hFreeEvent;   // signalled exactly when the guarded data is free
    int32_t m_nReaders;
};

#endif
