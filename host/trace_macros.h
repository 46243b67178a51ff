// Public: the earlier place of the trace macros, kept so that hosts that include it still
// build. The macros need nothing of the kit and live with the trace log: include
// <trace/trace_macros.h>.
#ifndef KEZTRACE2_HOST_TRACE_MACROS_H
#define KEZTRACE2_HOST_TRACE_MACROS_H

#include "../trace/trace_macros.h"

#endif
