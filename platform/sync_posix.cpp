// Stand-ins for Windows events and semaphores: a counted token. An event is a semaphore
// whose count never exceeds 1, so setting a signalled event leaves it signalled, and an
// auto-reset event hands its token to exactly one waiter.
//
// The token count is atomic, so taking an available token and giving one back when nobody
// waits touch no mutex. The mutex and condition variable serve only threads that have to
// sleep. A sleeper counts itself in `sleepers` before it looks at the token a last time,
// and a giver looks at `sleepers` after it has given: with both orderings sequentially
// consistent, either the sleeper sees the token or the giver sees the sleeper and wakes it.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include "os_wrappers.h"

namespace {

const OsDword kWaitObject0 = 0;
const OsDword kWaitTimeout = 0x102;
const OsDword kWaitFailed = 0xFFFFFFFFu;

struct PosixWaitable {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t count;     // atomic: the tokens available
    int32_t sleepers;  // atomic: threads in the slow path of a wait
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
    p->sleepers = 0;
    p->maximum = maximum;
    p->manualReset = manualReset;
    return p;
}

// Takes a token if one is there (a manual-reset event only looks).
bool TryTake(PosixWaitable* p) {
    int32_t n = __atomic_load_n(&p->count, __ATOMIC_SEQ_CST);
    while (n > 0) {
        if (p->manualReset) return true;
        if (__atomic_compare_exchange_n(&p->count, &n, n - 1, true, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) return true;
    }
    return false;
}

// A token given back soon is worth a short spin
// rather than a sleep and a wake-up, which cost microseconds.
bool SpinTake(PosixWaitable* p) {
    for (int i = 0; i < 256; ++i) {
        if (TryTake(p)) return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return false;
}

// After tokens were given: wakes the sleepers, if any, to race for them.
void WakeSleepers(PosixWaitable* p, bool bAll) {
    if (__atomic_load_n(&p->sleepers, __ATOMIC_SEQ_CST) == 0) return;
    pthread_mutex_lock(&p->mutex);
    if (bAll)
        pthread_cond_broadcast(&p->cond);
    else
        pthread_cond_signal(&p->cond);
    pthread_mutex_unlock(&p->mutex);
}

}  // namespace

OsHandle OsCreateEvent(void*, bool bManualReset, bool bInitialState, const wchar_t*) {
    return NewWaitable(bInitialState ? 1 : 0, 1, bManualReset);
}

OsBool OsSetEvent(OsHandle hEvent) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hEvent);
    if (!p) return 0;
    __atomic_store_n(&p->count, 1, __ATOMIC_SEQ_CST);
    WakeSleepers(p, p->manualReset);
    return 1;
}

OsBool OsResetEvent(OsHandle hEvent) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hEvent);
    if (!p) return 0;
    __atomic_store_n(&p->count, 0, __ATOMIC_SEQ_CST);
    return 1;
}

OsHandle OsCreateSemaphore(void*, int32_t lInitial, int32_t lMaximum, const wchar_t*) {
    if (lMaximum <= 0 || lInitial < 0 || lInitial > lMaximum) return 0;
    return NewWaitable(lInitial, lMaximum, false);
}

OsBool OsReleaseSemaphore(OsHandle hSemaphore, int32_t lCount, int32_t* plPrevious) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hSemaphore);
    if (!p || lCount <= 0) return 0;
    int32_t n = __atomic_load_n(&p->count, __ATOMIC_SEQ_CST);
    do {
        if (lCount > p->maximum - n) return 0;
    } while (!__atomic_compare_exchange_n(&p->count, &n, n + lCount, true, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST));
    if (plPrevious) *plPrevious = n;
    WakeSleepers(p, lCount > 1);
    return 1;
}

OsDword OsWaitForSingleObject(OsHandle hObject, OsDword dwMilliseconds) {
    PosixWaitable* p = static_cast<PosixWaitable*>(hObject);
    if (!p) return kWaitFailed;
    if (TryTake(p)) return kWaitObject0;
    if (dwMilliseconds == 0) return kWaitTimeout;
    if (SpinTake(p)) return kWaitObject0;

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
    __atomic_add_fetch(&p->sleepers, 1, __ATOMIC_SEQ_CST);
    OsDword result = kWaitObject0;
    while (!TryTake(p)) {
        if (dwMilliseconds == kOsInfinite) {
            pthread_cond_wait(&p->cond, &p->mutex);
        } else if (pthread_cond_timedwait(&p->cond, &p->mutex, &deadline) == ETIMEDOUT) {
            if (!TryTake(p)) result = kWaitTimeout;
            break;
        }
    }
    __atomic_sub_fetch(&p->sleepers, 1, __ATOMIC_SEQ_CST);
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

void OsSleep(OsDword dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    timespec pause;
    pause.tv_sec = dwMilliseconds / 1000;
    pause.tv_nsec = (long)(dwMilliseconds % 1000) * 1000000L;
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}
