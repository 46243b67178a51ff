// Events, semaphores, waits and handles: straight to kernel32.
#include "os_wrappers.h"
#include "win32_api.h"

OsHandle OsCreateEvent(void* pSecurity, bool bManualReset, bool bInitialState, const wchar_t* pszName) {
    return CreateEventW(pSecurity, bManualReset ? 1 : 0, bInitialState ? 1 : 0, pszName);
}

OsBool OsSetEvent(OsHandle hEvent) { return SetEvent(hEvent); }

OsBool OsResetEvent(OsHandle hEvent) { return ResetEvent(hEvent); }

OsHandle OsCreateSemaphore(void* pSecurity, int32_t lInitial, int32_t lMaximum, const wchar_t* pszName) {
    return CreateSemaphoreW(pSecurity, lInitial, lMaximum, pszName);
}

OsBool OsReleaseSemaphore(OsHandle hSemaphore, int32_t lCount, int32_t* plPrevious) {
    // The API stores a WIN32_LONG, a type distinct from int32_t, so the previous count passes
    // through this local. Starting it at 0 gives the caller a defined value even where a failed
    // release stores nothing.
    WIN32_LONG lPrevious = 0;
    WIN32_BOOL bOk = ReleaseSemaphore(hSemaphore, lCount, plPrevious ? &lPrevious : 0);
    if (plPrevious) *plPrevious = (int32_t)lPrevious;
    return bOk;
}

OsDword OsWaitForSingleObject(OsHandle hObject, OsDword dwMilliseconds) {
    // The kernel32 results pass through unchanged: 0 for a signalled object, 0x102 for a timeout,
    // 0xFFFFFFFF for a failed wait.
    return (OsDword)WaitForSingleObject(hObject, dwMilliseconds);
}

OsBool OsCloseHandle(OsHandle hObject) { return CloseHandle(hObject); }

OsDword OsGetTickCount() { return (OsDword)GetTickCount(); }

void OsSleep(OsDword dwMilliseconds) { Sleep(dwMilliseconds); }
