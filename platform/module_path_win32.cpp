// Module file names and the system's directories, straight from kernel32.
#include "module_path.h"
#include "win32_api.h"

OsDword OsGetModuleFileName(OsModule hModule, wchar_t* pszPath, OsDword nSize) {
    // A success leaves the last error as it was; clear it so that a stale
    // ERROR_INSUFFICIENT_BUFFER is not read as a cut name.
    SetLastError(0);
    OsDword n = (OsDword)GetModuleFileNameW(static_cast<WIN32_HMODULE>(hModule), pszPath, nSize);
    // Older systems leave a cut name unterminated and report no error; give every caller
    // the same terminated text and error.
    if (nSize != 0 && n >= nSize) {
        pszPath[nSize - 1] = 0;
        SetLastError(kOsErrorInsufficientBuffer);
        n = nSize;
    }
    return n;
}

OsDword OsGetSystemDirectory(wchar_t* pszPath, OsDword nSize) { return (OsDword)GetSystemDirectoryW(pszPath, nSize); }

OsDword OsGetWindowsDirectory(wchar_t* pszPath, OsDword nSize) { return (OsDword)GetWindowsDirectoryW(pszPath, nSize); }

OsModule OsModuleFromAddress(const void* pAddress) {
    // GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT
    const WIN32_DWORD kFromAddressUnchangedRefcount = 4 | 2;
    WIN32_HMODULE hModule = 0;
    if (!GetModuleHandleExW(kFromAddressUnchangedRefcount, static_cast<const wchar_t*>(pAddress), &hModule)) return 0;
    return hModule;
}

OsModule OsGetThisModuleHandle() { return OsModuleFromAddress((const void*)&OsGetThisModuleHandle); }
