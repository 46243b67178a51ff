// The few C runtime services the library uses, with the Windows runtime's behaviour.
#ifndef KEZTRACE2_PLATFORM_CRT_H
#define KEZTRACE2_PLATFORM_CRT_H

#include <stdarg.h>
#include <stddef.h>

// Wide formatting with the Windows conventions: %s wide string, %S and %hs narrow string,
// %c wide character, %d/%u/%x 32-bit, %I64d/%lld 64-bit.
// Bounded: writes at most nCount characters; returns the characters written without the
// terminator, or -1 when the text did not fit (the buffer then holds nCount characters and
// is terminated only if room remained). Never writes past nCount.
int KezVsnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, va_list args);
int KezSnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat, ...);

// Case-insensitive comparison of at most n wide characters.
int KezWcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
// The character that KezWcsnicmp compares in place of c: two characters are equal to it
// exactly when their lower cases are.
wchar_t KezTowlower(wchar_t c);
size_t KezWcslen(const wchar_t* psz);

void* KezMemset(void* p, int value, size_t n);
void* KezMemcpy(void* pDest, const void* pSrc, size_t n);

// Narrow printf to the process's standard output.
int KezPrintf(const char* pszFormat, ...);

// Formatted file input. Paths are narrow, in Windows form (see module_path.h).
struct KezFile;
KezFile* KezFopen(const char* pszPath, const char* pszMode);
int KezFscanf(KezFile* pFile, const char* pszFormat, ...);
int KezFclose(KezFile* pFile);

#endif
