// Loading libraries by path, the primitives under module_dirs.h.
//
// On Linux a "COM" load is a plain dlopen, and a COM free a dlclose: there is no COM
// runtime, and a library's "DllCanUnloadNow" is looked up like any other symbol.
#ifndef KEZTRACE2_PLATFORM_LIBRARY_LOADER_H
#define KEZTRACE2_PLATFORM_LIBRARY_LOADER_H

#include "os_types.h"

// Loads the library at pszPath (a bare name goes through the system's search); null on failure.
OsModule OsLoadLibrary(const wchar_t* pszPath);
// The handle of the already loaded library at pszPath, without loading it or raising its
// reference count; null when it is not loaded.
OsModule OsGetModuleHandle(const wchar_t* pszPath);
OsModule OsCoLoadLibrary(const wchar_t* pszPath, OsBool bAutoFree);
void OsCoFreeLibrary(OsModule hModule);

#endif
