#include "host_platform.h"

#include <io.h>
#include <stdio.h>

// The few kernel functions, declared here rather than through the system headers, which
// the kit keeps out of its sources.
extern "C" {
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId(void);
__declspec(dllimport) unsigned long __stdcall GetCurrentProcessId(void);
__declspec(dllimport) int __stdcall GetConsoleMode(void* console, unsigned long* mode);
__declspec(dllimport) int __stdcall SetConsoleMode(void* console, unsigned long mode);
__declspec(dllimport) int __stdcall WriteConsoleW(void* console, const void* text, unsigned long length,
                                                  unsigned long* written, void* reserved);
}

namespace kez::host {
namespace {
constexpr unsigned long kEnableVirtualTerminalProcessing = 0x0004;

// The console behind the stream, or null when it is none.
void* ConsoleOf(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) {
        return nullptr;
    }
    void* handle = reinterpret_cast<void*>(_get_osfhandle(fd));
    unsigned long mode = 0;
    return handle != reinterpret_cast<void*>(-1) && GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}
}  // namespace

uint64_t CurrentThreadId() { return GetCurrentThreadId(); }

bool TerminalTakesColour(std::FILE* stream) {
    void* console = ConsoleOf(stream);
    unsigned long mode = 0;
    if (console == nullptr || GetConsoleMode(console, &mode) == 0) {
        return false;
    }
    if ((mode & kEnableVirtualTerminalProcessing) != 0) {
        return true;
    }
    return SetConsoleMode(console, mode | kEnableVirtualTerminalProcessing) != 0;
}

uint64_t CurrentProcessId() { return GetCurrentProcessId(); }

bool IsWideConsole(std::FILE* stream) { return ConsoleOf(stream) != nullptr; }

bool WriteWideConsole(std::FILE* stream, const wchar_t* text, size_t length) {
    void* console = ConsoleOf(stream);
    if (console == nullptr) {
        return false;
    }
    // What the runtime still holds goes first, so that the order stays.
    std::fflush(stream);
    while (length > 0) {
        const unsigned long chunk = length < 16384 ? static_cast<unsigned long>(length) : 16384;
        unsigned long written = 0;
        if (WriteConsoleW(console, text, chunk, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        text += written;
        length -= written;
    }
    return true;
}

}  // namespace kez::host
