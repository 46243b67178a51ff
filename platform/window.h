// The two window operations of the video device hook.
#ifndef KEZTRACE2_PLATFORM_WINDOW_H
#define KEZTRACE2_PLATFORM_WINDOW_H

#include "kez_api.h"
#include "os_types.h"

// Whether the handle still names an existing window.
OsBool OsIsWindow(HWND hWnd);
OsBool OsDestroyWindow(HWND hWnd);

#endif
