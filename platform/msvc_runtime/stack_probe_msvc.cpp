// The stack probe the compiler calls before it opens a frame of more than one page (the trace
// line buffer, for one). Windows commits a thread's stack one guard page at a time, so every
// page between the old and the new stack pointer is touched in order, from the top down.
//
// 32-bit convention: the frame size comes in EAX; the probe moves ESP down by that much
// itself and returns to its caller. Every register but EAX and ESP is kept (ECX may hold
// `this` of a __thiscall function).
__asm__(
    ".text\n"
    ".globl __chkstk\n"
    ".globl __alloca_probe\n"
    "__chkstk:\n"
    "__alloca_probe:\n"
    "    pushl %ecx\n"
    "    leal 8(%esp), %ecx\n"  // the caller's stack pointer before the call
    "1:\n"
    "    cmpl $0x1000, %eax\n"
    "    jb 2f\n"
    "    subl $0x1000, %ecx\n"
    "    testl %eax, (%ecx)\n"  // touch the next page down
    "    subl $0x1000, %eax\n"
    "    jmp 1b\n"
    "2:\n"
    "    subl %eax, %ecx\n"
    "    testl %eax, (%ecx)\n"  // and the last, partial one
    "    movl %esp, %eax\n"     // EAX -> saved ECX, return address above it
    "    movl %ecx, %esp\n"     // the new stack pointer
    "    movl (%eax), %ecx\n"
    "    movl 4(%eax), %eax\n"
    "    jmp *%eax\n");
