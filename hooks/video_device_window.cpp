/*
 * Keeps one process-wide window handle and destroys that window on request.
 */
#include "video_device_window.h"

#include "platform/window.h"
#include "hooks.h"

const WindowOps kOsWindowOps = {&OsIsWindow, &OsDestroyWindow};

namespace {
VideoDeviceWindowSlot g_oVideoDeviceWnd(&kOsWindowOps);
}

void VideoDeviceWindowSlot::RegisterOrDestroy(bool bRegister, HWND hWnd) {
    if (bRegister) {
        __atomic_store_n(&m_hWnd, hWnd, __ATOMIC_RELAXED);
        return;
    }
    // Loaded once, so a concurrent register cannot swap the handle between check and destroy.
    HWND hKept = Registered();
    // A repeated destroy finds the same handle still kept and relies on this check.
    if (hKept && m_pOps->pfnIsWindow(hKept)) m_pOps->pfnDestroyWindow(hKept);
}

void RegOrDestroyVideoDeviceDllWnd(bool bRegister, HWND hWnd) { g_oVideoDeviceWnd.RegisterOrDestroy(bRegister, hWnd); }
