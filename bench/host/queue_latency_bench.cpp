// Tail latency of one call on the logging thread, the queued file listener against spdlog's
// async logger, side by side in one run: paced bursts of 32 lines every millisecond from 1, 4
// and 8 threads, default options, a file behind each. Each contender runs in a child process
// of its own; medians over rounds of p50, p99, p99.9 of every call, and p99 of the first call
// of each burst (the one after an idle millisecond), in nanoseconds, with the ratio to spdlog.
//   queue_latency_bench [rounds] [bursts]
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/async_file_listener.h"
#include "host/utf8.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPerBurst = 32;

// Plain doubles, so the child process can send the struct through a pipe as raw bytes. The zeros
// stay when a contender's file cannot be opened.
struct Figures {
    double p50 = 0, p99 = 0, p999 = 0, firstP99 = 0;
};

// Takes the value at index q * size of the sorted order: of 1000 values, q = 0.99 picks index 990.
// nth_element puts just that element in its place and reorders the rest, hence the non-const
// reference; further calls on the same vector still give the right value.
double Quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + at, v.end());
    return v[at];
}

// Runs the bursts through `log(thread, n)` and measures each call.
Figures Measure(int threads, int bursts, const std::function<void(int, int)>& log) {
    // One vector per thread, made before the threads start, so the workers append without a lock.
    std::vector<std::vector<double>> all(threads), first(threads);
    std::vector<std::thread> workers;
    // A common start 20 ms ahead leaves time to create the threads, so that their bursts fall
    // together.
    const auto start = Clock::now() + std::chrono::milliseconds(20);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            all[t].reserve(static_cast<size_t>(bursts) * kPerBurst);
            for (int b = 0; b < bursts; ++b) {
                // Each deadline counts from the common start, so delays do not add up. After a
                // burst that overran its millisecond the sleep returns at once, and bursts follow
                // back to back until the schedule is met again.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(b));
                for (int i = 0; i < kPerBurst; ++i) {
                    const auto before = Clock::now();
                    log(t, b * kPerBurst + i);
                    // The span includes the std::function call and a clock reading, alike for the
                    // three contenders; storing the result falls outside it.
                    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - before).count();
                    all[t].push_back(ns);
                    if (i == 0) first[t].push_back(ns);
                }
            }
        });
    }
    for (std::thread& w : workers) w.join();
    // The threads' calls are pooled before the quantiles are taken: 4 threads and 1000 bursts give
    // 128000 calls and 4000 first calls.
    std::vector<double> calls, firsts;
    for (int t = 0; t < threads; ++t) {
        calls.insert(calls.end(), all[t].begin(), all[t].end());
        firsts.insert(firsts.end(), first[t].begin(), first[t].end());
    }
    Figures f;
    f.p50 = Quantile(calls, 0.5);
    f.p99 = Quantile(calls, 0.99);
    f.p999 = Quantile(calls, 0.999);
    f.firstP99 = Quantile(firsts, 0.99);
    return f;
}

const wchar_t kText[] = L"[Media] video frame sent: 1187 bytes, rtt 42 ms, loss 0.4%, jitter 7 ms";

Figures Run(const std::string& who, int threads, int bursts) {
    const std::filesystem::path log = std::filesystem::temp_directory_path() / ("latency-" + who + ".log");
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    Figures f;
    if (who == "spdlog-async") {
        // Must come before create_async, which takes the global pool: 8192 queue slots and one
        // worker thread.
        spdlog::init_thread_pool(8192, 1);
        auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("peer", log.string());
        logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %-7l %t %v", spdlog::pattern_time_type::utc);
        std::string utf8;
        kez::host::AppendUtf8(utf8, kText);
        f = Measure(threads, bursts, [&](int, int) { logger->info(utf8); });
        // Lets the worker write out what is queued and ends it, before the file is removed below.
        spdlog::shutdown();
    } else {
        kez::host::AsyncFileListenerOptions options;
        options.crashSafe = who == "kit-crash-safe";
        auto opened = kez::host::AsyncFileListener::Open(log, options);
        if (!opened) return f;
        f = Measure(threads, bursts, [&](int, int) { opened.listener->OnLog(3, kText); });
        opened.listener->Close();
    }
    std::filesystem::remove(log, ignored);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int bursts = argc > 2 ? std::atoi(argv[2]) : 1000;
    // Run compares these names, and the ratios below take the last entry as the peer, so
    // spdlog-async has to stay at the end.
    const std::vector<std::string> contenders = {"kit-crash-safe", "kit-in-memory", "spdlog-async"};
    std::printf("%-15s %7s %9s %9s %9s %11s   %s\n", "contender", "threads", "p50 ns", "p99 ns", "p99.9 ns",
                "first p99", "x spdlog (p99, p99.9, first p99)");
    for (int threads : {1, 4, 8}) {
        std::vector<std::vector<Figures>> got(contenders.size());
        for (int round = 0; round < rounds; ++round) {
            // The contenders take turns within a round, so a slow change in the machine's load
            // touches them alike.
            for (size_t c = 0; c < contenders.size(); ++c) {
                int fds[2];
                if (::pipe(fds) != 0) return 1;
                const pid_t child = ::fork();
                if (child == 0) {
                    const Figures f = Run(contenders[c], threads, bursts);
                    (void)!::write(fds[1], &f, sizeof(f));
                    // _Exit skips the flush of stdio buffers; a normal exit could print the
                    // parent's still buffered table text a second time.
                    std::_Exit(0);
                }
                // The read below waits for the child's figures, so two contenders do not measure
                // at the same time.
                Figures f;
                (void)!::read(fds[0], &f, sizeof(f));
                ::waitpid(child, nullptr, 0);
                ::close(fds[0]);
                ::close(fds[1]);
                got[c].push_back(f);
            }
        }
        // Sorts one field over the rounds and takes index size / 2: the third smallest of 5
        // rounds, and also of 4.
        const auto median = [&](size_t c, double Figures::*field) {
            std::vector<double> v;
            for (const Figures& f : got[c]) v.push_back(f.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const size_t peer = contenders.size() - 1;
        for (size_t c = 0; c < contenders.size(); ++c) {
            std::printf("%-15s %7d %9.0f %9.0f %9.0f %11.0f   %.2f %.2f %.2f\n", contenders[c].c_str(), threads,
                        median(c, &Figures::p50), median(c, &Figures::p99), median(c, &Figures::p999),
                        median(c, &Figures::firstP99), median(c, &Figures::p99) / median(peer, &Figures::p99),
                        median(c, &Figures::p999) / median(peer, &Figures::p999),
                        median(c, &Figures::firstP99) / median(peer, &Figures::firstP99));
        }
    }
    return 0;
}
