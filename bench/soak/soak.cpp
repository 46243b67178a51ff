// A soak of the library and the host kit together: logging threads at a steady rate, the
// configuration rewritten, listeners added and removed, the log rotated, reports built, and
// optionally the process killed and started again, for as long as asked. Then it checks the
// files by sequence numbers and prints how memory, descriptors and threads moved.
//
//   soak [--seconds 30] [--dir DIR] [--kill-every-ms 0] [--threads 8] [--rate 20000]
//
// Each run of the work is a child process (a "generation"); with --kill-every-ms each is
// killed with SIGKILL after about that long and the next one recovers its queue. A thread
// publishes in a shared file how far its __LogFunc calls have returned, so the check knows
// which lines must be in the files even of a process that was killed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/async_file_listener.h"
#include "host/fanout_listener.h"
#include "report/report.h"
#include "report/report_codes.h"
#include "trace/trace_log.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const unsigned kMaxGenerations = 4096;
const unsigned kMaxThreads = 64;

struct Options {
    double seconds = 30;
    fs::path dir;
    unsigned killEveryMs = 0;
    unsigned threads = 8;
    unsigned rate = 20000;       // lines a second, all threads together
    unsigned keptFiles = 10000;  // 10 GB of 1 MB files: every file of a long run stays for the check
    // Child only.
    bool child = false;
    unsigned generation = 0;
    double childSeconds = 0;
};

// Per generation and thread: the sequence numbers below this have returned from __LogFunc.
struct Progress {
    std::atomic<uint64_t> returned[kMaxGenerations][kMaxThreads];
    std::atomic<uint64_t> lateCalls;  // listener calls after their removal returned
    std::atomic<uint32_t> generations;
};

Progress* MapProgress(const fs::path& path, bool create) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0), 0600);
    if (fd < 0 || (create && ftruncate(fd, sizeof(Progress)) != 0)) return nullptr;
    void* p = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<Progress*>(p);
}

fs::path ExeDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Every one passes the lines of module "Soak" at level 1 and none at level 4, also when a
// line meets the threshold of one and the lists of another; "Noise" passes some of them.
const char* const kConfigs[] = {
    "[Log]\ntracelevel=2\nfilter0=+Soak\nfilter1=+Report\ncontent0=-zzz\n",
    "[Log]\ntracelevel=3\nfilter0=-Noise\ncontent0=-secret\n",
    "[Log]\ntracelevel=1\n",
};

// Written whole under a name of this process's own and renamed into place, so that a reload
// never reads half a file, also while another soak beside the same program writes its own.
void WriteConfig(unsigned n) {
    const fs::path dir = ExeDir(), fresh = dir / ("KezTraceCfg.ini." + std::to_string(getpid()) + ".new");
    std::ofstream(fresh, std::ios::trunc) << kConfigs[n % 3];
    std::error_code ignored;
    fs::rename(fresh, dir / "KezTraceCfg.ini", ignored);
}

// Counts calls that come after its removal returned, and passes each line on (the library
// hands a line to the newest of its listeners only, so one registered there must forward).
class Transient : public IKezLogCallback {
public:
    Transient(Progress* progress, IKezLogCallback* next) : m_pProgress(progress), m_pNext(next) {}
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        if (m_bRemoved.load(std::memory_order_acquire)) m_pProgress->lateCalls.fetch_add(1);
        if (m_pNext) m_pNext->OnLog(uLevel, pszLine);
    }
    std::atomic<bool> m_bRemoved{true};

private:
    Progress* m_pProgress;
    IKezLogCallback* m_pNext;
};

// Resident memory (KB), open descriptors, threads.
struct Sample {
    double t, rssKb, fds, threads;
};

Sample TakeSample(double t) {
    Sample s = {t, 0, 0, 0};
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::atof(line.c_str() + 6);
        if (line.rfind("Threads:", 0) == 0) s.threads = std::atof(line.c_str() + 8);
    }
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++s.fds;
        closedir(d);
    }
    return s;
}

// Least-squares slope per minute of one measure over the samples.
double Slope(const std::vector<Sample>& v, double Sample::*m) {
    double n = (double)v.size(), st = 0, sy = 0, stt = 0, sty = 0;
    for (const Sample& s : v) {
        st += s.t;
        sy += s.*m;
        stt += s.t * s.t;
        sty += s.t * (s.*m);
    }
    double d = n * stt - st * st;
    return d == 0 ? 0 : (n * sty - st * sy) / d * 60;
}

int RunChild(const Options& o) {
    Progress* progress = MapProgress(o.dir / "progress.bin", false);
    if (!progress) return 2;
    kez::host::AsyncFileListenerOptions options;
    options.file.maxBytes = 1 << 20;
    options.file.keptFiles = o.keptFiles;
    options.crashSafe = true;
    auto opened = kez::host::AsyncFileListener::Open(o.dir / "soak.log", options);
    if (!opened) {
        std::fprintf(stderr, "soak: %s\n", opened.error.c_str());
        return 2;
    }
    kez::host::FanoutListener fanout;
    fanout.AddListener(opened.listener.get(), 5);
    Log_AddListener(&fanout);

    const Clock::time_point start = Clock::now();
    const Clock::time_point until =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.childSeconds));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const unsigned g = o.generation;
    for (unsigned t = 0; t < o.threads; ++t)
        threads.emplace_back([&, t] {
            // In steps of 10 ms, so that the rate holds without a sleep per line.
            const double perStep = o.rate / 100.0 / o.threads;
            double owed = 0;
            uint64_t seq = 0;
            for (auto next = Clock::now(); !stop; next += 10ms) {
                for (owed += perStep; owed >= 1; owed -= 1, ++seq) {
                    __LogFunc(1, L"Soak", L"g%u t%u s%u", g, t, (unsigned)seq);
                    progress->returned[g][t].store(seq + 1, std::memory_order_release);
                    if (seq % 10 == 0) {
                        __LogFunc(4, L"Soak", L"never g%u t%u s%u", g, t, (unsigned)seq);
                        __LogFunc(1, L"Noise", L"maybe g%u t%u s%u", g, t, (unsigned)seq);
                    }
                }
                std::this_thread::sleep_until(next);
            }
        });
    threads.emplace_back([&] {
        for (unsigned n = g; !stop; ++n) {
            WriteConfig(n);
            std::this_thread::sleep_for(200ms);
        }
    });
    threads.emplace_back([&] {
        // One into the library, in front of the fan-out, and one into the fan-out: each
        // removal waits for the calls in progress, and none may come after it.
        Transient inLibrary(progress, &fanout), inFanout(progress, nullptr);
        while (!stop) {
            inFanout.m_bRemoved.store(false);
            fanout.AddListener(&inFanout, 5);
            inLibrary.m_bRemoved.store(false);
            Log_AddListener(&inLibrary);
            std::this_thread::sleep_for(25ms);
            Log_DelListener(&inLibrary);
            inLibrary.m_bRemoved.store(true, std::memory_order_release);
            fanout.RemoveListener(&inFanout);
            inFanout.m_bRemoved.store(true, std::memory_order_release);
            std::this_thread::sleep_for(25ms);
        }
    });
    threads.emplace_back([&] {
        for (unsigned n = 0; !stop; ++n) {
            CKezReport report;
            report.InitGrossReport();
            for (unsigned i = 0; i < 50; ++i)
                report.WriteGrossReport(i % 2 ? KEZ_TRAFFIC_RTP_RECV : KEZ_TRAFFIC_RTP_SEND, (KEZULONG)(n + i));
            report.CalculateFinalReportAudio(1000);
            report.CalculateFinalReportVideo();
            _NewGrossReportStruct gross;
            report.GetGrossReport(&gross);
            std::this_thread::sleep_for(100ms);
        }
    });
    std::vector<Sample> samples;
    while (Clock::now() < until) {
        std::this_thread::sleep_for(500ms);
        samples.push_back(TakeSample(std::chrono::duration<double>(Clock::now() - start).count()));
    }
    stop = true;
    for (std::thread& t : threads) t.join();
    Log_DelListener(&fanout);
    fanout.RemoveListener(opened.listener.get());
    opened.listener->Close();
    // After a warm-up of a fifth of the run (queue, files and heap reach their size).
    std::vector<Sample> steady(samples.begin() + (long)(samples.size() / 5), samples.end());
    std::printf(
        "generation %u: %.0f s, rss %.0f KB, slopes per minute: rss %+.1f KB, descriptors %+.2f, threads "
        "%+.2f\n",
        g, o.childSeconds, steady.empty() ? 0 : steady.back().rssKb, Slope(steady, &Sample::rssKb),
        Slope(steady, &Sample::fds), Slope(steady, &Sample::threads));
    std::fflush(stdout);
    if (o.childSeconds < 15) return 0;  // too short for a slope to say anything
    // Flat: less than 1 MB a minute of memory, no descriptor or thread more at the end.
    const bool flat = Slope(steady, &Sample::rssKb) < 1024 && steady.back().fds <= steady.front().fds + 1 &&
                      steady.back().threads <= steady.front().threads;
    if (!flat) std::printf("generation %u: memory, descriptors or threads grew\n", g);
    return flat ? 0 : 3;
}

struct Tally {
    std::vector<std::vector<std::vector<uint8_t>>> seen;  // [generation][thread][seq]
    uint64_t lost = 0, never = 0, twice = 0, lines = 0, maybeTwice = 0;
    std::vector<std::vector<std::vector<uint8_t>>> maybe;
};

void Count(std::vector<uint8_t>& v, uint64_t seq, uint64_t& twice) {
    if (v.size() <= seq) v.resize(seq + 1);
    if (v[seq]++) ++twice;
}

void ReadLog(const fs::path& file, Tally& tally, unsigned threads) {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        unsigned g, t;
        unsigned long long seq, n;
        size_t at;
        if ((at = line.find("[KezTrace2Host] ")) != std::string::npos &&
            std::sscanf(line.c_str() + at + 16, "%llu", &n) == 1) {
            if (line.find("recovered", at) == std::string::npos) tally.lost += n;
        } else if ((at = line.find("[Soak] never ")) != std::string::npos) {
            ++tally.never;
        } else if ((at = line.find("[Soak] g")) != std::string::npos &&
                   std::sscanf(line.c_str() + at + 7, "g%u t%u s%llu", &g, &t, &seq) == 3 && g < kMaxGenerations &&
                   t < threads) {
            ++tally.lines;
            Count(tally.seen[g][t], seq, tally.twice);
        } else if ((at = line.find("[Noise] maybe g")) != std::string::npos &&
                   std::sscanf(line.c_str() + at + 14, "g%u t%u s%llu", &g, &t, &seq) == 3 && g < kMaxGenerations &&
                   t < threads) {
            Count(tally.maybe[g][t], seq, tally.maybeTwice);
        }
    }
}

int Supervise(Options o) {
    if (o.dir.empty()) o.dir = ExeDir() / "soak-run";
    std::error_code ec;
    fs::remove_all(o.dir, ec);
    fs::create_directories(o.dir);
    Progress* progress = MapProgress(o.dir / "progress.bin", true);
    if (!progress) {
        std::perror("soak: progress file");
        return 2;
    }
    WriteConfig(0);
    std::mt19937 random(std::random_device{}());
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    unsigned g = 0, killed = 0, failed = 0;
    for (; Clock::now() < until && g < kMaxGenerations; ++g) {
        const double left = std::chrono::duration<double>(until - Clock::now()).count();
        double life = left;
        bool kill = false;
        if (o.killEveryMs) {
            std::uniform_real_distribution<double> spread(0.5, 1.5);
            const double next = o.killEveryMs / 1000.0 * spread(random);
            // The last generation lives long enough for its slopes to mean something.
            if (next + std::min(20.0, o.seconds * 2 / 3) < left) {
                life = next;
                kill = true;
            }
        }
        pid_t pid = fork();
        if (pid == 0) {
            const std::string gen = std::to_string(g), secs = std::to_string(kill ? life + 60 : life),
                              threads = std::to_string(o.threads), rate = std::to_string(o.rate),
                              kept = std::to_string(o.keptFiles);
            execl("/proc/self/exe", "soak", "--child", "--generation", gen.c_str(), "--child-seconds", secs.c_str(),
                  "--dir", o.dir.c_str(), "--threads", threads.c_str(), "--rate", rate.c_str(), "--kept", kept.c_str(),
                  (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        if (kill) {
            std::this_thread::sleep_for(std::chrono::duration<double>(life));
            ::kill(pid, SIGKILL);
            ++killed;
        }
        waitpid(pid, &status, 0);
        if (!kill && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ++failed;
    }
    progress->generations = g;
    // A last look for a queue that a killed process left (a normal end leaves none).
    kez::host::RecoverQueue(o.dir / "soak.log");

    Tally tally;
    tally.seen.assign(g, std::vector<std::vector<uint8_t>>(o.threads));
    tally.maybe = tally.seen;
    for (const fs::directory_entry& e : fs::directory_iterator(o.dir)) {
        const std::string name = e.path().filename().string();
        if (name == "soak.log" ||
            (name.rfind("soak.log.", 0) == 0 && name.find_first_not_of("0123456789", 9) == name.npos))
            ReadLog(e.path(), tally, o.threads);
    }
    uint64_t missing = 0, expected = 0;
    for (unsigned i = 0; i < g; ++i)
        for (unsigned t = 0; t < o.threads; ++t) {
            const uint64_t n = progress->returned[i][t].load();
            expected += n;
            for (uint64_t s = 0; s < n; ++s) missing += s >= tally.seen[i][t].size() || !tally.seen[i][t][s];
        }
    const uint64_t late = progress->lateCalls.load();
    std::printf(
        "soak: %u generations (%u killed), %llu lines that had to pass, %llu in the files, %llu missing, "
        "%llu counted in loss notices, %llu twice, %llu that no configuration passes, %llu calls after "
        "removal\n",
        g, killed, (unsigned long long)expected, (unsigned long long)tally.lines, (unsigned long long)missing,
        (unsigned long long)tally.lost, (unsigned long long)(tally.twice + tally.maybeTwice),
        (unsigned long long)tally.never, (unsigned long long)late);
    const bool ok = failed == 0 && missing <= tally.lost && tally.twice == 0 && tally.maybeTwice == 0 &&
                    tally.never == 0 && late == 0 && expected > 0;
    std::printf("soak: %s\n", ok ? "passed" : "FAILED");
    if (ok) fs::remove_all(o.dir, ec);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--child") {
            o.child = true;
        } else if (v && a == "--seconds") {
            o.seconds = std::atof(v), ++i;
        } else if (v && a == "--dir") {
            o.dir = v, ++i;
        } else if (v && a == "--kill-every-ms") {
            o.killEveryMs = (unsigned)std::atoi(v), ++i;
        } else if (v && a == "--threads") {
            o.threads = (unsigned)std::atoi(v), ++i;
        } else if (v && a == "--rate") {
            o.rate = (unsigned)std::atoi(v), ++i;
        } else if (v && a == "--kept") {
            o.keptFiles = (unsigned)std::atoi(v), ++i;
        } else if (v && a == "--generation") {
            o.generation = (unsigned)std::atoi(v), ++i;
        } else if (v && a == "--child-seconds") {
            o.childSeconds = std::atof(v), ++i;
        } else {
            std::fprintf(stderr,
                         "usage: soak [--seconds S] [--dir DIR] [--kill-every-ms MS] [--threads N] [--rate LINES] "
                         "[--kept FILES]\n");
            return 2;
        }
    }
    if (o.threads == 0 || o.threads > kMaxThreads || o.rate == 0) return 2;
    return o.child ? RunChild(o) : Supervise(o);
}
