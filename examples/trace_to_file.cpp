// Traces into a rotating file in a folder of its own: logs/host.log, rotated at 1 MiB to
// logs/host.log.1 to .3. The folder is made when missing, and the file's first line says
// which KezTraceCfg.ini the library reads and the threshold in force.
#include <KezTrace2/host/file_listener.h>
#include <KezTrace2/host/trace_macros.h>
#include <KezTrace2/trace/trace_log.h>

#include <cstdio>

static void Connect(const wchar_t* peer) {
    KEZ_SCOPE(L"Net", KEZ_LEVEL_INFO, L"Connect");  // entry line now, exit line at the return
    KEZ_TRACE(KEZ_LEVEL_INFO, L"Net", L"connecting to %s", peer);
}

int main() {
    kez::host::FileListenerOptions options;
    options.maxBytes = 1024 * 1024;
    options.keptFiles = 3;
    options.configNote = true;  // "configuration: .../KezTraceCfg.ini, tracelevel 4: levels 0 to 4 pass"
    auto file = kez::host::FileListener::Open("logs/host.log", options);
    if (!file) {
        std::fprintf(stderr, "%s\n", file.error.c_str());
        return 1;
    }
    Log_AddListener(file.listener.get());  // reads KezTraceCfg.ini beside the executable

    KEZ_TRACE(KEZ_LEVEL_ERROR, L"Host", L"started");
    Connect(L"peer-1");
    KEZ_TRACE(KEZ_LEVEL_DETAIL, L"Host", L"%d frames sent", 48213);

    // Every scope has ended here: a scope still open at Log_DelListener would write its exit
    // line to no listener.
    Log_DelListener(file.listener.get());
    std::printf("traced into %s\n", file.listener->Path().u8string().c_str());
    return 0;
}
