/*
 * Keeps one last-error value per thread, zero until set, so threads do not overwrite each other's.
 */
#include "last_error_posix.h"
#include "os_wrappers.h"

namespace {
thread_local OsDword t_dwLastError = 0;
}

void PosixSetLastError(OsDword dwError) { t_dwLastError = dwError; }

OsDword OsGetLastError() { return t_dwLastError; }
