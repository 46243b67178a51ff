// The Windows functions the host test calls (windows and threads), declared here.
#ifndef KEZTRACE2_TESTS_MSVC_HOST_WIN32_H
#define KEZTRACE2_TESTS_MSVC_HOST_WIN32_H

#include "kez_api.h"

extern "C" {
// Returns null on failure. The host passes the built-in STATIC class, so it registers no window
// class first.
__declspec(dllimport) HWND
    __stdcall CreateWindowExW(unsigned long dwExStyle, const wchar_t* pszClass, const wchar_t* pszName,
                              unsigned long dwStyle, int x, int y, int nWidth, int nHeight, HWND hParent, void* hMenu,
                              void* hInstance, void* pParam);
// True is any nonzero value, so callers compare with 0 before printing it as 0 or 1.
__declspec(dllimport) int __stdcall IsWindow(HWND hWnd);
// Works only on the thread that created the window.
__declspec(dllimport) int __stdcall DestroyWindow(HWND hWnd);
// pParam must stay valid while the routine reads it; the thread test keeps its ids in an array
// until the waits end.
__declspec(dllimport) void* __stdcall CreateThread(void* pSecurity, size_t nStackSize,
                                                   unsigned long(__stdcall* pRoutine)(void*), void* pParam,
                                                   unsigned long dwFlags, unsigned long* pdwThreadId);
// 0xFFFFFFFF waits without a time limit.
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* hObject, unsigned long dwMilliseconds);
__declspec(dllimport) int __stdcall CloseHandle(void* hObject);
}

// The parent that makes a window message-only: no display needed.
inline HWND HostMessageOnlyParent() { return (HWND)(ptrdiff_t)-3; }

#endif
