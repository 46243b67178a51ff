// The Windows functions the host test calls to make and look at windows, declared here.
#ifndef KEZTRACE2_TESTS_MSVC_HOST_WIN32_H
#define KEZTRACE2_TESTS_MSVC_HOST_WIN32_H

#include "kez_api.h"

extern "C" {
__declspec(dllimport) HWND __stdcall CreateWindowExW(unsigned long dwExStyle, const wchar_t* pszClass,
                                                     const wchar_t* pszName, unsigned long dwStyle, int x, int y,
                                                     int nWidth, int nHeight, HWND hParent, void* hMenu,
                                                     void* hInstance, void* pParam);
__declspec(dllimport) int __stdcall IsWindow(HWND hWnd);
__declspec(dllimport) int __stdcall DestroyWindow(HWND hWnd);
}

// The parent that makes a window message-only: no display needed.
inline HWND HostMessageOnlyParent() { return (HWND)(ptrdiff_t)-3; }

#endif
