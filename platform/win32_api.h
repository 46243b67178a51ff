// Our own declarations of the Win32 and C runtime functions that the *_win32.cpp files call,
// with their exact signatures and calling conventions, so that no Windows header is needed.
// Include only from *_win32.cpp.
#ifndef KEZTRACE2_PLATFORM_WIN32_API_H
#define KEZTRACE2_PLATFORM_WIN32_API_H

#include <stdarg.h>
#include <stddef.h>

#include "os_types.h"

// extern "C" keeps the plain exported names, and dllimport lets a call go straight through the
// import table. The declarations spell out __stdcall: in 32-bit x86 code the callee pops its
// arguments and the symbol carries their byte count, so the parameter list must match to the byte.
#define KEZ_WINAPI_IMPORT extern "C" __declspec(dllimport)

// An int, not a C++ bool: success is nonzero and need not be 1, so results are tested against 0.
typedef int WIN32_BOOL;
// long stays 32 bits wide on 64-bit Windows too, so this type and WIN32_LONG fit both targets.
typedef unsigned long WIN32_DWORD;
typedef long WIN32_LONG;
typedef void* WIN32_HANDLE;
// A distinct pointer type: a module handle converts to WIN32_HANDLE by itself, but the reverse
// needs a cast.
typedef struct HINSTANCE__* WIN32_HMODULE;

// RTL_CRITICAL_SECTION, field for field.
struct Win32CriticalSection {
    // The system writes through these offsets, so order and padding count: 24 bytes in a 32-bit
    // build, 40 in a 64-bit one. An initialized section must not be copied or moved.
    void* DebugInfo;
    WIN32_LONG LockCount;
    WIN32_LONG RecursionCount;
    WIN32_HANDLE OwningThread;
    WIN32_HANDLE LockSemaphore;
    size_t SpinCount;
};

// kernel32
KEZ_WINAPI_IMPORT void __stdcall InitializeCriticalSection(Win32CriticalSection* pSection);
// The owning thread may enter again without blocking; each entry needs its own
// LeaveCriticalSection before another thread gets in.
KEZ_WINAPI_IMPORT void __stdcall EnterCriticalSection(Win32CriticalSection* pSection);
KEZ_WINAPI_IMPORT void __stdcall LeaveCriticalSection(Win32CriticalSection* pSection);
KEZ_WINAPI_IMPORT void __stdcall DeleteCriticalSection(Win32CriticalSection* pSection);
// With bManualReset nonzero the event stays set until ResetEvent; with 0 it resets itself after
// releasing one waiter. Failure gives null.
KEZ_WINAPI_IMPORT WIN32_HANDLE __stdcall CreateEventW(void* pSecurity, WIN32_BOOL bManualReset,
                                                      WIN32_BOOL bInitialState, const wchar_t* pszName);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall SetEvent(WIN32_HANDLE hEvent);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall ResetEvent(WIN32_HANDLE hEvent);
KEZ_WINAPI_IMPORT WIN32_HANDLE __stdcall CreateSemaphoreW(void* pSecurity, WIN32_LONG lInitial, WIN32_LONG lMaximum,
                                                          const wchar_t* pszName);
// A release that would push the count above the maximum given at creation fails and leaves the
// count unchanged.
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall ReleaseSemaphore(WIN32_HANDLE hSemaphore, WIN32_LONG lCount,
                                                        WIN32_LONG* plPrevious);
// Returns 0 when the object is signaled, so the result must not be read as a WIN32_BOOL, where 0
// means failure.
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall WaitForSingleObject(WIN32_HANDLE hObject, WIN32_DWORD dwMilliseconds);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall CloseHandle(WIN32_HANDLE hObject);
// Wraps to 0 after about 49.7 days. Unsigned subtraction still gives the elapsed time: from
// 0xFFFFFFFB to 5 is 10 ms.
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall GetTickCount(void);
KEZ_WINAPI_IMPORT void __stdcall Sleep(WIN32_DWORD dwMilliseconds);
KEZ_WINAPI_IMPORT void* __stdcall GetProcessHeap(void);
KEZ_WINAPI_IMPORT void* __stdcall HeapAlloc(void* hHeap, WIN32_DWORD dwFlags, size_t nBytes);
// The block must go back to the heap it was allocated from.
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall HeapFree(void* hHeap, WIN32_DWORD dwFlags, void* p);

// kernel32: module names, directories, last error
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall GetModuleFileNameW(WIN32_HMODULE hModule, wchar_t* pszPath, WIN32_DWORD nSize);
// Returns the length without the terminator, or the size needed, terminator included, when the
// buffer is too small; a result of nSize or more therefore means that nothing usable was written.
KEZ_WINAPI_IMPORT unsigned int __stdcall GetSystemDirectoryW(wchar_t* pszPath, unsigned int nSize);
KEZ_WINAPI_IMPORT unsigned int __stdcall GetWindowsDirectoryW(wchar_t* pszPath, unsigned int nSize);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall GetModuleHandleExW(WIN32_DWORD dwFlags, const wchar_t* pszName,
                                                          WIN32_HMODULE* phModule);
// Read it directly after the failing call, since later calls may overwrite the value.
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall GetLastError(void);
KEZ_WINAPI_IMPORT void __stdcall SetLastError(WIN32_DWORD dwError);

// kernel32: libraries, threads, text conversion, times
typedef int(__stdcall* WIN32_FARPROC)(void);
typedef unsigned long(__stdcall* WIN32_THREAD_START)(void* pParam);
KEZ_WINAPI_IMPORT WIN32_HMODULE __stdcall LoadLibraryW(const wchar_t* pszPath);
// Takes no reference on the module, so its result must not be passed to FreeLibrary, unlike that
// of LoadLibraryW.
KEZ_WINAPI_IMPORT WIN32_HMODULE __stdcall GetModuleHandleW(const wchar_t* pszName);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall FreeLibrary(WIN32_HMODULE hModule);
// The name is narrow even though the module functions take wide paths. The result must be cast to
// the function's true signature and calling convention before the call.
KEZ_WINAPI_IMPORT WIN32_FARPROC __stdcall GetProcAddress(WIN32_HMODULE hModule, const char* pszName);
KEZ_WINAPI_IMPORT WIN32_HANDLE __stdcall GetCurrentProcess(void);
// Returns the new value, so with InterlockedDecrement exactly one thread sees a reference count
// reach 0.
KEZ_WINAPI_IMPORT WIN32_LONG __stdcall InterlockedIncrement(WIN32_LONG volatile* pValue);
KEZ_WINAPI_IMPORT WIN32_LONG __stdcall InterlockedDecrement(WIN32_LONG volatile* pValue);
KEZ_WINAPI_IMPORT WIN32_HANDLE __stdcall CreateThread(void* pSecurity, size_t nStackSize, WIN32_THREAD_START pStart,
                                                      void* pParam, WIN32_DWORD dwFlags, WIN32_DWORD* pdwThreadId);
// Ends the thread without unwinding it: locks it holds stay held and its cleanup does not run.
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall TerminateThread(WIN32_HANDLE hThread, WIN32_DWORD dwExitCode);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall SetThreadPriority(WIN32_HANDLE hThread, int nPriority);
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall GetCurrentThreadId(void);
// A length of -1 converts up to and including the terminator; an output size of 0 only returns the
// size needed.
KEZ_WINAPI_IMPORT int __stdcall WideCharToMultiByte(unsigned int uCodePage, WIN32_DWORD dwFlags, const wchar_t* pszWide,
                                                    int nWideLen, char* pszNarrow, int nNarrowBytes,
                                                    const char* pszDefault, WIN32_BOOL* pbUsedDefault);
KEZ_WINAPI_IMPORT int __stdcall MultiByteToWideChar(unsigned int uCodePage, WIN32_DWORD dwFlags, const char* pszNarrow,
                                                    int nNarrowLen, wchar_t* pszWide, int nWideChars);
// SYSTEMTIME and FILETIME have the layout of OsSystemTime and OsFileTime.
KEZ_WINAPI_IMPORT void __stdcall GetSystemTime(OsSystemTime* pTime);
KEZ_WINAPI_IMPORT void __stdcall GetLocalTime(OsSystemTime* pTime);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall SetSystemTime(const OsSystemTime* pTime);
// A null pZone selects the currently active time zone.
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall SystemTimeToTzSpecificLocalTime(const void* pZone,
                                                                       const OsSystemTime* pUniversal,
                                                                       OsSystemTime* pLocal);
KEZ_WINAPI_IMPORT void __stdcall GetSystemTimeAsFileTime(OsFileTime* pTime);
// Creation and exit are points in time, kernel and user are durations, in units of 100 ns.
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall GetProcessTimes(WIN32_HANDLE hProcess, OsFileTime* pCreation, OsFileTime* pExit,
                                                       OsFileTime* pKernel, OsFileTime* pUser);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall SystemTimeToFileTime(const OsSystemTime* pSystem, OsFileTime* pFile);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall FileTimeToSystemTime(const OsFileTime* pFile, OsSystemTime* pSystem);
// Applies the present daylight saving state, not the one valid at the converted date.
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall LocalFileTimeToFileTime(const OsFileTime* pLocal, OsFileTime* pUniversal);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall FileTimeToLocalFileTime(const OsFileTime* pUniversal, OsFileTime* pLocal);

// ole32, oleaut32
KEZ_WINAPI_IMPORT WIN32_LONG __stdcall CoInitializeEx(void* pReserved, WIN32_DWORD dwCoInit);
KEZ_WINAPI_IMPORT WIN32_HMODULE __stdcall CoLoadLibrary(wchar_t* pszPath, WIN32_BOOL bAutoFree);
KEZ_WINAPI_IMPORT void __stdcall CoFreeLibrary(WIN32_HMODULE hModule);
// Reads the stored length, so embedded null characters count; a null string has length 0.
KEZ_WINAPI_IMPORT unsigned int __stdcall SysStringLen(wchar_t* bstr);

// user32
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall IsWindow(struct HWND__* hWnd);
// Works only on the thread that created the window.
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall DestroyWindow(struct HWND__* hWnd);

// msvcrt (cdecl)
extern "C" __declspec(dllimport) int __cdecl _vsnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat,
                                                         va_list args);
extern "C" __declspec(dllimport) int __cdecl _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
extern "C" __declspec(dllimport) size_t __cdecl wcslen(const wchar_t* psz);
extern "C" __declspec(dllimport) unsigned short __cdecl towlower(unsigned short c);
extern "C" __declspec(dllimport) int __cdecl vprintf(const char* pszFormat, va_list args);
// The runtime's FILE stays opaque: a void pointer, as the compiler's built-in fscanf has it.
extern "C" __declspec(dllimport) void* __cdecl fopen(const char* pszPath, const char* pszMode);
extern "C" __declspec(dllimport) int __cdecl fscanf(void* pFile, const char* pszFormat, ...);
extern "C" __declspec(dllimport) int __cdecl fclose(void* pFile);
// Declared without dllimport, unlike the runtime functions above; the compiler may also emit calls
// to memset and memcpy on its own.
extern "C" void* __cdecl memset(void* p, int value, size_t n);
extern "C" void* __cdecl memcpy(void* pDest, const void* pSrc, size_t n);

// kernel32: profile (INI) files
KEZ_WINAPI_IMPORT unsigned int __stdcall GetPrivateProfileIntW(const wchar_t* pszSection, const wchar_t* pszKey,
                                                               int nDefault, const wchar_t* pszPath);
// A file name without a folder is looked up in the Windows directory, not in the current one.
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall GetPrivateProfileStringW(const wchar_t* pszSection, const wchar_t* pszKey,
                                                                 const wchar_t* pszDefault, wchar_t* pszOut,
                                                                 WIN32_DWORD nSize, const wchar_t* pszPath);
// WIN32_FILE_ATTRIBUTE_DATA, field for field (the three times as pairs of words).
struct Win32FileAttributeData {
    // The fields add up to 36 bytes without padding: 4 for the attributes, 24 for the times, 8 for
    // the size.
    WIN32_DWORD dwFileAttributes;
    WIN32_DWORD adwTimes[6];
    // The file size is nFileSizeHigh * 2^32 + nFileSizeLow; the low word alone is right only below
    // 4 GB.
    WIN32_DWORD nFileSizeHigh;
    WIN32_DWORD nFileSizeLow;
};
// This level makes GetFileAttributesExW fill a Win32FileAttributeData; pInfo is untyped, so
// nothing else ties the two together.
const int kWin32GetFileExInfoStandard = 0;
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall GetFileAttributesExW(const wchar_t* pszPath, int nInfoLevel, void* pInfo);
// The output is a run of null-terminated key=value strings closed by one more null, so a reader
// stops at an empty string, not at the first null.
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall GetPrivateProfileSectionW(const wchar_t* pszSection, wchar_t* pszOut,
                                                                  WIN32_DWORD nSize, const wchar_t* pszPath);

#endif
