// The module's entry point. It does nothing of its own: the runtime's start-up constructs the
// process-wide objects before it runs, and every notification (process and thread attach and
// detach) is answered with success.
#include "kez_api.h"
#include "platform/os_types.h"

extern "C" int KEZ_STDCALL DllMain(void* hModule, KEZULONG ulReason, void* pReserved) {
    (void)hModule;
    (void)ulReason;
    (void)pReserved;
    return 1;
}
