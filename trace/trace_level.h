// The threshold and its test, the first step of every trace line.
#ifndef KEZTRACE2_TRACE_TRACE_LEVEL_H
#define KEZTRACE2_TRACE_TRACE_LEVEL_H

#include <stdint.h>

// The threshold: a message passes when its level is at most this. 1 at load. One 32-bit
// value, read and written with relaxed atomic access and no gate.
extern uint32_t g_uTraceLevel;

// One comparison, no lock.
inline bool TraceLevelPasses(unsigned int uLevel) {
    return uLevel <= __atomic_load_n(&g_uTraceLevel, __ATOMIC_RELAXED);
}

#endif
