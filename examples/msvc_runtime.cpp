// What a C++ runtime gives a program, for a Microsoft-ABI host built without one: the entry
// point and the allocation operators. Like the C runtime of current Microsoft compilers, the
// operators allocate from the process heap, the heap that KezTrace2.dll frees to when the
// host deletes one of its objects through the virtual destructor. The project's own tests of
// that build link this file too.
#include <stddef.h>

extern "C" {
__declspec(dllimport) void* __stdcall GetProcessHeap(void);
__declspec(dllimport) void* __stdcall HeapAlloc(void* hHeap, unsigned long dwFlags, size_t nBytes);
__declspec(dllimport) int __stdcall HeapFree(void* hHeap, unsigned long dwFlags, void* p);
void __cdecl exit(int nCode);  // msvcrt: flushes standard output first
}

int main();

// No static objects with constructors here, so there is nothing to run before main.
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
