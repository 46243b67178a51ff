// Our own declarations of the Win32 and C runtime functions that the *_win32.cpp files call,
// with their exact signatures and calling conventions, so that no Windows header is needed.
// Include only from *_win32.cpp.
#ifndef KEZTRACE2_PLATFORM_WIN32_API_H
#define KEZTRACE2_PLATFORM_WIN32_API_H

#include <stdarg.h>
#include <stddef.h>

#include "os_types.h"

#define KEZ_WINAPI_IMPORT extern "C" __declspec(dllimport)

typedef int WIN32_BOOL;
typedef unsigned long WIN32_DWORD;
typedef long WIN32_LONG;
typedef void* WIN32_HANDLE;
typedef struct HINSTANCE__* WIN32_HMODULE;

// RTL_CRITICAL_SECTION, field for field.
struct Win32CriticalSection {
    void* DebugInfo;
    WIN32_LONG LockCount;
    WIN32_LONG RecursionCount;
    WIN32_HANDLE OwningThread;
    WIN32_HANDLE LockSemaphore;
    size_t SpinCount;
};

// kernel32
KEZ_WINAPI_IMPORT void __stdcall InitializeCriticalSection(Win32CriticalSection* pSection);
KEZ_WINAPI_IMPORT void __stdcall EnterCriticalSection(Win32CriticalSection* pSection);
KEZ_WINAPI_IMPORT void __stdcall LeaveCriticalSection(Win32CriticalSection* pSection);
KEZ_WINAPI_IMPORT void __stdcall DeleteCriticalSection(Win32CriticalSection* pSection);
KEZ_WINAPI_IMPORT WIN32_HANDLE __stdcall CreateEventW(void* pSecurity, WIN32_BOOL bManualReset,
                                                      WIN32_BOOL bInitialState, const wchar_t* pszName);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall SetEvent(WIN32_HANDLE hEvent);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall ResetEvent(WIN32_HANDLE hEvent);
KEZ_WINAPI_IMPORT WIN32_HANDLE __stdcall CreateSemaphoreW(void* pSecurity, WIN32_LONG lInitial, WIN32_LONG lMaximum,
                                                          const wchar_t* pszName);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall ReleaseSemaphore(WIN32_HANDLE hSemaphore, WIN32_LONG lCount,
                                                        WIN32_LONG* plPrevious);
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall WaitForSingleObject(WIN32_HANDLE hObject, WIN32_DWORD dwMilliseconds);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall CloseHandle(WIN32_HANDLE hObject);
KEZ_WINAPI_IMPORT WIN32_DWORD __stdcall GetTickCount(void);
KEZ_WINAPI_IMPORT void* __stdcall GetProcessHeap(void);
KEZ_WINAPI_IMPORT void* __stdcall HeapAlloc(void* hHeap, WIN32_DWORD dwFlags, size_t nBytes);
KEZ_WINAPI_IMPORT WIN32_BOOL __stdcall HeapFree(void* hHeap, WIN32_DWORD dwFlags, void* p);

// msvcrt (cdecl)
extern "C" __declspec(dllimport) int __cdecl _vsnwprintf(wchar_t* pszOut, size_t nCount, const wchar_t* pszFormat,
                                                         va_list args);
extern "C" __declspec(dllimport) int __cdecl _vscwprintf(const wchar_t* pszFormat, va_list args);
extern "C" __declspec(dllimport) int __cdecl _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n);
extern "C" __declspec(dllimport) size_t __cdecl wcslen(const wchar_t* psz);
extern "C" __declspec(dllimport) int __cdecl vprintf(const char* pszFormat, va_list args);
extern "C" void* __cdecl memset(void* p, int value, size_t n);
extern "C" void* __cdecl memcpy(void* pDest, const void* pSrc, size_t n);

#endif
