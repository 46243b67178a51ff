// Formatted file input from the C library; paths arrive in Windows form.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crt.h"
#include "posix_path.h"

namespace {

// Opens a file for reading without blocking: a FIFO or a device would otherwise hold the
// caller until someone writes to it. Only a regular file is opened; anything else is as if
// there were no file.
FILE* OpenRegularForReading(const char* pszPath, const char* pszMode) {
    int fd = open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return 0;
    }
    FILE* pFile = fdopen(fd, pszMode);
    if (!pFile) close(fd);
    return pFile;
}

}  // namespace

KezFile* KezFopen(const char* pszPath, const char* pszMode) {
    char szPath[PATH_MAX];
    if (!pszPath || !pszMode || !PosixPathFromNarrow(pszPath, szPath, sizeof(szPath))) return 0;
    bool bReadOnly = pszMode[0] == 'r';
    for (const char* p = pszMode; *p; ++p) bReadOnly = bReadOnly && *p != '+';
    if (bReadOnly) return reinterpret_cast<KezFile*>(OpenRegularForReading(szPath, pszMode));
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
