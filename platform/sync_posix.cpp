// Stand-ins for Windows events and semaphores: a counted token guarded by a mutex and a
// condition variable. An event is a semaphore whose count never exceeds 1, so setting a
// signalled event leaves it signalled, and an auto-reset event hands its token to exactly
// one waiter.
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include "os_wrappers.h"

namespace {

const OsDword kWaitObject0 = 0;
const OsDword kWaitTimeout = 0x102;
const OsDword kWaitFailed = 0xFFFFFFFFu;

struct PosixWaitable {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t count;
    int32_t maximum;
    bool manualReset;  // events only: a manual-reset event keeps its token when waited for
};

PosixWaitable* NewWaitable(int32_t initial, int32_t maximum, bool manualReset) {
    PosixWaitable* p = new PosixWaitable;
    pthread_mutex_init(&p->mutex, 0);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&p->cond, &attr);
    pthread_condattr_destroy(&attr);
    p->count = initial;
    p->maximum = maximum;
    p->manualReset = manualReset;
    return p;
}

}  // namespace

OsHandle OsCreateEvent(void*, bool bManualReset, bool bInitialState, const wchar_t*) {
    return NewWaitable(bInitialState ? 1 : 0, 1, bManualReset);
}

OsBool OsSetEvent(OsHandle hEvent) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hEvent);
    if (!p) return 0;
    pthread_mutex_lock(&p->mutex);
    p->count = 1;
    if (p->manualReset)
        pthread_cond_broadcast(&p->cond);
    else
        pthread_cond_signal(&p->cond);
    pthread_mutex_unlock(&p->mutex);
    return 1;
}

OsBool OsResetEvent(OsHandle hEvent) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hEvent);
    if (!p) return 0;
    pthread_mutex_lock(&p->mutex);
    p->count = 0;
    pthread_mutex_unlock(&p->mutex);
    return 1;
}

OsHandle OsCreateSemaphore(void*, int32_t lInitial, int32_t lMaximum, const wchar_t*) {
    if (lMaximum <= 0 || lInitial < 0 || lInitial > lMaximum) return 0;
    return NewWaitable(lInitial, lMaximum, false);
}

OsBool OsReleaseSemaphore(OsHandle hSemaphore, int32_t lCount, int32_t* plPrevious) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hSemaphore);
    if (!p || lCount <= 0) return 0;
    pthread_mutex_lock(&p->mutex);
    OsBool bOk = 0;
    if (lCount <= p->maximum - p->count) {
        if (plPrevious) *plPrevious = p->count;
        p->count += lCount;
        pthread_cond_broadcast(&p->cond);
        bOk = 1;
    }
    pthread_mutex_unlock(&p->mutex);
    return bOk;
}

OsDword OsWaitForSingleObject(OsHandle hObject, OsDword dwMilliseconds) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hObject);
    if (!p) return kWaitFailed;
    timespec deadline;
    if (dwMilliseconds != kOsInfinite) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += dwMilliseconds / 1000;
        deadline.tv_nsec += (long)(dwMilliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    pthread_mutex_lock(&p->mutex);
    OsDword result = kWaitObject0;
    while (p->count == 0) {
        if (dwMilliseconds == kOsInfinite) {
            pthread_cond_wait(&p->cond, &p->mutex);
        } else if (pthread_cond_timedwait(&p->cond, &p->mutex, &deadline) == ETIMEDOUT) {
            if (p->count == 0) result = kWaitTimeout;
            break;
        }
    }
    if (result == kWaitObject0 && !p->manualReset) p->count -= 1;
    pthread_mutex_unlock(&p->mutex);
    return result;
}

OsBool OsCloseHandle(OsHandle hObject) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hObject);
    if (!p) return 0;
    pthread_cond_destroy(&p->cond);
    pthread_mutex_destroy(&p->mutex);
    delete p;
    return 1;
}

OsDword OsGetTickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
    return (OsDword)ms;
}
