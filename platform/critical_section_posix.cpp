// A critical section stands as a recursive pthread mutex: the owner may enter again.
#include <pthread.h>

#include "critical_section.h"

struct OsCriticalSection {
    pthread_mutex_t mutex;
};

OsCriticalSection* OsNewCriticalSection() {
    OsCriticalSection* pSection = new OsCriticalSection;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Must be set before the mutex is initialised from attr; with the default type, a second lock
    // by the owner could deadlock.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&pSection->mutex, &attr);
    // The mutex does not depend on attr after initialisation, so attr can go now.
    pthread_mutexattr_destroy(&attr);
    return pSection;
}

void OsDeleteCriticalSection(OsCriticalSection* pSection) {
    if (!pSection) return;
    // No thread may still hold or wait for the mutex here.
    pthread_mutex_destroy(&pSection->mutex);
    delete pSection;
}

void OsEnterCriticalSection(OsCriticalSection* pSection) { pthread_mutex_lock(&pSection->mutex); }

void OsLeaveCriticalSection(OsCriticalSection* pSection) { pthread_mutex_unlock(&pSection->mutex); }
