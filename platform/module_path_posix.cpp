// Module file names for the Linux stand-ins. A module handle is the dynamic linker's handle
// of a loaded object (what dlopen returns); the host executable's name comes from
// /proc/self/exe. Names are reported in Windows form (see module_path.h).
//
// The directories that stand for the Windows ones: the "system" directory is the one that
// holds the C library, the "Windows" directory is /usr/lib.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "last_error_posix.h"
#include "module_path.h"
#include "posix_path.h"

namespace {

const char kWindowsDirectory[] = "/usr/lib";

// Copies a POSIX path into the caller's buffer the way GetModuleFileNameW does: cut to
// nSize - 1 characters with a terminator, result nSize and the last error set when cut.
OsDword ReportModuleName(const char* pszPosix, wchar_t* pszPath, OsDword nSize) {
    if (!pszPath || nSize == 0) {
        PosixSetLastError(kOsErrorInsufficientBuffer);
        return 0;
    }
    size_t n = WidePathFromPosix(pszPosix, pszPath, nSize);
    PosixSetLastError(n >= nSize ? kOsErrorInsufficientBuffer : 0);
    return (OsDword)n;
}

// Copies a directory text the way GetSystemDirectoryW does: its length when it fits, else
// the size it needs with its terminator (the buffer is then left alone).
OsDword ReportDirectory(const char* pszPosix, wchar_t* pszPath, OsDword nSize) {
    wchar_t szWide[PATH_MAX];
    size_t n = WidePathFromPosix(pszPosix, szWide, PATH_MAX);
    if (n >= PATH_MAX) return 0;
    if (!pszPath || n >= nSize) return (OsDword)(n + 1);
    memcpy(pszPath, szWide, (n + 1) * sizeof(wchar_t));
    return (OsDword)n;
}

}  // namespace

OsDword OsGetModuleFileName(OsModule hModule, wchar_t* pszPath, OsDword nSize) {
    char szPosix[PATH_MAX];
    const char* pszName = szPosix;
    link_map* pMap = 0;
    if (hModule && (dlinfo(hModule, RTLD_DI_LINKMAP, &pMap) != 0 || !pMap)) {
        PosixSetLastError(kErrorModNotFound);
        return 0;
    }
    if (pMap && pMap->l_name && pMap->l_name[0]) {
        // Objects loaded by a relative path keep that path; report where it leads.
        if (pMap->l_name[0] == '/' || !realpath(pMap->l_name, szPosix)) pszName = pMap->l_name;
    } else {
        // The main program has an empty name in the linker's list.
        ssize_t n = readlink("/proc/self/exe", szPosix, sizeof(szPosix) - 1);
        if (n <= 0) {
            PosixSetLastError(kErrorModNotFound);
            return 0;
        }
        szPosix[n] = 0;
    }
    return ReportModuleName(pszName, pszPath, nSize);
}

OsDword OsGetSystemDirectory(wchar_t* pszPath, OsDword nSize) {
    // A function of the C library that the sanitizers do not intercept.
    Dl_info info;
    if (!dladdr((void*)&gnu_get_libc_version, &info) || !info.dli_fname) return 0;
    char szDir[PATH_MAX];
    size_t n = strlen(info.dli_fname);
    if (n >= sizeof(szDir)) return 0;
    memcpy(szDir, info.dli_fname, n + 1);
    char* pSlash = strrchr(szDir, '/');
    if (!pSlash) return 0;
    *(pSlash == szDir ? pSlash + 1 : pSlash) = 0;
    return ReportDirectory(szDir, pszPath, nSize);
}

OsDword OsGetWindowsDirectory(wchar_t* pszPath, OsDword nSize) {
    return ReportDirectory(kWindowsDirectory, pszPath, nSize);
}

OsModule OsModuleFromAddress(const void* pAddress) {
    Dl_info info;
    link_map* pMap = 0;
    if (!dladdr1(pAddress, &info, (void**)&pMap, RTLD_DL_LINKMAP) || !pMap) return 0;
    return pMap;
}

OsModule OsGetThisModuleHandle() { return OsModuleFromAddress((const void*)&OsGetThisModuleHandle); }
