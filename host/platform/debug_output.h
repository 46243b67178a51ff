// Internal to the host kit: the system's channel to an attached debugger (Windows only).
#ifndef KEZTRACE2_HOST_PLATFORM_DEBUG_OUTPUT_H
#define KEZTRACE2_HOST_PLATFORM_DEBUG_OUTPUT_H

namespace kez::host {

// Hands one NUL-terminated text to the debugger, or to whatever listens for debug output.
void SendToDebugger(const wchar_t* text);

}  // namespace kez::host

#endif
