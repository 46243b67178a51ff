// Registers the installed kit's listeners and checks that a line reaches the file.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <host/console_listener.h>
#include <host/file_listener.h>
#include <host/tee_listener.h>
#include <trace/trace_log.h>

int main() {
    // A file left by an earlier run could otherwise satisfy the check at the end.
    std::remove("consumer-trace.log");
    auto opened = kez::host::FileListener::Open("consumer-trace.log");
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return 1;
    }
    kez::host::ConsoleListener console;
    kez::host::TeeListener both{&console, opened.listener.get()};
    Log_AddListener(&both);  // no configuration file here: threshold 0
    __LogFunc(0, L"Consumer", L"host kit linked, %d", 42);
    // The order matters: the tee still points at the file listener, so it leaves the library
    // first, and only then is the file listener destroyed. That comes before the read, so nothing
    // is left unwritten in it.
    Log_DelListener(&both);
    opened.listener.reset();

    std::ifstream in("consumer-trace.log");
    std::stringstream content;
    content << in.rdbuf();
    if (content.str().find("ERROR   ") == std::string::npos ||
        content.str().find("[Consumer] host kit linked, 42\n") == std::string::npos) {
        std::fprintf(stderr, "unexpected trace file: %s\n", content.str().c_str());
        return 1;
    }
    std::printf("host consumer: ok\n");
    return 0;
}
