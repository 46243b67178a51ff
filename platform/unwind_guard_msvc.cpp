// The cleanup of KezCallWithCleanup for the Microsoft ABI. C++ exceptions there are
// structured exceptions; a termination handler runs when the host's handler unwinds this
// frame, through the runtime's frame handler (_except_handler3 in msvcrt.dll), and the
// exception goes on to that handler. No C++ runtime takes part.
#include "unwind_guard.h"

void KezCallWithCleanup(KezGuardedFn pfnCall, KezGuardedFn pfnCleanup, void* pContext) {
    __try {
        pfnCall(pContext);
    } __finally {
        pfnCleanup(pContext);
    }
}
