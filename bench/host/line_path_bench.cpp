// The whole road of a line, from __LogFunc's formatter to the kit's listeners, against
// spdlog doing the same work in the same run: one "%s" of 100, 1,000 or 10,000 characters
// to a listener that does nothing (spdlog: a null sink) and to a file listener on tmpfs
// (spdlog: a file sink with the same line form), on 1 and 8 threads; then 1, 4 or 16
// listeners behind one FanoutListener (spdlog: one logger with as many sinks). The peers
// get narrow text (spdlog takes no wide text on Linux). line_ratios.py turns the JSON
// output into ours/spdlog ratios, medians over repetitions.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <climits>
#include <cwchar>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/fanout_listener.h"
#include "host/file_listener.h"
#include "log_files.h"
#include "trace/trace_log.h"

namespace {

const char kFolder[] = "/dev/shm/";

class NullListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t* pszLine) override { benchmark::DoNotOptimize(pszLine); }
};

std::string CfgPathBesideProgram() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1) + "KezTraceCfg.ini";
}

// Printable ASCII of the given length, the same characters on both sides.
std::string NarrowText(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}
std::wstring WideText(size_t length) {
    const std::string narrow = NarrowText(length);
    return std::wstring(narrow.begin(), narrow.end());
}

// What the running benchmark logs to, made on its first thread before the others start and
// dropped after they end.
std::shared_ptr<IKezLogCallback> g_pListener;  // shared_ptr: deletes through the real type
std::vector<std::shared_ptr<IKezLogCallback>> g_vecBehind;
std::shared_ptr<spdlog::logger> g_pPeer;
std::vector<std::string> g_vecFiles;  // removed after the benchmark: tmpfs is memory

void Register(std::shared_ptr<IKezLogCallback> listener) {
    static bool written = false;
    if (!written) {
        std::ofstream(CfgPathBesideProgram(), std::ios::trunc) << "[Log]\ntracelevel=2\n";
        written = true;
    }
    g_pListener = std::move(listener);
    Log_AddListener(g_pListener.get());
}

std::string BenchFile(const std::string& path) {
    g_vecFiles.push_back(path);
    return FreshLogFile(path).string();
}

void TearDown(const benchmark::State&) {
    if (g_pListener) Log_DelListener(g_pListener.get());
    g_pListener.reset();
    g_vecBehind.clear();
    g_pPeer.reset();
    for (const std::string& path : g_vecFiles) FreshLogFile(path);
    g_vecFiles.clear();
}

std::shared_ptr<kez::host::FileListener> KitFile(const std::string& name) {
    kez::host::FileListenerOptions options;
    options.maxBytes = 0;
    return kez::host::FileListener::Open(BenchFile(kFolder + name), options).listener;
}

spdlog::sink_ptr PeerFile(const std::string& name) {
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>(BenchFile(kFolder + name), true);
}

std::shared_ptr<spdlog::logger> PeerLogger(std::vector<spdlog::sink_ptr> sinks) {
    auto logger = std::make_shared<spdlog::logger>("Media", sinks.begin(), sinks.end());
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %-7l %t [%n] %v", spdlog::pattern_time_type::utc);
    logger->set_level(spdlog::level::trace);
    return logger;
}

void SetUpKitNull(const benchmark::State&) { Register(std::make_shared<NullListener>()); }
void SetUpKitFile(const benchmark::State&) { Register(KitFile("line-kit.log")); }
void SetUpPeerNull(const benchmark::State&) { g_pPeer = PeerLogger({std::make_shared<spdlog::sinks::null_sink_mt>()}); }
void SetUpPeerFile(const benchmark::State&) { g_pPeer = PeerLogger({PeerFile("line-peer.log")}); }

template <bool kFile>
void SetUpKitFanout(const benchmark::State& state) {
    auto fanout = std::make_shared<kez::host::FanoutListener>();
    for (int64_t i = 0; i < state.range(0); ++i) {
        if (kFile) {
            g_vecBehind.push_back(KitFile("fan-kit-" + std::to_string(i) + ".log"));
        } else {
            g_vecBehind.push_back(std::make_shared<NullListener>());
        }
        fanout->AddListener(g_vecBehind.back().get(), KEZ_LEVEL_VERBOSE);
    }
    Register(std::move(fanout));
}
template <bool kFile>
void SetUpPeerFanout(const benchmark::State& state) {
    std::vector<spdlog::sink_ptr> sinks;
    for (int64_t i = 0; i < state.range(0); ++i) {
        if (kFile) {
            sinks.push_back(PeerFile("fan-peer-" + std::to_string(i) + ".log"));
        } else {
            sinks.push_back(std::make_shared<spdlog::sinks::null_sink_mt>());
        }
    }
    g_pPeer = PeerLogger(sinks);
}

// The text length is the first argument of the long-line rows; the fan-out rows log the
// kit's usual short line.
size_t TextLength(const benchmark::State& state, bool fanout) { return fanout ? 60 : size_t(state.range(0)); }

template <bool kFanout>
void Kit(benchmark::State& state) {
    const std::wstring text = WideText(TextLength(state, kFanout));
    if (!g_pListener) {
        state.SkipWithError("no listener");
        return;
    }
    for (auto _ : state) __LogFunc(KEZ_LEVEL_INFO, L"Media", L"%s", text.c_str());
}

template <bool kFanout>
void Peer(benchmark::State& state) {
    const std::string text = NarrowText(TextLength(state, kFanout));
    for (auto _ : state) g_pPeer->info("{}", text);
}

// One thread writing straight into a file listener (no __LogFunc), on tmpfs (argument 0)
// and on disk (1, the working folder).
std::string DirectFolder(const benchmark::State& state) { return state.range(0) == 0 ? kFolder : "./"; }
void SetUpKitDirect(const benchmark::State& state) {
    kez::host::FileListenerOptions options;
    options.maxBytes = 0;
    g_pListener = kez::host::FileListener::Open(BenchFile(DirectFolder(state) + "direct-kit.log"), options).listener;
}
void SetUpPeerDirect(const benchmark::State& state) {
    g_pPeer = PeerLogger({std::make_shared<spdlog::sinks::basic_file_sink_mt>(
        BenchFile(DirectFolder(state) + "direct-peer.log"), true)});
}
const wchar_t kShortLine[] = L"[Media] frame 1234 sent: 1200 bytes, loss 0%, jitter 12 ms";
void KitDirect(benchmark::State& state) {
    for (auto _ : state) g_pListener->OnLog(KEZ_LEVEL_INFO, kShortLine);
}
void PeerDirect(benchmark::State& state) {
    const std::string line(kShortLine, kShortLine + wcslen(kShortLine));
    for (auto _ : state) g_pPeer->info(line);
}

void Lengths(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Threads(1)->Threads(8)->UseRealTime()->Teardown(TearDown);
}
void Fanouts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(4)->Arg(16)->Threads(1)->UseRealTime()->Teardown(TearDown);
}

void Folders(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1)->Threads(1)->UseRealTime()->Teardown(TearDown); }

BENCHMARK(KitDirect)->Name("Direct_Kit")->Setup(SetUpKitDirect)->Apply(Folders);
BENCHMARK(PeerDirect)->Name("Direct_Spdlog")->Setup(SetUpPeerDirect)->Apply(Folders);
BENCHMARK(Kit<false>)->Name("Null_Kit")->Setup(SetUpKitNull)->Apply(Lengths);
BENCHMARK(Peer<false>)->Name("Null_Spdlog")->Setup(SetUpPeerNull)->Apply(Lengths);
BENCHMARK(Kit<false>)->Name("File_Kit")->Setup(SetUpKitFile)->Apply(Lengths);
BENCHMARK(Peer<false>)->Name("File_Spdlog")->Setup(SetUpPeerFile)->Apply(Lengths);
BENCHMARK(Kit<true>)->Name("FanoutNull_Kit")->Setup(SetUpKitFanout<false>)->Apply(Fanouts);
BENCHMARK(Peer<true>)->Name("FanoutNull_Spdlog")->Setup(SetUpPeerFanout<false>)->Apply(Fanouts);
BENCHMARK(Kit<true>)->Name("FanoutFile_Kit")->Setup(SetUpKitFanout<true>)->Apply(Fanouts);
BENCHMARK(Peer<true>)->Name("FanoutFile_Spdlog")->Setup(SetUpPeerFanout<true>)->Apply(Fanouts);

}  // namespace

BENCHMARK_MAIN();
