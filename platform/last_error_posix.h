// The calling thread's last error for the Linux stand-ins, read back by OsGetLastError.
// Linux only.
#ifndef KEZTRACE2_PLATFORM_LAST_ERROR_POSIX_H
#define KEZTRACE2_PLATFORM_LAST_ERROR_POSIX_H

#include "os_types.h"

void PosixSetLastError(OsDword dwError);

// The error the stand-ins give for a module or library that is not there.
const OsDword kErrorModNotFound = 126;

#endif
