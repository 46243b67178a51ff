/*
 * Answers the thread, process and terminal questions with Linux calls, while the wide-console
 * functions always decline.
 */
#include "host_platform.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace kez::host {

uint64_t CurrentThreadId() { return static_cast<uint64_t>(::syscall(SYS_gettid)); }

bool TerminalTakesColour(std::FILE* stream) {
    if (::isatty(::fileno(stream)) == 0) {
        return false;
    }
    const char* term = ::getenv("TERM");
    // An unset TERM still counts as taking colour; only the exact value "dumb" turns it off.
    return term == nullptr || std::string_view(term) != "dumb";
}

uint64_t CurrentProcessId() { return static_cast<uint64_t>(::getpid()); }

bool IsWideConsole(std::FILE*) {
    return false;  // terminals here take UTF-8
}

bool WriteWideConsole(std::FILE*, const wchar_t*, size_t) { return false; }

}  // namespace kez::host
