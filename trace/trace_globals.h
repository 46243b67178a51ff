// The trace log's process-wide state.
#ifndef KEZTRACE2_TRACE_TRACE_GLOBALS_H
#define KEZTRACE2_TRACE_TRACE_GLOBALS_H

#include <stdint.h>

#include "filter_list.h"
#include "listener_registry.h"
#include "read_write_gate.h"

// The threshold: a message passes when its level is at most this. 1 at load. One 32-bit
// value, read and written with relaxed atomic access and no gate.
extern uint32_t g_uTraceLevel;

extern CLogListenerRegistry g_oListenerRegistry;
// Both lists are guarded by g_oConfigGate.
extern LogFilterList g_lstModuleFilter;
extern LogFilterList g_lstContentFilter;
extern CReadWriteGate g_oConfigGate;

// The configuration file path of trace_config.h, built once.
extern wchar_t g_szTraceCfgPath[];

#endif
