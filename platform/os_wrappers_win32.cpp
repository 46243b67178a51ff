// The wrappers without a caller in the library, straight to kernel32, ole32 and oleaut32.
// Events, waits and the tick count are in sync_win32.cpp, the module handle in
// module_path_win32.cpp.
#include "os_wrappers.h"
#include "win32_api.h"

// The records go to the system by pointer without conversion, so their sizes must match the
// Windows ones; a difference stops the build here.
static_assert(sizeof(OsSystemTime) == 16, "SYSTEMTIME layout");
static_assert(sizeof(OsFileTime) == 8, "FILETIME layout");
// The interlocked wrappers below reinterpret an int32_t counter as a LONG, which needs equal
// widths.
static_assert(sizeof(WIN32_LONG) == sizeof(int32_t), "LONG is 32 bits");

OsBool OsFreeLibrary(OsModule hModule) { return FreeLibrary(static_cast<WIN32_HMODULE>(hModule)); }

void* OsGetProcAddress(OsModule hModule, const char* pszName) {
    // The system returns a function pointer; callers get it as void* and must cast it to the
    // function's real type before a call.
    return (void*)GetProcAddress(static_cast<WIN32_HMODULE>(hModule), pszName);
}

// A pseudo handle that means the calling process wherever it is used; it needs no closing.
OsHandle OsGetCurrentProcess() { return GetCurrentProcess(); }

int32_t OsInterlockedIncrement(volatile int32_t* pValue) {
    // The result is the new value of the counter, not the old one.
    return InterlockedIncrement(reinterpret_cast<volatile WIN32_LONG*>(pValue));
}

int32_t OsInterlockedDecrement(volatile int32_t* pValue) {
    return InterlockedDecrement(reinterpret_cast<volatile WIN32_LONG*>(pValue));
}

OsHandle OsCreateThread(void* pSecurity, size_t stackSize, OsThreadRoutine pRoutine, void* pParam, OsDword dwFlags,
                        OsDword* pdwThreadId) {
    // OsDword and DWORD are both 32-bit unsigned on this target; only their spelling differs.
    WIN32_DWORD dwId = 0;
    // The cast only bridges the two spellings of the routine's type. OsThreadRoutine carries
    // KEZ_STDCALL, so the calling convention already matches what the system expects.
    WIN32_HANDLE hThread =
        CreateThread(pSecurity, stackSize, reinterpret_cast<WIN32_THREAD_START>(pRoutine), pParam, dwFlags, &dwId);
    // The id goes through a local so that the caller may pass null. When creation fails the handle
    // is null.
    if (pdwThreadId) *pdwThreadId = (OsDword)dwId;
    return hThread;
}

// The thread gets no chance to clean up: locks it holds are not released in order and its
// destructors do not run.
OsBool OsTerminateThread(OsHandle hThread, OsDword dwExitCode) { return TerminateThread(hThread, dwExitCode); }

OsBool OsSetThreadPriority(OsHandle hThread, int nPriority) { return SetThreadPriority(hThread, nPriority); }

OsDword OsGetCurrentThreadId() { return (OsDword)GetCurrentThreadId(); }

int OsWideToNarrow(const wchar_t* pszWide, int nWideLen, char* pszNarrow, int nNarrowBytes) {
    const unsigned int kAnsiCodePage = 0;  // CP_ACP
    // With neither a default character nor a flag asked for, a character missing from the code
    // page is replaced without the caller being told. An nNarrowBytes of 0 asks for the needed
    // size.
    return WideCharToMultiByte(kAnsiCodePage, 0, pszWide, nWideLen, pszNarrow, nNarrowBytes, 0, 0);
}

int OsNarrowToWide(unsigned int uCodePage, OsDword dwFlags, const char* pszNarrow, int nNarrowLen, wchar_t* pszWide,
                   int nWideChars) {
    // Unlike OsWideToNarrow, the caller chooses the code page and flags.
    return MultiByteToWideChar(uCodePage, dwFlags, pszNarrow, nNarrowLen, pszWide, nWideChars);
}

OsHResult OsCoInitializeEx(void* pReserved, OsDword dwCoInit) { return (OsHResult)CoInitializeEx(pReserved, dwCoInit); }

// The length is read from the prefix stored before the text, so pass only a real BSTR, not an
// ordinary string. Null gives 0. The cast is needed because the system's parameter is not const.
unsigned int OsSysStringLen(const wchar_t* bstr) { return SysStringLen(const_cast<wchar_t*>(bstr)); }

// Read it straight after the failed call, before another system call replaces it.
OsDword OsGetLastError() { return (OsDword)GetLastError(); }

void OsGetSystemTime(OsSystemTime* pTime) { GetSystemTime(pTime); }

OsBool OsSystemTimeToTzSpecificLocalTime(void* pZone, const OsSystemTime* pUniversal, OsSystemTime* pLocal) {
    return SystemTimeToTzSpecificLocalTime(pZone, pUniversal, pLocal);
}

void OsGetSystemTimeAsFileTime(OsFileTime* pTime) { GetSystemTimeAsFileTime(pTime); }

OsBool OsGetProcessTimes(OsHandle hProcess, OsFileTime* pCreation, OsFileTime* pExit, OsFileTime* pKernel,
                         OsFileTime* pUser) {
    // Creation and exit are points in time, while kernel and user are durations in the same
    // 100-nanosecond units.
    return GetProcessTimes(hProcess, pCreation, pExit, pKernel, pUser);
}

OsBool OsSystemTimeToFileTime(const OsSystemTime* pSystem, OsFileTime* pFile) {
    return SystemTimeToFileTime(pSystem, pFile);
}

bool OsSetSystemTime(const OsSystemTime* pTime) {
    // Callers take the change as made; a refusal (no privilege) is not passed on.
    SetSystemTime(pTime);
    return true;
}

OsBool OsFileTimeToSystemTime(const OsFileTime* pFile, OsSystemTime* pSystem) {
    return FileTimeToSystemTime(pFile, pSystem);
}

OsBool OsLocalFileTimeToFileTime(const OsFileTime* pLocal, OsFileTime* pUniversal) {
    return LocalFileTimeToFileTime(pLocal, pUniversal);
}

OsBool OsFileTimeToLocalFileTime(const OsFileTime* pUniversal, OsFileTime* pLocal) {
    return FileTimeToLocalFileTime(pUniversal, pLocal);
}

void OsGetLocalTime(OsSystemTime* pTime) { GetLocalTime(pTime); }

void* OsHeapAllocate(size_t nBytes) { return HeapAlloc(GetProcessHeap(), 0, nBytes ? nBytes : 1); }

// Only for blocks from OsHeapAllocate, since both use the process heap.
void OsHeapFree(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}
