// Work that a child of fork() needs done before it goes on, where fork() exists.
#ifndef KEZTRACE2_PLATFORM_FORK_HOOK_H
#define KEZTRACE2_PLATFORM_FORK_HOOK_H

// Runs pfnInChild in the child of every later fork(), in its one thread, before fork()
// returns there. Nothing where processes are not forked.
void OsRunInForkedChild(void (*pfnInChild)());

#endif
