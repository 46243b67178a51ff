#include <pthread.h>

#include "fork_hook.h"

void OsRunInForkedChild(void (*pfnInChild)()) { pthread_atfork(0, 0, pfnInChild); }
