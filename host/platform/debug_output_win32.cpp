/*
 * Passes text straight to OutputDebugStringW, declared here without the system headers.
 */
#include "debug_output.h"

extern "C" {
__declspec(dllimport) void __stdcall OutputDebugStringW(const wchar_t* text);
}

namespace kez::host {

void SendToDebugger(const wchar_t* text) { OutputDebugStringW(text); }

}  // namespace kez::host
