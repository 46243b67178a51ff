// The runtime pieces of the Microsoft-ABI build (platform/*_msvc.cpp), each checked where it
// can fail: the DLL start-up's order of constructors, DllMain and destructors, also for the
// library itself; 64-bit division; the stack probe on a frame of many pages.
#include <stdint.h>

#include "host_check.h"
#include "host_crt.h"

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* pszName);
__declspec(dllimport) int __stdcall FreeLibrary(void* hModule);
__declspec(dllimport) void* __stdcall GetProcAddress(void* hModule, const char* pszName);
__declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(const char* pszName, char* pszOut,
                                                                      unsigned long nSize);
}

namespace {

using host_check::Check;
using host_check::SameText;

void CheckNotes(const char* pszExpected, int nLine) {
    char szNotes[512] = {0};
    GetEnvironmentVariableA("KEZ_STARTUP_PROBE", szNotes, sizeof(szNotes));
    printf("start-up notes: %s\n", szNotes);
    Check(SameText(szNotes, pszExpected), pszExpected, nLine);
}

void TestStartup() {
    void* hProbe = LoadLibraryA("startup_probe.dll");
    HOST_CHECK(hProbe != nullptr);
    if (!hProbe) return;
    // Ordered initializers first, then each unit's objects in link and declaration order,
    // then DllMain; at unload DllMain first, then the destructors in reverse.
    CheckNotes("early a1 a2 b1 attach", __LINE__);
    HOST_CHECK(FreeLibrary(hProbe) != 0);
    CheckNotes("early a1 a2 b1 attach detach ~b1 ~a2 ~a1 ~early", __LINE__);
}

// KezTrace2.dll itself, loaded and unloaded twice: its static objects are built at each load
// and torn down at each unload, with a message logged in between.
void TestLibraryLoadCycle() {
    typedef void(__cdecl * LogFunc)(unsigned int, const wchar_t*, const wchar_t*, ...);
    typedef void(__cdecl * AddListenerFunc)(void*);
    for (int i = 0; i < 2; ++i) {
        void* hLibrary = LoadLibraryA("KezTrace2.dll");
        HOST_CHECK(hLibrary != nullptr);
        if (!hLibrary) return;
        LogFunc pLog = (LogFunc)GetProcAddress(hLibrary, "?__LogFunc@@YAXIPB_W0ZZ");
        AddListenerFunc pAdd = (AddListenerFunc)GetProcAddress(hLibrary, "?Log_AddListener@@YAXPAUIKezLogCallback@@@Z");
        HOST_CHECK(pLog && pAdd);
        if (pLog && pAdd) {
            pAdd(nullptr);  // reads the configuration under the gate
            pLog(0, L"Runtime", L"load %d", i);
        }
        HOST_CHECK(FreeLibrary(hLibrary) != 0);
    }
}

struct UnsignedCase {
    uint64_t n, d, q, r;
};
struct SignedCase {
    int64_t n, d, q, r;
};

void TestDivision() {
    static const UnsignedCase kUnsigned[] = {
        {0x0000000000000000ull, 0x0000000000000001ull, 0x0000000000000000ull, 0x0000000000000000ull},
        {0x0000000000000001ull, 0x0000000000000001ull, 0x0000000000000001ull, 0x0000000000000000ull},
        {0xFFFFFFFFFFFFFFFFull, 0x0000000000000001ull, 0xFFFFFFFFFFFFFFFFull, 0x0000000000000000ull},
        {0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 0x0000000100000001ull, 0x0000000000000000ull},
        {0x123456789ABCDEF0ull, 0x0000000000000010ull, 0x0123456789ABCDEFull, 0x0000000000000000ull},
        {0x00000000004C4B40ull, 0x0000000000002710ull, 0x00000000000001F4ull, 0x0000000000000000ull},
        {0x0000000100000000ull, 0x0000000000000003ull, 0x0000000055555555ull, 0x0000000000000001ull},
        {0x7FFFFFFFFFFFFFFFull, 0x0000000100000000ull, 0x000000007FFFFFFFull, 0x00000000FFFFFFFFull},
        {0xFFFFFFFFFFFFFFFFull, 0x0000000100000001ull, 0x00000000FFFFFFFFull, 0x0000000000000000ull},
        {0x123456789ABCDEF0ull, 0x123456789ABCDEF1ull, 0x0000000000000000ull, 0x123456789ABCDEF0ull},
        {0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0x0000000000000001ull, 0x7FFFFFFFFFFFFFFFull},
        {0x8000000000000000ull, 0x8000000000000001ull, 0x0000000000000000ull, 0x8000000000000000ull},
        {0xDEADBEEFCAFEBABEull, 0x0000BEEF00000001ull, 0x0000000000012A90ull, 0x0000227FCAFD902Eull},
    };
    static const SignedCase kSigned[] = {
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {-7, -2, 3, -1},
        {-9223372036854775807ll - 1, 2, -4611686018427387904ll, 0},
        {9223372036854775807ll, -3, -3074457345618258602ll, 1},
        {-1000000000000ll, 7, -142857142857ll, -1},
    };
    for (const UnsignedCase& c : kUnsigned) {
        volatile uint64_t n = c.n, d = c.d;  // keeps the compiler from dividing at build time
        uint64_t q = n / d, r = n % d;
        if (q != c.q || r != c.r)
            printf("%08x%08x / %08x%08x\n", (unsigned)(c.n >> 32), (unsigned)c.n, (unsigned)(c.d >> 32), (unsigned)c.d);
        HOST_CHECK(q == c.q && r == c.r);
    }
    for (const SignedCase& c : kSigned) {
        volatile int64_t n = c.n, d = c.d;
        int64_t q = n / d, r = n % d;
        HOST_CHECK(q == c.q && r == c.r);
    }
}

// A frame of 64 KB, written from its far end first: without the probe the first store skips
// the guard page and faults.
__attribute__((noinline)) unsigned LargeFrame(unsigned uSeed) {
    volatile unsigned char buffer[65536];
    for (unsigned i = sizeof(buffer); i-- > 0;) buffer[i] = (unsigned char)(i + uSeed);
    unsigned uSum = 0;
    for (unsigned i = 0; i < sizeof(buffer); i += 4096) uSum += buffer[i];
    return uSum;
}

void TestStackProbe() {
    unsigned uExpected = 0;
    for (unsigned i = 0; i < 65536; i += 4096) uExpected += (unsigned char)(i + 3);
    HOST_CHECK(LargeFrame(3) == uExpected);
}

}  // namespace

int main() {
    TestStartup();
    TestLibraryLoadCycle();
    TestDivision();
    TestStackProbe();
    printf("runtime: %d failures\n", host_check::Failures());
    return host_check::Failures() ? 1 : 0;
}
