// The process-wide objects of the trace log, defined in one unit so that they are built at
// load in this order (and destroyed in the reverse order at unload).
#include "trace_globals.h"

uint32_t g_uTraceLevel = 1;

CVersionGate g_oTraceGate;
CLogListenerRegistry g_oListenerRegistry(&g_oTraceGate);
TraceFilters* g_pTraceFilters = 0;

namespace {

// Frees the last filter lists at unload, before the gate goes.
struct FiltersAtUnload {
    ~FiltersAtUnload() { delete CVersionGate::PublishVersion(&g_pTraceFilters, (TraceFilters*)0); }
} g_oFiltersAtUnload;

}  // namespace
