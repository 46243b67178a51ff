// Prints the configuration file's path as the library builds it for this program (UTF-8 of
// the Windows form; nothing for no file), for tests that run it from far-off directories.
#include <cstdio>

#include "trace/trace_config.h"

int main() {
    for (const wchar_t* p = GetTraceCfgPath(); *p; ++p) std::putchar(*p < 0x80 ? char(*p) : '?');
    std::putchar('\n');
    return 0;
}
