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

#include "host/console_listener.h"
#include "host/file_listener.h"
#include "host/utf8.h"
#include "log_files.h"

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

// The listener or logger of the benchmark that runs, shared by its threads: made before
// its threads start and dropped after they end.
std::shared_ptr<IKezLogCallback> g_pKit;  // shared_ptr: it deletes through the listener's own type
std::shared_ptr<spdlog::logger> g_pPeer;

void TearDown(const benchmark::State&) {
    g_pKit.reset();
    g_pPeer.reset();
}

std::FILE* DevNull() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    return file;
}

void SetUpConsoleKit(const benchmark::State&) {
    g_pKit = std::make_shared<kez::host::ConsoleListener>(DevNull(), kez::host::ColourMode::Never);
}
void SetUpConsolePeer(const benchmark::State&) {
    g_pPeer = PeerLogger("console", std::make_shared<spdlog::sinks::basic_file_sink_mt>("/dev/null"), true);
}

template <bool kFlushEveryLine>
void SetUpFileKit(const benchmark::State&) {
    kez::host::FileListenerOptions options;
    options.maxBytes = 0;
    options.flushEveryLine = kFlushEveryLine;
    g_pKit = std::shared_ptr<kez::host::FileListener>(
        kez::host::FileListener::Open(FreshLogFile("kit.log"), options).listener);
}
template <bool kFlushEveryLine>
void SetUpFilePeer(const benchmark::State&) {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(FreshLogFile("peer.log").string(), true);
    g_pPeer = PeerLogger("file", sink, kFlushEveryLine);
}

void SetUpRotatingKit(const benchmark::State&) {
    kez::host::FileListenerOptions options;
    options.maxBytes = 1 << 20;
    options.keptFiles = 3;
    options.flushEveryLine = false;
    g_pKit = std::shared_ptr<kez::host::FileListener>(
        kez::host::FileListener::Open(FreshLogFile("kit-rot.log"), options).listener);
}
void SetUpRotatingPeer(const benchmark::State&) {
    auto sink =
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>(FreshLogFile("peer-rot.log").string(), 1 << 20, 3);
    g_pPeer = PeerLogger("rot", sink, false);
}

void Kit(benchmark::State& state) {
    if (!g_pKit) {
        state.SkipWithError("cannot open the listener's file");
        return;
    }
    for (auto _ : state) {
        g_pKit->OnLog(2, kLine);
    }
}

void Peer(benchmark::State& state) {
    const std::string line = Utf8Line();
    for (auto _ : state) {
        g_pPeer->info(line);
    }
}

void Threads(benchmark::internal::Benchmark* b) { b->Threads(1)->Threads(4)->UseRealTime()->Teardown(TearDown); }

BENCHMARK(Kit)->Name("Console_Kit")->Setup(SetUpConsoleKit)->Apply(Threads);
BENCHMARK(Peer)->Name("Console_Spdlog")->Setup(SetUpConsolePeer)->Apply(Threads);
BENCHMARK(Kit)->Name("File_Kit<true>")->Setup(SetUpFileKit<true>)->Apply(Threads);
BENCHMARK(Peer)->Name("File_Spdlog<true>")->Setup(SetUpFilePeer<true>)->Apply(Threads);
BENCHMARK(Kit)->Name("File_Kit<false>")->Setup(SetUpFileKit<false>)->Apply(Threads);
BENCHMARK(Peer)->Name("File_Spdlog<false>")->Setup(SetUpFilePeer<false>)->Apply(Threads);
BENCHMARK(Kit)->Name("Rotating_Kit")->Setup(SetUpRotatingKit)->Apply(Threads);
BENCHMARK(Peer)->Name("Rotating_Spdlog")->Setup(SetUpRotatingPeer)->Apply(Threads);

}  // namespace

BENCHMARK_MAIN();
