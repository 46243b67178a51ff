// The queued file listener and its recovery. Run as "async_recovery crash" it logs and dies
// at once, before its writer thread has written everything; run again without an argument it
// opens the same log, which first writes what the dead process had left in the queue file
// (logs/async.log.queue), each line marked [recovered].
#include <KezTrace2/host/async_file_listener.h>
#include <KezTrace2/trace/trace_log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool crash = argc > 1 && std::strcmp(argv[1], "crash") == 0;
    kez::host::AsyncFileListenerOptions options;  // crashSafe: the queue lives in a mapped file
    options.file.configNote = true;
    auto file = kez::host::AsyncFileListener::Open("logs/async.log", options);  // recovers first
    if (!file) {
        std::fprintf(stderr, "%s\n", file.error.c_str());
        return 1;
    }
    if (file.listener->RecoveredLines() != 0)
        std::printf("the last run ended early: %llu lines recovered\n",
                    static_cast<unsigned long long>(file.listener->RecoveredLines()));
    Log_AddListener(file.listener.get());
    for (int i = 0; i < 1000; ++i) __LogFunc(KEZ_LEVEL_ERROR, L"Media", L"frame %d sent", i);
    if (crash) std::abort();  // every line whose OnLog returned is in the queue file already

    Log_DelListener(file.listener.get());
    file.listener->Close();  // writes every accepted line before it returns
    std::printf("logged into logs/async.log\n");
    return 0;
}
