// A call whose cleanup runs on every way out of it: a return, a C++ exception or a forced
// unwind (thread cancellation) passing through on its way to the host's handler. The
// library itself is built without exceptions, so this is the one place where its frames
// take part in unwinding; what passes through is never stopped.
#ifndef KEZTRACE2_PLATFORM_UNWIND_GUARD_H
#define KEZTRACE2_PLATFORM_UNWIND_GUARD_H

extern "C" {

typedef void (*KezGuardedFn)(void* pContext);

// Calls pfnCall(pContext), then pfnCleanup(pContext), also when pfnCall is left by unwinding.
void KezCallWithCleanup(KezGuardedFn pfnCall, KezGuardedFn pfnCleanup, void* pContext);
}

#endif
