// The process-wide objects of the trace log, defined in one unit so that they are built at
// load in this order (and destroyed in the reverse order at unload).
#include "trace_globals.h"

uint32_t g_uTraceLevel = 1;
uint32_t g_uFiltersInUse = 0;

CLogListenerRegistry g_oListenerRegistry;
LogFilterList g_lstModuleFilter;
LogFilterList g_lstContentFilter;
CReadWriteGate g_oConfigGate;
