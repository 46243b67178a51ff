/*
 * Packs variable arguments into a va_list for KezVsnwprintf and returns its result.
 */
#include "crt.h"

int KezSnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = KezVsnwprintf(pszOut, nCount, pszFormat, args);
    va_end(args);
    return n;
}
