#include "host_platform.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace kez::host {

uint64_t CurrentThreadId() {
    return static_cast<uint64_t>(::syscall(SYS_gettid));
}

bool TerminalTakesColour(std::FILE* stream) {
    if (::isatty(::fileno(stream)) == 0) {
        return false;
    }
    const char* term = ::getenv("TERM");
    return term == nullptr || std::string_view(term) != "dumb";
}

std::FILE* OpenForAppend(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "ab");
}

}  // namespace kez::host
