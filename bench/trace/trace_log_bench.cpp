// The trace log's cost per message against spdlog, with the same message on both sides:
// module "AudioEngine", text "frame %d of stream %s at %u kbps", to a listener that does
// nothing (spdlog: a null sink). Run ratios.py on the JSON output for ours/spdlog. With
// several threads a time is wall time per message over all threads together.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "allocation_counter.h"
#include "floor_function.h"
#include "trace/trace_log.h"

namespace {

const wchar_t kModule[] = L"AudioEngine";
const wchar_t kFormat[] = L"frame %d of stream %s at %u kbps";

class NullListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t* pszLine) override { benchmark::DoNotOptimize(pszLine); }
};

NullListener g_listener;

std::string CfgPathBesideProgram() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1) + "KezTraceCfg.ini";
}

// Rewrites the file and rereads it (through Log_AddListener) when the wanted text changes.
// Called on the first thread before the timed loop, which all threads enter together.
void UseTraceCfg(const std::string& lines) {
    static std::mutex mutex;
    static std::string current;
    std::lock_guard<std::mutex> lock(mutex);
    if (current == lines) return;
    std::ofstream(CfgPathBesideProgram(), std::ios::trunc) << "[Log]\n" << lines;
    Log_AddListener(&g_listener);
    current = lines;
}

const char kDeliverAtLevelOne[] = "tracelevel=1\n";
const char kRejectAudioModules[] = "tracelevel=1\nfilter0=+Video\n";
// Two short lists of each kind that let the message pass, both tested on every line.
const char kPassTwoFilterLists[] = "tracelevel=1\nfilter0=-Video\nfilter1=+Audio\ncontent0=-secret\ncontent1=+stream\n";

std::shared_ptr<spdlog::logger> PeerLogger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = std::make_shared<spdlog::logger>("AudioEngine", std::make_shared<spdlog::sinks::null_sink_mt>());
        l->set_pattern("[%n] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return logger;
}

// Heap allocations per message over the timed loop, all threads together.
class AllocationProbe {
public:
    explicit AllocationProbe(benchmark::State& state) : m_state(state), m_nBefore(AllocationCount()) {}
    ~AllocationProbe() {
        if (m_state.thread_index() != 0) return;
        double nMessages = double(m_state.iterations()) * m_state.threads();
        m_state.counters["allocs_per_msg"] = double(AllocationCount() - m_nBefore) / nMessages;
    }

private:
    benchmark::State& m_state;
    uint64_t m_nBefore;
};

void BM_Floor_EmptyExportedCall(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) BenchFloorLog(2, kModule, kFormat, ++frame, L"cam", 300u);
}

void BM_Ours_AboveThreshold(benchmark::State& state) {
    if (state.thread_index() == 0) UseTraceCfg(kDeliverAtLevelOne);
    AllocationProbe probe(state);
    int frame = 0;
    for (auto _ : state) __LogFunc(2, kModule, kFormat, ++frame, L"cam", 300u);
}

void BM_Spdlog_AboveThreshold(benchmark::State& state) {
    std::shared_ptr<spdlog::logger> logger = PeerLogger();
    AllocationProbe probe(state);
    int frame = 0;
    for (auto _ : state) logger->debug("frame {} of stream {} at {} kbps", ++frame, "cam", 300u);
}

void BM_Ours_Delivered(benchmark::State& state) {
    if (state.thread_index() == 0) UseTraceCfg(kDeliverAtLevelOne);
    AllocationProbe probe(state);
    int frame = 0;
    for (auto _ : state) __LogFunc(1, kModule, kFormat, ++frame, L"cam", 300u);
}

void BM_Spdlog_Delivered(benchmark::State& state) {
    std::shared_ptr<spdlog::logger> logger = PeerLogger();
    AllocationProbe probe(state);
    int frame = 0;
    for (auto _ : state) logger->info("frame {} of stream {} at {} kbps", ++frame, "cam", 300u);
}

// spdlog has no filter lists: compared with its plain delivered case.
void BM_Ours_DeliveredThroughFilters(benchmark::State& state) {
    if (state.thread_index() == 0) UseTraceCfg(kPassTwoFilterLists);
    AllocationProbe probe(state);
    int frame = 0;
    for (auto _ : state) __LogFunc(1, kModule, kFormat, ++frame, L"cam", 300u);
}

// spdlog has no module filter; compare with our own delivered case.
void BM_Ours_RejectedByModuleFilter(benchmark::State& state) {
    if (state.thread_index() == 0) UseTraceCfg(kRejectAudioModules);
    AllocationProbe probe(state);
    int frame = 0;
    for (auto _ : state) __LogFunc(1, kModule, kFormat, ++frame, L"cam", 300u);
}

// n module and n content exclude entries, none of which occurs: every line is tested against
// all of them and passes.
std::string ExcludeLists(int n) {
    std::string lines = "tracelevel=1\n";
    for (int i = 0; i < n; ++i) lines += "filter" + std::to_string(i) + "=-VideoMod" + std::to_string(i) + "\n";
    for (int i = 0; i < n; ++i) lines += "content" + std::to_string(i) + "=-secret" + std::to_string(i) + "\n";
    return lines;
}

void BM_Ours_DeliveredThroughExcludeLists(benchmark::State& state) {
    static std::string lines20 = ExcludeLists(20), lines100 = ExcludeLists(100);
    if (state.thread_index() == 0) UseTraceCfg(state.range(0) == 20 ? lines20 : lines100);
    AllocationProbe probe(state);
    int frame = 0;
    for (auto _ : state) __LogFunc(1, kModule, kFormat, ++frame, L"cam", 300u);
}

// The same with entry texts in Cyrillic ("-\u0441\u0435\u043a\u0440\u0435\u0442<n>"), as UTF-8.
std::string CyrillicExcludeLists(int n) {
    std::string lines = "tracelevel=1\n";
    for (int i = 0; i < n; ++i) lines += "filter" + std::to_string(i) + "=-VideoMod" + std::to_string(i) + "\n";
    for (int i = 0; i < n; ++i)
        lines += "content" + std::to_string(i) + "=-\xd1\x81\xd0\xb5\xd0\xba\xd1\x80\xd0\xb5\xd1\x82" +
                 std::to_string(i) + "\n";
    return lines;
}

// A 10,000-character argument, in ASCII or in Cyrillic, through 100+100 exclude entries
// (ASCII: 1, Cyrillic: 2), the 2+2 lists (3) or none (0).
std::wstring LongText(bool bAscii) {
    const std::wstring piece = bAscii ? L"Hello world, " : L"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440, ";
    std::wstring text;
    while (text.size() < 10000) text += piece;
    text.resize(10000);
    return text;
}

void BM_Ours_LongLine(benchmark::State& state) {
    static std::wstring ascii = LongText(true), cyrillic = LongText(false);
    static std::string lines100 = ExcludeLists(100), cyrillic100 = CyrillicExcludeLists(100);
    if (state.thread_index() == 0)
        UseTraceCfg(state.range(1) == 1   ? lines100
                    : state.range(1) == 2 ? cyrillic100
                    : state.range(1) == 3 ? std::string(kPassTwoFilterLists)
                                          : std::string(kDeliverAtLevelOne));
    const wchar_t* pszText = state.range(0) ? ascii.c_str() : cyrillic.c_str();
    for (auto _ : state) __LogFunc(1, kModule, L"%s", pszText);
}

#define KEZ_THREADS(b) BENCHMARK(b)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->Threads(16)->UseRealTime()

KEZ_THREADS(BM_Floor_EmptyExportedCall);
KEZ_THREADS(BM_Ours_AboveThreshold);
KEZ_THREADS(BM_Spdlog_AboveThreshold);
KEZ_THREADS(BM_Ours_Delivered);
KEZ_THREADS(BM_Spdlog_Delivered);
KEZ_THREADS(BM_Ours_DeliveredThroughFilters);
KEZ_THREADS(BM_Ours_RejectedByModuleFilter);
BENCHMARK(BM_Ours_DeliveredThroughExcludeLists)->Arg(20)->Arg(100)->Threads(1)->Threads(8)->UseRealTime();
// Arguments: ASCII (1) or Cyrillic (0) text; no entries (0), 100+100 in ASCII (1) or Cyrillic
// (2), the 2+2 lists (3).
BENCHMARK(BM_Ours_LongLine)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({0, 2})
    ->Args({1, 3})
    ->Args({0, 3})
    ->Threads(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
