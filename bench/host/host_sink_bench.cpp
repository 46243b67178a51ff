// OnLog on the logging thread, 1 to 8 threads, with a line of typical length:
//   Blocking_*: FileListener, which formats and writes under its lock on the caller's thread
//   Queued_*:   AsyncFileListener with its default, crash-safe queue in a mapped file, which copies
//               the line into it; Wait blocks at a full queue (so at length it runs at the
//               writer's pace), Drop never blocks
//   *InMemory_*: the same with crashSafe off, the queue in the process's memory
//   Burst*:     the same two, in bursts of 1024 lines per thread, each followed (outside the
//               timed part) by a wait until the file has them all: the case the queue is
//               for, a logging rate that the writer keeps up with
// "Flush" flushes every line (every batch for the queued sink), "NoFlush" leaves it to stdio.
// Both rotate at 8 MiB with one old file kept, so a long run does not fill the disk.
// Ratios: bench/host/sink_ratios.py on --benchmark_out=FILE.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/async_file_listener.h"
#include "host/file_listener.h"
#include "log_files.h"

namespace {

using namespace kez::host;

const wchar_t kLine[] = L"[Media] video frame 48213 sent: 1187 bytes, rtt 42 ms, loss 0.4%, jitter 7 ms";

std::unique_ptr<FileListener> g_pBlocking;
std::unique_ptr<AsyncFileListener> g_pQueued;

FileListenerOptions FileOptions(bool flush) {
    FileListenerOptions options;
    options.maxBytes = 8 * 1024 * 1024;
    options.keptFiles = 1;
    options.flushEveryLine = flush;
    return options;
}

template <bool kFlush>
void SetUpBlocking(const benchmark::State&) {
    g_pBlocking = std::move(FileListener::Open(FreshLogFile("blocking.log"), FileOptions(kFlush)).listener);
}
void TearDownBlocking(const benchmark::State&) { g_pBlocking.reset(); }

constexpr int kBurst = 1024;

template <bool kFlush, QueueFullPolicy kPolicy, size_t kQueue = 8192, bool kCrashSafe = true>
void SetUpQueued(const benchmark::State&) {
    AsyncFileListenerOptions options;
    options.crashSafe = kCrashSafe;
    options.file = FileOptions(kFlush);
    options.whenFull = kPolicy;
    options.queueLines = kQueue;
    g_pQueued = std::move(AsyncFileListener::Open(FreshLogFile("queued.log"), options).listener);
}
void TearDownQueued(const benchmark::State&) {
    g_pQueued.reset();  // drains the queue, outside the timed part
}

void Blocking(benchmark::State& state) {
    if (!g_pBlocking) {
        state.SkipWithError("cannot open blocking.log");
        return;
    }
    for (auto _ : state) {
        g_pBlocking->OnLog(KEZ_LEVEL_INFO, kLine);
    }
}

void Queued(benchmark::State& state) {
    if (!g_pQueued) {
        state.SkipWithError("cannot open queued.log");
        return;
    }
    for (auto _ : state) {
        g_pQueued->OnLog(KEZ_LEVEL_INFO, kLine);
    }
    if (state.thread_index() == 0) {
        const double accepted = static_cast<double>(g_pQueued->AcceptedLines());
        const double dropped = static_cast<double>(g_pQueued->DroppedLines());
        state.counters["dropped_share"] = accepted + dropped > 0 ? dropped / (accepted + dropped) : 0.0;
    }
}

void BurstBlocking(benchmark::State& state) {
    if (!g_pBlocking) {
        state.SkipWithError("cannot open blocking.log");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        g_pBlocking->OnLog(KEZ_LEVEL_INFO, kLine);
        if (++n == kBurst) {
            n = 0;
            state.PauseTiming();
            g_pBlocking->Flush();
            state.ResumeTiming();
        }
    }
}

void BurstQueued(benchmark::State& state) {
    if (!g_pQueued) {
        state.SkipWithError("cannot open queued.log");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        g_pQueued->OnLog(KEZ_LEVEL_INFO, kLine);
        if (++n == kBurst) {
            n = 0;
            state.PauseTiming();
            g_pQueued->Flush();
            state.ResumeTiming();
        }
    }
    if (state.thread_index() == 0) {
        state.counters["dropped"] = static_cast<double>(g_pQueued->DroppedLines());
    }
}

void Threads(benchmark::internal::Benchmark* b) { b->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime(); }

}  // namespace

BENCHMARK(Blocking)->Name("BM_Blocking_Flush")->Setup(SetUpBlocking<true>)->Teardown(TearDownBlocking)->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedWait_Flush")
    ->Setup(SetUpQueued<true, QueueFullPolicy::Wait>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedDrop_Flush")
    ->Setup(SetUpQueued<true, QueueFullPolicy::Drop>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedWaitInMemory_Flush")
    ->Setup(SetUpQueued<true, QueueFullPolicy::Wait, 8192, false>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedDropInMemory_Flush")
    ->Setup(SetUpQueued<true, QueueFullPolicy::Drop, 8192, false>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(Blocking)
    ->Name("BM_Blocking_NoFlush")
    ->Setup(SetUpBlocking<false>)
    ->Teardown(TearDownBlocking)
    ->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedWait_NoFlush")
    ->Setup(SetUpQueued<false, QueueFullPolicy::Wait>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedDrop_NoFlush")
    ->Setup(SetUpQueued<false, QueueFullPolicy::Drop>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedWaitInMemory_NoFlush")
    ->Setup(SetUpQueued<false, QueueFullPolicy::Wait, 8192, false>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(Queued)
    ->Name("BM_QueuedDropInMemory_NoFlush")
    ->Setup(SetUpQueued<false, QueueFullPolicy::Drop, 8192, false>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);

// Eight threads' bursts fit in the queue together.
BENCHMARK(BurstBlocking)
    ->Name("BM_BurstBlocking_Flush")
    ->Setup(SetUpBlocking<true>)
    ->Teardown(TearDownBlocking)
    ->Apply(Threads);
BENCHMARK(BurstQueued)
    ->Name("BM_BurstQueued_Flush")
    ->Setup(SetUpQueued<true, QueueFullPolicy::Wait, 8 * kBurst>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(BurstQueued)
    ->Name("BM_BurstQueuedInMemory_Flush")
    ->Setup(SetUpQueued<true, QueueFullPolicy::Wait, 8 * kBurst, false>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(BurstBlocking)
    ->Name("BM_BurstBlocking_NoFlush")
    ->Setup(SetUpBlocking<false>)
    ->Teardown(TearDownBlocking)
    ->Apply(Threads);
BENCHMARK(BurstQueued)
    ->Name("BM_BurstQueued_NoFlush")
    ->Setup(SetUpQueued<false, QueueFullPolicy::Wait, 8 * kBurst>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);
BENCHMARK(BurstQueued)
    ->Name("BM_BurstQueuedInMemory_NoFlush")
    ->Setup(SetUpQueued<false, QueueFullPolicy::Wait, 8 * kBurst, false>)
    ->Teardown(TearDownQueued)
    ->Apply(Threads);

BENCHMARK_MAIN();
