// Thin wrappers over operating-system services: each passes its arguments through and
// returns the system's result unless its comment says otherwise. On Linux the stand-ins
// set a per-thread last error that OsGetLastError reads back; a module is the dynamic
// linker's handle of a loaded object.
#ifndef KEZTRACE2_PLATFORM_OS_WRAPPERS_H
#define KEZTRACE2_PLATFORM_OS_WRAPPERS_H

#include <stddef.h>

#include "os_types.h"

OsBool OsFreeLibrary(OsModule hModule);
void* OsGetProcAddress(OsModule hModule, const char* pszName);
int32_t OsInterlockedIncrement(volatile int32_t* pValue);
int32_t OsInterlockedDecrement(volatile int32_t* pValue);
OsHandle OsCreateSemaphore(void* pSecurity, int32_t lInitial, int32_t lMaximum, const wchar_t* pszName);
OsBool OsReleaseSemaphore(OsHandle hSemaphore, int32_t lCount, int32_t* plPrevious);
OsDword OsWaitForSingleObject(OsHandle hObject, OsDword dwMilliseconds);
// The two flags are widened to 0 or 1 for the system call.
OsHandle OsCreateEvent(void* pSecurity, bool bManualReset, bool bInitialState, const wchar_t* pszName);
OsBool OsSetEvent(OsHandle hEvent);
OsBool OsResetEvent(OsHandle hEvent);
OsBool OsCloseHandle(OsHandle hObject);
// Gives up the processor: 0 lets other ready threads run, more sleeps that many milliseconds.
void OsSleep(OsDword dwMilliseconds);
OsDword OsGetCurrentThreadId();
OsDword OsGetLastError();
// The module that holds the library's own code, without raising its reference count;
// null when the system cannot name it.
OsModule OsGetThisModuleHandle();
// Milliseconds since the system started; 32 bits, wraps after about 49.7 days.
OsDword OsGetTickCount();
void OsGetSystemTime(OsSystemTime* pTime);
void OsGetSystemTimeAsFileTime(OsFileTime* pTime);
OsBool OsSystemTimeToFileTime(const OsSystemTime* pSystem, OsFileTime* pFile);
// True whatever the system answers.
bool OsSetSystemTime(const OsSystemTime* pTime);
OsBool OsFileTimeToSystemTime(const OsFileTime* pFile, OsSystemTime* pSystem);
void OsGetLocalTime(OsSystemTime* pTime);
// Heap memory that may be refused: null when the system has none to give.
void* OsHeapAllocate(size_t nBytes);
void OsHeapFree(void* p);
// The full 64-bit product of two unsigned 32-bit numbers.
uint64_t OsMultiply32x32(uint32_t a, uint32_t b);

#if defined(_WIN32)
// Windows only: nothing in the library calls these, and Linux has no stand-ins for them.
OsHandle OsGetCurrentProcess();
typedef OsDword(KEZ_STDCALL* OsThreadRoutine)(void* pParam);
OsHandle OsCreateThread(void* pSecurity, size_t stackSize, OsThreadRoutine pRoutine, void* pParam, OsDword dwFlags,
                        OsDword* pdwThreadId);
OsBool OsTerminateThread(OsHandle hThread, OsDword dwExitCode);
OsBool OsSetThreadPriority(OsHandle hThread, int nPriority);
// Converts with the system's ANSI code page, flags 0, no default character.
int OsWideToNarrow(const wchar_t* pszWide, int nWideLen, char* pszNarrow, int nNarrowBytes);
int OsNarrowToWide(unsigned int uCodePage, OsDword dwFlags, const char* pszNarrow, int nNarrowLen, wchar_t* pszWide,
                   int nWideChars);
OsHResult OsCoInitializeEx(void* pReserved, OsDword dwCoInit);
unsigned int OsSysStringLen(const wchar_t* bstr);
OsBool OsSystemTimeToTzSpecificLocalTime(void* pZone, const OsSystemTime* pUniversal, OsSystemTime* pLocal);
OsBool OsGetProcessTimes(OsHandle hProcess, OsFileTime* pCreation, OsFileTime* pExit, OsFileTime* pKernel,
                         OsFileTime* pUser);
OsBool OsLocalFileTimeToFileTime(const OsFileTime* pLocal, OsFileTime* pUniversal);
OsBool OsFileTimeToLocalFileTime(const OsFileTime* pUniversal, OsFileTime* pLocal);
#endif

#endif
