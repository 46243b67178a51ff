// The global allocation operators over the process heap, in place of the runtime's.
//
// The compiler takes a plain operator new to never return null, so a request the heap cannot
// meet ends the process at once instead of handing back a pointer that is used later.
#include "platform/win32_api.h"

namespace {

void* HeapNew(size_t nBytes) {
    void* p = HeapAlloc(GetProcessHeap(), 0, nBytes ? nBytes : 1);
    if (!p) __fastfail(7);  // FAST_FAIL_FATAL_APP_EXIT
    return p;
}

void HeapDelete(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

}  // namespace

void* operator new(size_t nBytes) { return HeapNew(nBytes); }
void* operator new[](size_t nBytes) { return HeapNew(nBytes); }
void operator delete(void* p) noexcept { HeapDelete(p); }
void operator delete[](void* p) noexcept { HeapDelete(p); }
void operator delete(void* p, size_t) noexcept { HeapDelete(p); }
void operator delete[](void* p, size_t) noexcept { HeapDelete(p); }
