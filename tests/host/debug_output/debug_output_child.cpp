// Logs a few lines through the debugger listener and exits; the test around it reads what
// the debugger channel saw (control characters of the text among them).
#include "host/debug_output_listener.h"

int main() {
    kez::host::DebugOutputListener debugger;
    debugger.OnLog(0, L"[Dbg] first line");
    debugger.OnLog(2, L"[Dbg] part one\npart two\n");
    debugger.OnLog(1, L"[Dbg] caf\u00E9 \u20AC");
    debugger.OnLog(2, L"[Dbg] name \x1b[2J\x07 end");
    debugger.OnLog(2, nullptr);
    return 0;
}
