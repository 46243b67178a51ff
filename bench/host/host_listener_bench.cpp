// Cost of one line through the host kit's listeners and through spdlog's sinks, side by
// side, on one thread and on four. Both write the same form (UTC time stamp with
// milliseconds, level, thread id, text) to the same kind of target. The spdlog peers get
// the line already in UTF-8: spdlog takes no wide text on Linux, so the kit's conversion is
// work the peer does not do.
#include <benchmark/benchmark.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "host/console_listener.h"
#include "host/file_listener.h"
#include "host/utf8.h"

namespace {

const wchar_t kLine[] = L"[Media] frame 1234 sent: 1200 bytes, loss 0%, jitter 12 ms";

std::string Utf8Line() {
    std::string line;
    kez::host::AppendUtf8(line, kLine);
    return line;
}

std::shared_ptr<spdlog::logger> PeerLogger(const std::string& name, spdlog::sink_ptr sink, bool flushEveryLine) {
    auto logger = std::make_shared<spdlog::logger>(name, std::move(sink));
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %-7l %t %v", spdlog::pattern_time_type::utc);
    logger->set_level(spdlog::level::trace);
    if (flushEveryLine) {
        logger->flush_on(spdlog::level::trace);
    }
    return logger;
}

std::filesystem::path Fresh(const char* name) {
    std::error_code ignored;
    for (int i = 0; i <= 4; ++i) {
        std::filesystem::remove(std::string(name) + (i == 0 ? "" : "." + std::to_string(i)), ignored);
        std::filesystem::remove(std::string(name) + "." + std::to_string(i) + ".log", ignored);
    }
    return name;
}

// One listener or logger per benchmark, shared by its threads: made by thread 0 before the
// loop, dropped by it after.
template <typename T>
struct Shared {
    static std::unique_ptr<T>& Get() {
        static std::unique_ptr<T> object;
        return object;
    }
};

std::FILE* DevNull() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    return file;
}

void Console_Kit(benchmark::State& state) {
    auto& console = Shared<kez::host::ConsoleListener>::Get();
    if (state.thread_index() == 0) {
        console.reset(new kez::host::ConsoleListener(DevNull(), kez::host::ColourMode::Never));
    }
    for (auto _ : state) {
        console->OnLog(2, kLine);
    }
}

void Console_Spdlog(benchmark::State& state) {
    static std::shared_ptr<spdlog::logger> logger;
    if (state.thread_index() == 0) {
        logger = PeerLogger("console", std::make_shared<spdlog::sinks::basic_file_sink_mt>("/dev/null"), true);
    }
    const std::string line = Utf8Line();
    for (auto _ : state) {
        logger->info(line);
    }
}

template <bool kFlushEveryLine>
void File_Kit(benchmark::State& state) {
    auto& file = Shared<kez::host::FileListener>::Get();
    if (state.thread_index() == 0) {
        kez::host::FileListenerOptions options;
        options.maxBytes = 0;
        options.flushEveryLine = kFlushEveryLine;
        file = std::move(kez::host::FileListener::Open(Fresh("kit.log"), options).listener);
    }
    for (auto _ : state) {
        file->OnLog(2, kLine);
    }
}

template <bool kFlushEveryLine>
void File_Spdlog(benchmark::State& state) {
    static std::shared_ptr<spdlog::logger> logger;
    if (state.thread_index() == 0) {
        logger = PeerLogger("file", std::make_shared<spdlog::sinks::basic_file_sink_mt>(Fresh("peer.log").string(), true),
                            kFlushEveryLine);
    }
    const std::string line = Utf8Line();
    for (auto _ : state) {
        logger->info(line);
    }
}

void Rotating_Kit(benchmark::State& state) {
    auto& file = Shared<kez::host::FileListener>::Get();
    if (state.thread_index() == 0) {
        kez::host::FileListenerOptions options;
        options.maxBytes = 1 << 20;
        options.keptFiles = 3;
        options.flushEveryLine = false;
        file = std::move(kez::host::FileListener::Open(Fresh("kit-rot.log"), options).listener);
    }
    for (auto _ : state) {
        file->OnLog(2, kLine);
    }
}

void Rotating_Spdlog(benchmark::State& state) {
    static std::shared_ptr<spdlog::logger> logger;
    if (state.thread_index() == 0) {
        logger = PeerLogger("rot", std::make_shared<spdlog::sinks::rotating_file_sink_mt>(Fresh("peer-rot.log").string(), 1 << 20, 3),
                            false);
    }
    const std::string line = Utf8Line();
    for (auto _ : state) {
        logger->info(line);
    }
}

BENCHMARK(Console_Kit)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Console_Spdlog)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(File_Kit, true)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(File_Spdlog, true)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(File_Kit, false)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(File_Spdlog, false)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Rotating_Kit)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Rotating_Spdlog)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
