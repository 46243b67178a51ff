/*
 * Forwards both window operations to user32 and returns its results unchanged.
 */
#include "window.h"
#include "win32_api.h"

OsBool OsIsWindow(HWND hWnd) { return IsWindow(hWnd); }

OsBool OsDestroyWindow(HWND hWnd) { return DestroyWindow(hWnd); }
