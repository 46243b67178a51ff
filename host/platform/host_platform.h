// Internal to the host kit: the few operating-system services the listeners need, one file per
// system.
#ifndef KEZTRACE2_HOST_PLATFORM_HOST_PLATFORM_H
#define KEZTRACE2_HOST_PLATFORM_HOST_PLATFORM_H

#include <cstdint>
#include <cstdio>

namespace kez::host {

// The id the operating system gives the calling thread (the one debuggers and process
// viewers show).
uint64_t CurrentThreadId();

// True when the stream is a terminal that understands colour escape sequences; on Windows
// this switches the console to escape-sequence processing, and is false where it cannot.
bool TerminalTakesColour(std::FILE* stream);

uint64_t CurrentProcessId();

// True when the stream is a Windows console, which takes wide text through its own call
// (and garbles UTF-8 bytes outside the console's code page); never elsewhere.
bool IsWideConsole(std::FILE* stream);
// Writes to such a console; false when it refuses.
bool WriteWideConsole(std::FILE* stream, const wchar_t* text, size_t length);

}  // namespace kez::host

#endif
