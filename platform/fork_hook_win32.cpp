#include "fork_hook.h"

void OsRunInForkedChild(void (*)()) {}
