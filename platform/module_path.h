// File names of loaded modules and the system's directories, in Windows form.
//
// Paths that cross this layer always use the backslash as separator, on every platform:
// the Linux stand-ins report "/usr/bin/host" as "\usr\bin\host" and turn backslashes back
// into slashes when they open a file, so the code above stays the same on both targets.
#ifndef KEZTRACE2_PLATFORM_MODULE_PATH_H
#define KEZTRACE2_PLATFORM_MODULE_PATH_H

#include "os_types.h"

// File name of hModule (null: the host executable) into pszPath, at most nSize characters.
// Returns the characters written, 0 on failure. A name that does not fit is cut to
// nSize - 1 characters and terminated; the result is then nSize and the last error
// kOsErrorInsufficientBuffer. A success clears the last error.
OsDword OsGetModuleFileName(OsModule hModule, wchar_t* pszPath, OsDword nSize);
// Directory texts; return their length (the needed size when it does not fit), 0 on failure.
OsDword OsGetSystemDirectory(wchar_t* pszPath, OsDword nSize);
OsDword OsGetWindowsDirectory(wchar_t* pszPath, OsDword nSize);

// The module that holds pAddress, without raising its reference count; null when no loaded
// module holds it. OsGetThisModuleHandle (os_wrappers.h) asks with its own address.
OsModule OsModuleFromAddress(const void* pAddress);

#endif
