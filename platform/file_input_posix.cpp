// Formatted file input from the C library; paths arrive in Windows form.
#include <limits.h>
#include <stdio.h>

#include "crt.h"
#include "posix_path.h"

KezFile* KezFopen(const char* pszPath, const char* pszMode) {
    char szPath[PATH_MAX];
    if (!pszPath || !PosixPathFromNarrow(pszPath, szPath, sizeof(szPath))) return 0;
    return reinterpret_cast<KezFile*>(fopen(szPath, pszMode));
}

int KezFscanf(KezFile* pFile, const char* pszFormat, ...) {
    if (!pFile) return EOF;
    va_list args;
    va_start(args, pszFormat);
    int n = vfscanf(reinterpret_cast<FILE*>(pFile), pszFormat, args);
    va_end(args);
    return n;
}

int KezFclose(KezFile* pFile) { return pFile ? fclose(reinterpret_cast<FILE*>(pFile)) : EOF; }
