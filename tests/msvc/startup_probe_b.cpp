// The second translation unit of the probe DLL, with an object of an explicit, early priority.
#include "startup_probe.h"

StartupProbe g_oFirstB("b1");
__attribute__((init_priority(101))) StartupProbe g_oEarly("early");
