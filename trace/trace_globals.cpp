// The process-wide objects of the trace log, defined in one unit so that they are built at
// load in this order (and destroyed in the reverse order at unload).
#include "trace_globals.h"

#include "platform/fork_hook.h"

uint32_t g_uTraceLevel = 1;

CVersionGate g_oTraceGate;
CLogListenerRegistry g_oListenerRegistry(&g_oTraceGate);
TraceFilters* g_pTraceFilters = 0;

namespace {

// Frees the last filter lists at unload, before the gate goes.
struct FiltersAtUnload {
    ~FiltersAtUnload() { delete CVersionGate::PublishVersion(&g_pTraceFilters, (TraceFilters*)0); }
} g_oFiltersAtUnload;

// A child of fork() starts with a gate that no thread of the parent is inside.
void ForgetParentReaders() { g_oTraceGate.ForgetReadersInChild(); }

struct ForkChildHook {
    ForkChildHook() { OsRunInForkedChild(&ForgetParentReaders); }
} g_oForkChildHook;

}  // namespace
