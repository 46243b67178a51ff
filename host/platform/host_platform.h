// The few operating-system services the listeners need, one file per system.
#ifndef KEZTRACE2_HOST_PLATFORM_HOST_PLATFORM_H
#define KEZTRACE2_HOST_PLATFORM_HOST_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace kez::host {

// The id the operating system gives the calling thread (the one debuggers and process
// viewers show).
uint64_t CurrentThreadId();

// True when the stream is a terminal that understands colour escape sequences; on Windows
// this switches the console to escape-sequence processing, and is false where it cannot.
bool TerminalTakesColour(std::FILE* stream);

// Opens the file in binary append mode (created when missing); null with errno set on
// failure. Paths are taken whole, not through the narrow code page.
std::FILE* OpenForAppend(const std::filesystem::path& path);

}  // namespace kez::host

#endif
