// The public header after the system's event-tracing level macros, which a Windows host may
// have included first: the header must still compile and keep its own numbering.
#define TRACE_LEVEL_NONE 0
#define TRACE_LEVEL_CRITICAL 1
#define TRACE_LEVEL_ERROR 2
#define TRACE_LEVEL_WARNING 3
#define TRACE_LEVEL_INFORMATION 4
#define TRACE_LEVEL_VERBOSE 5

#include "trace/trace_log.h"

static_assert(KEZ_LEVEL_ERROR == 0 && KEZ_LEVEL_INFO == 2 && KEZ_LEVEL_VERBOSE == 5,
              "levels keep their values beside the system's macros");
static_assert(sizeof(TRACE_LEVEL) == 4, "TRACE_LEVEL is 32 bits wide");
