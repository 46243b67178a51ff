// Resident memory of a queued file listener against spdlog's async logger, side by side in one
// run: each contender runs in a child process of its own, opens its logger with default
// options, logs bursts of lines from 4 threads, and reports how much its resident set grew
// (the mapped queue file's pages included). Medians of several rounds, in MiB.
//   queue_memory_bench [rounds]
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/async_file_listener.h"
#include "host/utf8.h"

namespace {

// 200000 lines in a run, about 24 times the 8192 slots of spdlog's queue, so the burst can go
// through the whole queue many times.
constexpr int kThreads = 4, kLinesPerThread = 50000;

// VmRSS in KiB.
long ResidentKiB() {
    // Reads the first word of a line and skips the rest until the key matches: "VmRSS: 5120 kB"
    // gives 5120. Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

std::wstring Line(int thread, int n) {
    return L"[Media] t=" + std::to_wstring(thread) + L" n=" + std::to_wstring(n) +
           L" frame sent, 1280x720, 30 fps, bitrate 1450 kbit/s, rtt 42 ms";
}

// Calls `log` from four threads at once, so it must bear concurrent calls. The joins come before
// the return because the threads hold `log` by reference.
template <class Log>
void Burst(Log&& log) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &log] {
            for (int n = 0; n < kLinesPerThread; ++n) log(t, n);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

// The growth of the resident set, in KiB, for one contender.
long Run(const std::string& who, const std::filesystem::path& dir) {
    const std::filesystem::path log = dir / (who + ".log");
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    // The forked child starts with pages it shares with the parent; taking the baseline before the
    // logger is opened leaves them out of the growth.
    const long before = ResidentKiB();
    // Starting from the baseline keeps the growth at 0 or more, which leaves -1 free to report a
    // failed open.
    long peak = before;
    if (who == "spdlog-async") {
        spdlog::init_thread_pool(8192, 1);
        auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("peer", log.string());
        logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %-7l %t %v", spdlog::pattern_time_type::utc);
        Burst([&](int t, int n) {
            std::string utf8;
            kez::host::AppendUtf8(utf8, Line(t, n).c_str());
            logger->info(utf8);
        });
        // Sampled after the burst but before shutdown, which releases the pool and its queue.
        peak = std::max(peak, ResidentKiB());
        spdlog::shutdown();
    } else {
        kez::host::AsyncFileListenerOptions options;
        options.crashSafe = who == "kit-crash-safe";
        auto opened = kez::host::AsyncFileListener::Open(log, options);
        if (!opened) return -1;
        Burst([&](int t, int n) { opened.listener->OnLog(3, Line(t, n).c_str()); });
        peak = std::max(peak, ResidentKiB());
        opened.listener->Close();
    }
    std::filesystem::remove(log, ignored);
    return peak - before;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::vector<std::string> contenders = {"kit-crash-safe", "kit-in-memory", "spdlog-async"};
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    std::vector<std::vector<long>> grown(contenders.size());
    for (int round = 0; round < rounds; ++round) {
        // A new process for each run, so memory kept by an earlier contender, or spdlog's global
        // pool, does not enter the next baseline.
        for (size_t c = 0; c < contenders.size(); ++c) {
            int pipe_[2];
            if (::pipe(pipe_) != 0) return 1;
            const pid_t child = ::fork();
            if (child == 0) {
                const long kib = Run(contenders[c], dir);
                (void)!::write(pipe_[1], &kib, sizeof(kib));
                // Ends the child here; otherwise it would go on with the parent's loop and fork
                // children of its own.
                std::_Exit(0);
            }
            long kib = -1;
            (void)!::read(pipe_[0], &kib, sizeof(kib));
            ::waitpid(child, nullptr, 0);
            ::close(pipe_[0]);
            ::close(pipe_[1]);
            grown[c].push_back(kib);
        }
    }
    // Takes its vector by value, so sorting leaves `grown` in round order. An even count gives the
    // upper of the two middle values.
    const auto median = [](std::vector<long> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The last contender is the yardstick, so spdlog-async must stay at the end of the list.
    const long peer = median(grown.back());
    std::printf("%-16s %12s %10s\n", "contender", "resident MiB", "x spdlog");
    for (size_t c = 0; c < contenders.size(); ++c) {
        const long m = median(grown[c]);
        // KiB to MiB, then the ratio: 10240 against a peer of 20480 prints 10.0 and 0.50. A peer
        // that did not grow, or failed, gives 0.00 instead of a division by zero or a negative
        // ratio.
        std::printf("%-16s %12.1f %10.2f\n", contenders[c].c_str(), static_cast<double>(m) / 1024.0,
                    peer > 0 ? static_cast<double>(m) / static_cast<double>(peer) : 0.0);
    }
    return 0;
}
