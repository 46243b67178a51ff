// The trace log's process-wide state.
#ifndef KEZTRACE2_TRACE_TRACE_GLOBALS_H
#define KEZTRACE2_TRACE_TRACE_GLOBALS_H

#include <stdint.h>

#include "filter_list.h"
#include "listener_registry.h"
#include "read_write_gate.h"
#include "trace_level.h"

// Which filter lists may hold entries (kModuleFilterInUse, kContentFilterInUse). A reload
// sets both bits before it touches the lists and the true state when it is done, all as
// writer of g_oConfigGate; a message that finds a list's bit clear knows that list is empty
// and passes it without entering the gate.
const uint32_t kModuleFilterInUse = 1;
const uint32_t kContentFilterInUse = 2;
extern uint32_t g_uFiltersInUse;

extern CLogListenerRegistry g_oListenerRegistry;
// Both lists are guarded by g_oConfigGate.
extern LogFilterList g_lstModuleFilter;
extern LogFilterList g_lstContentFilter;
extern CReadWriteGate g_oConfigGate;

#endif
