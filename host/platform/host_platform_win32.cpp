#include "host_platform.h"

#include <io.h>
#include <stdio.h>

// The few kernel functions, declared here rather than through the system headers, which
// the kit keeps out of its sources.
extern "C" {
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId(void);
__declspec(dllimport) unsigned long __stdcall GetCurrentProcessId(void);
__declspec(dllimport) int __stdcall GetConsoleMode(void* hConsole, unsigned long* pMode);
__declspec(dllimport) int __stdcall SetConsoleMode(void* hConsole, unsigned long mode);
}

namespace kez::host {
namespace {
constexpr unsigned long kEnableVirtualTerminalProcessing = 0x0004;
}

uint64_t CurrentThreadId() {
    return GetCurrentThreadId();
}

bool TerminalTakesColour(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0 || _isatty(fd) == 0) {
        return false;
    }
    void* console = reinterpret_cast<void*>(_get_osfhandle(fd));
    unsigned long mode = 0;
    if (GetConsoleMode(console, &mode) == 0) {
        return false;
    }
    if ((mode & kEnableVirtualTerminalProcessing) != 0) {
        return true;
    }
    return SetConsoleMode(console, mode | kEnableVirtualTerminalProcessing) != 0;
}

uint64_t CurrentProcessId() {
    return GetCurrentProcessId();
}

}  // namespace kez::host
