#include "library_loader.h"
#include "win32_api.h"

OsModule OsLoadLibrary(const wchar_t* pszPath) { return LoadLibraryW(pszPath); }

OsModule OsGetModuleHandle(const wchar_t* pszPath) { return GetModuleHandleW(pszPath); }

OsModule OsCoLoadLibrary(const wchar_t* pszPath, OsBool bAutoFree) {
    // The system takes the name as a non-const string but does not change it.
    return CoLoadLibrary(const_cast<wchar_t*>(pszPath), bAutoFree);
}

void OsCoFreeLibrary(OsModule hModule) { CoFreeLibrary(static_cast<WIN32_HMODULE>(hModule)); }
