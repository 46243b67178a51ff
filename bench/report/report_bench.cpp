// The sample intake over the mix of a video call and over the histogram kinds alone, next to
// an empty exported call; retrieval with the dump stopped at the level test, and with the
// dump delivered to a listener that does nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <vector>

#include "allocation_counter.h"
#include "report/report.h"
#include "report_floor.h"
#include "trace/trace_log.h"

namespace {

struct Sample {
    _ReportSoloType kind;
    KEZULONG value;
};

// One second of a video call in the order the engine sends it: every 20 ms an audio packet
// each way with its byte count; every 33 ms a video frame with packets, bytes and its gap
// stamp; at the end of the second the statistics, with the values of a fair call.
std::vector<Sample> VideoCallSecond(std::mt19937& rng) {
    auto pick = [&rng](KEZULONG lo, KEZULONG hi) { return std::uniform_int_distribution<KEZULONG>(lo, hi)(rng); };
    std::vector<Sample> s;
    static KEZULONG stamp = 1000;
    int nextFrame = 0;
    for (int ms = 0; ms < 1000; ms += 20) {
        s.push_back({RST_AudioBytesRecv, 160});
        s.push_back({RST_AudioBytesSend, 172});
        for (; nextFrame * 33 <= ms + 19 && nextFrame < 30; ++nextFrame) {
            s.push_back({RST_VideoPacketsRecv, pick(1, 4)});
            s.push_back({RST_VideoPacketsSend, pick(1, 4)});
            s.push_back({RST_VideoBytesRecv, pick(800, 1200)});
            s.push_back({RST_VideoBytesSend, pick(800, 1200)});
            stamp += pick(28, 38);
            s.push_back({RST_VideoGapStamp, stamp});
        }
    }
    s.push_back({RST_AudioSendLoss, pick(0, 3)});
    s.push_back({RST_AudioSendJitter, pick(5, 40)});
    s.push_back({RST_AudioSendDelay, pick(80, 250)});
    s.push_back({RST_AudioFECState, pick(0, 1)});
    s.push_back({RST_AudioBitRate, pick(30000, 34000)});
    s.push_back({RST_CPUUsage, pick(20, 40)});
    s.push_back({RST_IFramePktsTotal, pick(1, 5)});
    s.push_back({RST_VideoSendLevel, pick(2, 4)});
    s.push_back({RST_VideoSendFPS, pick(25, 30)});
    s.push_back({RST_InsideVideoSendBitRate, pick(300, 800)});
    s.push_back({RST_ActualVideoSendBitRate, pick(300, 800)});
    s.push_back({RST_VideoRecvFPS, pick(25, 30)});
    s.push_back({RST_InsideVideoRecvBitRate, pick(300, 800)});
    s.push_back({RST_ActualVideoRecvBitRate, pick(300, 800)});
    s.push_back({RST_VideoReSend, pick(0, 1)});
    s.push_back({RST_VideoRecvLoss, pick(0, 5)});
    s.push_back({RST_VideoSendLoss, pick(0, 5)});
    s.push_back({RST_VideoRecvJitter, pick(5, 60)});
    s.push_back({RST_VideoSendJitter, pick(5, 60)});
    s.push_back({RST_VideoTimeDelay, pick(80, 300)});
    s.push_back({RST_VideoLossLevel, pick(0, 4)});
    s.push_back({RST_VideoFrameRate3, pick(25, 30)});
    s.push_back({RST_VoiceTimeRate, pick(40, 90)});
    return s;
}

// A minute of calls, so that the branch history does not simply learn one second.
std::vector<Sample> VideoCallMinute() {
    std::mt19937 rng(7);
    std::vector<Sample> all;
    for (int i = 0; i < 60; ++i) {
        std::vector<Sample> second = VideoCallSecond(rng);
        all.insert(all.end(), second.begin(), second.end());
    }
    return all;
}

// The worst case: the same kinds in random order with values spread over every class.
std::vector<Sample> ShuffledWideMix() {
    std::mt19937 rng(9);
    std::vector<Sample> all = VideoCallMinute();
    for (Sample& s : all)
        if (s.kind != RST_VideoGapStamp) s.value = std::uniform_int_distribution<KEZULONG>(0, 5000)(rng);
    std::shuffle(all.begin(), all.end(), rng);
    return all;
}

// The eleven histogram kinds alone, with the values of a fair call.
std::vector<Sample> HistogramKinds() {
    std::mt19937 rng(11);
    auto pick = [&rng](KEZULONG lo, KEZULONG hi) { return std::uniform_int_distribution<KEZULONG>(lo, hi)(rng); };
    std::vector<Sample> s;
    for (int i = 0; i < 60; ++i) {
        s.push_back({RST_VideoSendFPS, pick(25, 30)});
        s.push_back({RST_InsideVideoSendBitRate, pick(300, 800)});
        s.push_back({RST_ActualVideoSendBitRate, pick(300, 800)});
        s.push_back({RST_VideoRecvFPS, pick(25, 30)});
        s.push_back({RST_InsideVideoRecvBitRate, pick(300, 800)});
        s.push_back({RST_ActualVideoRecvBitRate, pick(300, 800)});
        s.push_back({RST_VideoRecvLoss, pick(0, 5)});
        s.push_back({RST_VideoSendLoss, pick(0, 5)});
        s.push_back({RST_VideoRecvJitter, pick(5, 60)});
        s.push_back({RST_VideoSendJitter, pick(5, 60)});
        s.push_back({RST_VideoFrameRate3, pick(25, 30)});
    }
    return s;
}

// The worst case for the histogram kinds: random order, values spread over every bucket.
std::vector<Sample> HistogramKindsWide() {
    std::mt19937 rng(13);
    std::vector<Sample> s = HistogramKinds();
    for (Sample& x : s) x.value = std::uniform_int_distribution<KEZULONG>(0, 5000)(rng);
    std::shuffle(s.begin(), s.end(), rng);
    return s;
}

void RunIntake(benchmark::State& state, const std::vector<Sample>& samples) {
    CKezReport* report = new CKezReport();
    uint64_t newsBefore = AllocationCount();
    for (auto _ : state) {
        for (const Sample& s : samples) benchmark::DoNotOptimize(report->WriteGrossReport(s.kind, s.value));
    }
    double news = static_cast<double>(AllocationCount() - newsBefore);
    state.SetItemsProcessed(state.iterations() * samples.size());
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(samples.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["news"] = news;
    delete report;
}

void RunFloor(benchmark::State& state, const std::vector<Sample>& samples) {
    CKezReport report;
    for (auto _ : state) {
        for (const Sample& s : samples) benchmark::DoNotOptimize(ReportFloorWrite(&report, s.kind, s.value));
    }
    state.SetItemsProcessed(state.iterations() * samples.size());
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(samples.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IntakeVideoCallMix(benchmark::State& state) { RunIntake(state, VideoCallMinute()); }
void BM_FloorVideoCallMix(benchmark::State& state) { RunFloor(state, VideoCallMinute()); }
void BM_IntakeShuffledWideMix(benchmark::State& state) { RunIntake(state, ShuffledWideMix()); }
void BM_IntakeHistogramKinds(benchmark::State& state) { RunIntake(state, HistogramKinds()); }
void BM_FloorHistogramKinds(benchmark::State& state) { RunFloor(state, HistogramKinds()); }
void BM_IntakeHistogramKindsWide(benchmark::State& state) { RunIntake(state, HistogramKindsWide()); }

class SilentListener : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t* pszLine) override { benchmark::DoNotOptimize(pszLine); }
};
SilentListener g_listener;

void Configure(int traceLevel) {
    std::ofstream("KezTraceCfg.ini", std::ios::trunc) << "[Log]\r\ntracelevel=" << traceLevel << "\r\n";
    Log_DelListener(&g_listener);
    Log_AddListener(&g_listener);
}

// A report with a call's worth of samples, so that both final calculations run.
CKezReport* FedReport() {
    CKezReport* report = new CKezReport();
    for (const Sample& s : VideoCallMinute()) report->WriteGrossReport(s.kind, s.value);
    return report;
}

void RunRetrieval(benchmark::State& state, int traceLevel) {
    Configure(traceLevel);
    CKezReport* report = FedReport();
    _NewGrossReportStruct record;
    uint64_t newsBefore = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(report->GetGrossReport(&record));
        benchmark::ClobberMemory();
    }
    double news = (double)(AllocationCount() - newsBefore);
    state.counters["news"] = news;
    state.counters["ns_per_line"] =
        benchmark::Counter((double)state.iterations() * 203, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete report;
    Log_DelListener(&g_listener);
}

void BM_GetGrossReportBelowLevel2(benchmark::State& state) { RunRetrieval(state, 1); }
void BM_GetGrossReportToSilentListener(benchmark::State& state) { RunRetrieval(state, 2); }

// The calculations alone, for the share the dump takes of a retrieval.
void BM_FinalCalculations(benchmark::State& state) {
    CKezReport* report = FedReport();
    for (auto _ : state) {
        report->CalculateFinalReportAudio(60000);
        report->CalculateFinalReportVideo();
        benchmark::ClobberMemory();
    }
    delete report;
}

}  // namespace

BENCHMARK(BM_IntakeVideoCallMix);
BENCHMARK(BM_FloorVideoCallMix);
BENCHMARK(BM_IntakeShuffledWideMix);
BENCHMARK(BM_IntakeHistogramKinds);
BENCHMARK(BM_FloorHistogramKinds);
BENCHMARK(BM_IntakeHistogramKindsWide);
BENCHMARK(BM_FinalCalculations);
BENCHMARK(BM_GetGrossReportBelowLevel2);
BENCHMARK(BM_GetGrossReportToSilentListener);

BENCHMARK_MAIN();
