// How long a listener change and a reload take while eight threads log without pause
// through a listener that spends 20 us per line (about a flushed file write): each waits
// only for the deliveries in progress when it publishes. Times are per call, in
// milliseconds; max_ms is the slowest call of a run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "trace/trace_log.h"

namespace {

using Clock = std::chrono::steady_clock;

class SlowListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t*) override {
        const auto until = Clock::now() + std::chrono::microseconds(20);
        while (Clock::now() < until) {
        }
    }
};

class NullListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t* pszLine) override { benchmark::DoNotOptimize(pszLine); }
};

// The slow listener at the lower address keeps receiving the lines while the other one
// comes and goes.
struct {
    SlowListener slow;
    NullListener other;
} g_listeners;

std::string CfgPathBesideProgram() {
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1) + "KezTraceCfg.ini";
}

void WriteCfg(const char* pszLines) { std::ofstream(CfgPathBesideProgram(), std::ios::trunc) << "[Log]\n" << pszLines; }

const char kPlain[] = "tracelevel=1\ncontent0=-never\n";
const char kOtherLists[] = "tracelevel=1\nfilter0=-Video\nfilter1=+Busy\ncontent0=-secret\n";

template <typename Call>
double MillisecondsOf(Call call) {
    const auto start = Clock::now();
    call();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Report(benchmark::State& state, double dMs, double& dMax) {
    state.SetIterationTime(dMs / 1000.0);
    dMax = std::max(dMax, dMs);
    state.counters["max_ms"] = dMax;
}

void BM_Writer_AddListener(benchmark::State& state) {
    double dMax = 0;
    for (auto _ : state) {
        Report(state, MillisecondsOf([] { Log_AddListener(&g_listeners.other); }), dMax);
        Log_DelListener(&g_listeners.other);
    }
}

void BM_Writer_DelListener(benchmark::State& state) {
    double dMax = 0;
    for (auto _ : state) {
        Log_AddListener(&g_listeners.other);
        Report(state, MillisecondsOf([] { Log_DelListener(&g_listeners.other); }), dMax);
    }
}

// Each reload finds other lists than the last one, so it publishes and waits.
void BM_Writer_ReloadChangedFile(benchmark::State& state) {
    double dMax = 0;
    int n = 0;
    for (auto _ : state) {
        WriteCfg(++n % 2 ? kOtherLists : kPlain);
        Report(state, MillisecondsOf([] { Log_AddListener(nullptr); }), dMax);
    }
}

BENCHMARK(BM_Writer_AddListener)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_Writer_DelListener)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_Writer_ReloadChangedFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    WriteCfg(kPlain);
    Log_AddListener(&g_listeners.slow);
    std::atomic<bool> bStop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 8; ++t)
        loggers.emplace_back([&] {
            int n = 0;
            while (!bStop) __LogFunc(1, L"Busy", L"line %d", ++n);
        });
    benchmark::RunSpecifiedBenchmarks();
    bStop = true;
    for (std::thread& t : loggers) t.join();
    Log_DelListener(&g_listeners.slow);
    benchmark::Shutdown();
    return 0;
}
