// The runtime services the library uses, from the C library; wide formatting comes from our
// own formatter, since the C library's wide printf reads %s as a narrow string.
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "crt.h"
#include "standins/wide_format.h"

int KezVsnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, va_list args) {
    return kez::WideFormatV(pszOut, nCount, pszFormat, args);
}

int KezWcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        wint_t ca = towlower((wint_t)a[i]);
        wint_t cb = towlower((wint_t)b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

wchar_t KezTowlower(wchar_t c) { return (wchar_t)towlower((wint_t)c); }

size_t KezWcslen(const wchar_t* psz) { return wcslen(psz); }

void* KezMemset(void* p, int value, size_t n) { return memset(p, value, n); }

void* KezMemcpy(void* pDest, const void* pSrc, size_t n) { return memcpy(pDest, pSrc, n); }

int KezPrintf(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = vprintf(pszFormat, args);
    va_end(args);
    return n;
}
