// The process the crash test kills: several threads log through an AsyncFileListener opened with
// default options, and when `dieAfter` lines have been accepted in all, the thread that
// logged the last of them ends the process the way asked for, while the others go on.
// After each line's OnLog returns, its thread notes the line in "<log>.progress", a mapped
// file that outlives the process like the queue does, so the test knows which lines must be
// in the log.
//   async_listener_crash_child <log> <way> <threads> <lines per thread> <dieAfter> <maxBytes>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/async_file_listener.h"
#include "host/platform/mapped_file.h"
#include "listener_test_support.h"

#if defined(_WIN32)
extern "C" {
__declspec(dllimport) void* __stdcall GetCurrentProcess(void);
__declspec(dllimport) int __stdcall TerminateProcess(void* process, unsigned int exitCode);
typedef long(__stdcall* KezExceptionFilter)(void* pointers);
__declspec(dllimport) KezExceptionFilter __stdcall SetUnhandledExceptionFilter(KezExceptionFilter filter);
}
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// What Windows does with an unhandled exception when no debugger is registered: the process
// ends with the exception's code. Wine would start its debugger instead, which holds the
// console of later runs.
long __stdcall EndWithTheException(void* pointers) {
    const unsigned long code = **static_cast<unsigned long**>(pointers);
    TerminateProcess(GetCurrentProcess(), code);
    return 1;
}
#endif

std::atomic<uint64_t> g_accepted{0};

[[noreturn]] void Die(const std::string& way) {
    if (way == "abort") {
        std::abort();
    } else if (way == "segv") {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (way == "terminate") {
        std::terminate();
    } else if (way == "throw") {
        throw std::runtime_error("nobody catches this");  // out of a thread's function
    } else if (way == "exit") {
        std::_Exit(3);
    } else if (way == "kill") {
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), 9);
#else
        ::kill(::getpid(), SIGKILL);
#endif
    }
    std::_Exit(99);  // an unknown way, or one that did not end the process
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s log way threads lines dieAfter maxBytes\n", argv[0]);
        return 2;
    }
#if defined(_WIN32)
    SetUnhandledExceptionFilter(EndWithTheException);
#endif
    const std::filesystem::path log = argv[1];
    const std::string way = argv[2];
    const int threads = std::atoi(argv[3]);
    const int lines = std::atoi(argv[4]);
    const uint64_t dieAfter = std::strtoull(argv[5], nullptr, 10);

    std::string error;
    kez::host::MapRefusal refusal = kez::host::MapRefusal::None;
    std::filesystem::path progressPath = log;
    progressPath += ".progress";
    std::error_code ignored;
    std::filesystem::remove(progressPath, ignored);  // the last run's
    auto progress =
        kez::host::MappedFile::Create(progressPath, static_cast<size_t>(threads) * sizeof(uint32_t), error, refusal);
    if (!progress) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto* logged = reinterpret_cast<uint32_t*>(progress->Data());

    kez::host::AsyncFileListenerOptions options;
    options.file.maxBytes = std::strtoull(argv[6], nullptr, 10);
    options.file.keptFiles = 1000;
    auto opened = kez::host::AsyncFileListener::Open(log, options);
    if (!opened || !opened.listener->CrashSafe()) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return 2;
    }
    kez::host::AsyncFileListener& sink = *opened.listener;
    RunWriters(threads, lines, [&](const wchar_t* line) {
        int t = 0, n = 0;
        std::swscanf(line, L"[Load] t=%d n=%d", &t, &n);
        sink.OnLog(KEZ_LEVEL_INFO, line);
        __atomic_store_n(&logged[t], static_cast<uint32_t>(n + 1), __ATOMIC_RELAXED);
        if (g_accepted.fetch_add(1) + 1 == dieAfter) {
            Die(way);
        }
    });
    std::fprintf(stderr, "all lines logged before line %llu\n", static_cast<unsigned long long>(dieAfter));
    std::_Exit(98);
}
