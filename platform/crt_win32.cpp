// The runtime services the library uses, from msvcrt.
#include "crt.h"
#include "win32_api.h"

// Text of exactly nCount characters is written without a terminator and still returns nCount, so
// the caller must allow for an unterminated buffer.
int KezVsnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, va_list args) {
    return _vsnwprintf(pszOut, nCount, pszFormat, args);
}

int KezWcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) { return _wcsnicmp(a, b, n); }

wchar_t KezTowlower(wchar_t c) { return (wchar_t)towlower((unsigned short)c); }

size_t KezWcslen(const wchar_t* psz) { return wcslen(psz); }

void* KezMemset(void* p, int value, size_t n) { return memset(p, value, n); }

// n counts bytes, so wide text needs its length times sizeof(wchar_t); the ranges must not
// overlap.
void* KezMemcpy(void* pDest, const void* pSrc, size_t n) { return memcpy(pDest, pSrc, n); }

int KezPrintf(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = vprintf(pszFormat, args);
    va_end(args);
    return n;
}
