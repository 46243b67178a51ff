// The few C runtime functions the host test uses, declared here: the Microsoft-ABI build has
// no C or C++ library headers, and the same source builds with mingw-w64 as well.
#ifndef KEZTRACE2_TESTS_MSVC_HOST_CRT_H
#define KEZTRACE2_TESTS_MSVC_HOST_CRT_H

#include <stddef.h>

// The runtime's FILE, used only through pointers; void as the compilers' own built-in
// declarations of these functions have it.
typedef void HostFile;

extern "C" {
int __cdecl printf(const char* pszFormat, ...);
HostFile* __cdecl fopen(const char* pszPath, const char* pszMode);
int __cdecl fputs(const char* psz, HostFile* pFile);
int __cdecl fclose(HostFile* pFile);
int __cdecl remove(const char* pszPath);
int __cdecl _mkdir(const char* pszPath);
int __cdecl memcmp(const void* a, const void* b, size_t n);
void* __cdecl memcpy(void* pDest, const void* pSrc, size_t n);
}

#endif
