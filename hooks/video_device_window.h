// The slot that holds the video device library's window. Internal; the export is
// RegOrDestroyVideoDeviceDllWnd in hooks.h.
#ifndef KEZTRACE2_HOOKS_VIDEO_DEVICE_WINDOW_H
#define KEZTRACE2_HOOKS_VIDEO_DEVICE_WINDOW_H

#include "kez_api.h"
#include "platform/os_types.h"

struct WindowOps {
    OsBool (*pfnIsWindow)(HWND hWnd);
    OsBool (*pfnDestroyWindow)(HWND hWnd);
};

extern const WindowOps kOsWindowOps;

class VideoDeviceWindowSlot {
public:
    explicit constexpr VideoDeviceWindowSlot(const WindowOps* pOps) : m_pOps(pOps), m_hWnd(0) {}

    // Register: keep hWnd (a null one too). Destroy: destroy the kept window if it still
    // exists; hWnd is ignored and the slot keeps its value.
    void RegisterOrDestroy(bool bRegister, HWND hWnd);
    HWND Registered() const { return __atomic_load_n(&m_hWnd, __ATOMIC_RELAXED); }

private:
    const WindowOps* m_pOps;
    // One word, read and written whole: a concurrent register and destroy see the old or
    // the new handle.
    HWND m_hWnd;
};

#endif
