// Types and calling conventions of the platform layer. Internal to the library.
#ifndef KEZTRACE2_PLATFORM_OS_TYPES_H
#define KEZTRACE2_PLATFORM_OS_TYPES_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define KEZ_STDCALL __stdcall
#define KEZ_CDECL __cdecl
#else
#define KEZ_STDCALL
#define KEZ_CDECL
#endif

typedef void* OsHandle;  // kernel object: event, semaphore, thread
typedef void* OsModule;  // loaded library
typedef int32_t OsBool;  // BOOL: non-zero for success
typedef uint32_t OsDword;
typedef int32_t OsHResult;

const OsDword kOsInfinite = 0xFFFFFFFFu;
const OsDword kOsErrorInsufficientBuffer = 122;
const OsHResult kOsOk = 0;
const OsHResult kOsFalse = 1;
const OsHResult kOsFail = (OsHResult)0x80004005u;

struct OsSystemTime {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

struct OsFileTime {
    uint32_t dwLowDateTime, dwHighDateTime;
};

#endif
