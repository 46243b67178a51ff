// The DLL's start-up and shut-down, in place of the runtime's: on process attach it runs the
// initializers of static objects in the order the linker laid them out, then the module's
// DllMain; on process detach DllMain first, then the destructors the initializers
// registered, in reverse order.
//
// The compiler places a pointer to each translation unit's initializer in a section
// ".CRT$XCU" (or ".CRT$XCT<n>" / ".CRT$XCA<n>" for ordered ones); the linker sorts the
// ".CRT$XC*" sections by name, so everything between ".CRT$XCA" and ".CRT$XCZ" runs from
// front to back. Each initializer of an object with a destructor registers it with atexit.
#include "kez_api.h"
#include "platform/os_types.h"

typedef void(KEZ_CDECL* StartupFunction)(void);

#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) StartupFunction g_pfnInitializersBegin[] = {0};
__declspec(allocate(".CRT$XCZ")) StartupFunction g_pfnInitializersEnd[] = {0};

extern "C" int KEZ_STDCALL DllMain(void* hModule, KEZULONG ulReason, void* pReserved);

namespace {

const KEZULONG kDllProcessDetach = 0;
const KEZULONG kDllProcessAttach = 1;

// Destructors of the static objects. The library has a handful; a full table refuses more.
const int kMaxExitFunctions = 64;
StartupFunction g_pfnExitFunctions[kMaxExitFunctions];
volatile long g_nExitFunctions;

void RunInitializers() {
    // The two markers are separate objects to the compiler; hide that the walk crosses from
    // one to the other.
    StartupFunction* pEnd = g_pfnInitializersEnd;
    __asm__("" : "+r"(pEnd));
    for (StartupFunction* p = g_pfnInitializersBegin; p < pEnd; ++p) {
        if (*p) (*p)();  // the markers hold null, and the linker may pad with zeros
    }
}

void RunExitFunctions() {
    long n = g_nExitFunctions;
    if (n > kMaxExitFunctions) n = kMaxExitFunctions;
    while (n > 0) {
        StartupFunction pfn = g_pfnExitFunctions[--n];
        g_pfnExitFunctions[n] = 0;
        if (pfn) pfn();
    }
    g_nExitFunctions = 0;
}

}  // namespace

// Registers a destructor of this module's static objects; 0 on success. Also called for
// function-local statics, possibly from several threads, hence the atomic slot claim.
extern "C" int KEZ_CDECL atexit(StartupFunction pfn) {
    long n = __atomic_fetch_add(&g_nExitFunctions, 1, __ATOMIC_SEQ_CST);
    if (n >= kMaxExitFunctions) {
        __atomic_fetch_sub(&g_nExitFunctions, 1, __ATOMIC_SEQ_CST);
        return -1;
    }
    g_pfnExitFunctions[n] = pfn;
    return 0;
}

// The entry point the linker picks for a DLL.
extern "C" int KEZ_STDCALL _DllMainCRTStartup(void* hModule, KEZULONG ulReason, void* pReserved) {
    if (ulReason == kDllProcessAttach) {
        RunInitializers();
        int bOk = DllMain(hModule, ulReason, pReserved);
        if (!bOk) RunExitFunctions();  // the loader sends no detach after a failed attach
        return bOk;
    }
    int bOk = DllMain(hModule, ulReason, pReserved);
    if (ulReason == kDllProcessDetach) RunExitFunctions();
    return bOk;
}
