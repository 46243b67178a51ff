// What a C++ runtime gives a program, for the Microsoft-ABI example built without one: the
// entry point and operator new and delete over the process heap, where the DLL frees.
#include <stddef.h>

extern "C" {
__declspec(dllimport) void* __stdcall GetProcessHeap(void);
__declspec(dllimport) void* __stdcall HeapAlloc(void* hHeap, unsigned long dwFlags, size_t nBytes);
__declspec(dllimport) int __stdcall HeapFree(void* hHeap, unsigned long dwFlags, void* p);
void __cdecl exit(int nCode);
}

int main();

extern "C" void __cdecl mainCRTStartup() { exit(main()); }

void* operator new(size_t nBytes) {
    void* p = HeapAlloc(GetProcessHeap(), 0, nBytes ? nBytes : 1);
    if (!p) __fastfail(7);
    return p;
}
void operator delete(void* p) noexcept {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
