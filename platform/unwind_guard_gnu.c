/* The cleanup of KezCallWithCleanup, for the GNU toolchains (Linux, mingw-w64). Written in C
   and compiled with -fexceptions: the cleanup then runs from a landing pad that libgcc's C
   personality enters, for exceptions and forced unwinds alike, and the unwinding goes on
   afterwards. No C++ runtime takes part. */
typedef void (*KezGuardedFn)(void* pContext);

void KezCallWithCleanup(KezGuardedFn pfnCall, KezGuardedFn pfnCleanup, void* pContext);

struct KezCleanup {
    KezGuardedFn pfnCleanup;
    void* pContext;
};

static void RunCleanup(struct KezCleanup* pCleanup) { pCleanup->pfnCleanup(pCleanup->pContext); }

void KezCallWithCleanup(KezGuardedFn pfnCall, KezGuardedFn pfnCleanup, void* pContext) {
    struct KezCleanup cleanup __attribute__((cleanup(RunCleanup))) = {pfnCleanup, pContext};
    (void)cleanup;
    pfnCall(pContext);
}
