// The trace log's process-wide state.
#ifndef KEZTRACE2_TRACE_TRACE_GLOBALS_H
#define KEZTRACE2_TRACE_TRACE_GLOBALS_H

#include <stdint.h>

#include "filter_list.h"
#include "listener_registry.h"
#include "trace_level.h"
#include "version_gate.h"

// The module and content filter lists, one version of both, never changed once published.
struct TraceFilters {
    LogFilterList lstModule;
    LogFilterList lstContent;
};

// One gate for everything a trace line reads: the filter lists and the listener set. A line
// is one read section from its module filter test to the return of OnLog.
extern CVersionGate g_oTraceGate;
extern CLogListenerRegistry g_oListenerRegistry;
// The current filter lists; null while both are empty. Replaced whole by the reload, as
// writer of g_oTraceGate; read inside a read section only.
extern TraceFilters* g_pTraceFilters;

#endif
