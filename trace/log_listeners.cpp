// The exported listener functions.
#include "trace_config.h"
#include "trace_globals.h"
#include "trace_log.h"

void Log_AddListener(IKezLogCallback* pListener) {
    // Every call rereads the configuration, also with a null listener.
    ReloadTraceConfig();
    g_oListenerRegistry.Add(pListener);
}

void Log_DelListener(IKezLogCallback* pListener) { g_oListenerRegistry.Remove(pListener); }
