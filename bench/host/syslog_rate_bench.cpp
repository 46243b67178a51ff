// The system-log listener against glibc's syslog() and spdlog's syslog sink (which calls it),
// side by side in one run, each writing to a real rsyslogd of its own: lines offered in a
// burst every millisecond at 5,000, 20,000 and 50,000 a second, then a line every 100 ms
// across a 1.5 s restart of the receiver. For each: the lines that arrived, those the kit
// counted as dropped, and the time of the logging call (p50, p99, p99.9), medians of rounds.
//
// glibc's syslog() only talks to /dev/log, so its peers run in a child process with a mount
// namespace of its own, where /dev/log leads to their rsyslogd; the machine's log sees
// nothing. Run as root (or with user namespaces); without, the peers are reported as not run.
//
//   syslog_rate_bench [rounds]      (default 3; rsyslogd from /usr/sbin)
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/syslog_listener.h"
#include "rsyslogd.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kRsyslogd = "/usr/sbin/rsyslogd";

struct Outcome {
    bool ran = false;
    double arrived = 0, offered = 0, dropped = 0;
    double p50 = 0, p99 = 0, p999 = 0;  // microseconds
};

struct Scenario {
    const char* name;
    int perMillisecond;  // 0: a line every 100 ms across a restart
    int milliseconds;
};

const Scenario kScenarios[] = {
    {"5,000 lines/s", 5, 2000},
    {"20,000 lines/s", 20, 2000},
    {"50,000 lines/s", 50, 2000},
    {"restart of 1.5 s, a line every 100 ms", 0, 6000},
};

// The text of line `n`, made before the call that is timed.
std::string LineText(const std::string& marker, int n) {
    return marker + std::to_string(n) + ": 1200 bytes, loss 0%, jitter 12 ms";
}

// Calls `log(make(n))` at the scenario's rate, the text made before the call; the times of
// the calls in microseconds.
template <class Make, class Log>
std::vector<double> Offer(const Scenario& scenario, Make&& make, Log&& log, int& offered) {
    std::vector<double> times;
    times.reserve(200000);
    offered = 0;
    auto tick = Clock::now();
    const int step = scenario.perMillisecond == 0 ? 100 : 1;
    for (int ms = 0; ms < scenario.milliseconds; ms += step) {
        for (int i = 0; i < std::max(1, scenario.perMillisecond); ++i) {
            const auto text = make(offered++);
            const auto start = Clock::now();
            log(text);
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        tick += std::chrono::milliseconds(step);
        std::this_thread::sleep_until(tick);
    }
    return times;
}

void Percentiles(std::vector<double> times, Outcome& outcome) {
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times[std::min(times.size() - 1, static_cast<size_t>(q * static_cast<double>(times.size())))];
    };
    outcome.p50 = at(0.50);
    outcome.p99 = at(0.99);
    outcome.p999 = at(0.999);
}

// Our lines in the receiver's file, once `expected` are there or no more come for a while.
double Arrived(const Rsyslogd& log, const std::string& marker, int expected) {
    int count = -1, still = 0;
    for (int wait = 0; wait < 400 && still < 20; ++wait) {
        int now = 0;
        for (const std::string& line : log.Lines()) {
            now += line.find(marker) != std::string::npos;
        }
        if (now >= expected) {
            return now;
        }
        still = now == count ? still + 1 : 0;
        count = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return count;
}

// Stops the receiver 2 s into a restart scenario and starts it 1.5 s later.
std::thread RestartLater(Rsyslogd& log) {
    return std::thread([&log] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        log.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        log.Start();
    });
}

Outcome RunKit(const Scenario& scenario, const std::string& marker) {
    Rsyslogd log(kRsyslogd, fs::temp_directory_path() / "kez-syslog-bench-kit");
    Outcome outcome;
    if (!log.Start()) {
        return outcome;
    }
    kez::host::SyslogOptions options;
    options.ident = "kez-bench";
    options.socketPath = log.Socket();
    auto opened = kez::host::SyslogListener::Open(options);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return outcome;
    }
    std::thread restart = scenario.perMillisecond == 0 ? RestartLater(log) : std::thread();
    int offered = 0;
    Percentiles(Offer(
                    scenario,
                    [&](int n) {
                        const std::string text = LineText(marker, n);
                        return std::wstring(text.begin(), text.end());  // ASCII
                    },
                    [&](const std::wstring& text) { opened.listener->OnLog(2, text.c_str()); }, offered),
                outcome);
    if (restart.joinable()) {
        restart.join();
    }
    outcome.ran = true;
    outcome.offered = offered;
    outcome.arrived = Arrived(log, marker, offered);
    outcome.dropped = static_cast<double>(opened.listener->DroppedLines());
    return outcome;
}

// In a mount namespace of this process's own, /dev is a fresh tmpfs whose "log" leads to
// `socket`: what glibc's syslog() sends goes there and nowhere else.
bool PointDevLogAt(const fs::path& socket) {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("kez-bench", "/dev", "tmpfs", 0, nullptr) == 0 && ::symlink(socket.c_str(), "/dev/log") == 0;
}

// Runs a glibc-based peer in a child process (see PointDevLogAt); the parent restarts the
// receiver meanwhile when the scenario asks.
Outcome RunPeer(const Scenario& scenario, const std::string& marker, bool throughSpdlog) {
    Rsyslogd log(kRsyslogd, fs::temp_directory_path() / "kez-syslog-bench-peer");
    Outcome outcome;
    int pipeEnds[2];
    if (!log.Start() || ::pipe(pipeEnds) != 0) {
        return outcome;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        Outcome measured;
        if (PointDevLogAt(log.Socket())) {
            int offered = 0;
            std::vector<double> times;
            if (throughSpdlog) {
                auto sink = std::make_shared<spdlog::sinks::syslog_sink_mt>("kez-bench", LOG_PID, LOG_USER, false);
                spdlog::logger logger("syslog", sink);
                logger.set_pattern("%v");
                times = Offer(
                    scenario, [&](int n) { return LineText(marker, n); },
                    [&](const std::string& text) { logger.info(text); }, offered);
            } else {
                ::openlog("kez-bench", LOG_PID, LOG_USER);
                times = Offer(
                    scenario, [&](int n) { return LineText(marker, n); },
                    [&](const std::string& text) { ::syslog(LOG_INFO, "%s", text.c_str()); }, offered);
                ::closelog();
            }
            Percentiles(times, measured);
            measured.ran = true;
            measured.offered = offered;
        }
        (void)!::write(pipeEnds[1], &measured, sizeof(measured));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::thread restart = scenario.perMillisecond == 0 ? RestartLater(log) : std::thread();
    const bool got = ::read(pipeEnds[0], &outcome, sizeof(outcome)) == static_cast<ssize_t>(sizeof(outcome));
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    if (restart.joinable()) {
        restart.join();
    }
    if (!got || !outcome.ran) {
        return Outcome();
    }
    outcome.arrived = Arrived(log, marker, static_cast<int>(outcome.offered));
    return outcome;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (::access(kRsyslogd, X_OK) != 0) {
        std::fprintf(stderr, "%s is missing (the rsyslog package)\n", kRsyslogd);
        return 1;
    }
    const char* const peers[] = {"kit's SyslogListener", "glibc syslog()", "spdlog syslog_sink"};
    std::printf(
        "| offered | peer | arrived | dropped (counted) | call p50 us | p99 us | p99.9 us | p99 / glibc p99 |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    int run = 0;
    for (const Scenario& scenario : kScenarios) {
        std::map<int, std::vector<Outcome>> byPeer;
        for (int round = 0; round < rounds; ++round) {
            for (int peer = 0; peer < 3; ++peer) {
                const std::string marker = "[Bench] run " + std::to_string(++run) + " line ";
                byPeer[peer].push_back(peer == 0 ? RunKit(scenario, marker) : RunPeer(scenario, marker, peer == 2));
            }
        }
        std::vector<double> glibcRounds;
        for (const Outcome& o : byPeer[1]) {
            if (o.ran) {
                glibcRounds.push_back(o.p99);
            }
        }
        const double glibcP99 = Median(glibcRounds);
        for (int peer = 0; peer < 3; ++peer) {
            std::vector<double> arrived, offered, dropped, p50, p99, p999;
            for (const Outcome& o : byPeer[peer]) {
                if (o.ran) {
                    arrived.push_back(o.arrived);
                    offered.push_back(o.offered);
                    dropped.push_back(o.dropped);
                    p50.push_back(o.p50);
                    p99.push_back(o.p99);
                    p999.push_back(o.p999);
                }
            }
            if (arrived.empty()) {
                std::printf("| %s | %s | not run | | | | | |\n", scenario.name, peers[peer]);
                continue;
            }
            char ratio[32] = "";
            if (glibcP99 > 0) {
                std::snprintf(ratio, sizeof(ratio), "%.2f", Median(p99) / glibcP99);
            }
            std::printf("| %s | %s | %.0f of %.0f (%.1f%%) | %.0f | %.2f | %.2f | %.2f | %s |\n", scenario.name,
                        peers[peer], Median(arrived), Median(offered), 100.0 * Median(arrived) / Median(offered),
                        Median(dropped), Median(p50), Median(p99), Median(p999), ratio);
        }
        std::fflush(stdout);
    }
    return 0;
}
