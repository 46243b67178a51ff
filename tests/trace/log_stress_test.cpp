// Sixteen threads log (some lines log again from inside OnLog) while listeners come and go
// and the configuration file is rewritten and reread: nothing hangs, and every line arrives
// exactly once, whole, at one listener. A listener at the highest address stays registered
// throughout and the files let every line pass, so a line has nowhere else to go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "blocking_probe.h"
#include "trace_log_fixture.h"

namespace {

const int kLoggers = 16;
const int kMaxMessages = 1 << 16;  // per logger
const int kMinReloads = 20;
const int kMinListenerChanges = 200;
const int kNestEvery = 97;  // message n with n % kNestEvery == 0 logs a nested line
// Short under an emulator, where each kernel call of the writers costs much more.
#if defined(_WIN32)
const auto kRunFor = std::chrono::milliseconds(400);
#else
const auto kRunFor = std::chrono::milliseconds(1500);
#endif

std::wstring Payload(int nThread, int n) {
    return std::wstring(size_t(1 + (n * 7 + nThread) % 90), L'a' + wchar_t(nThread));
}

// The line that message n of thread t must arrive as.
std::wstring ExpectedLine(int nThread, int n) {
    return L"[Stress" + std::to_wstring(nThread) + L"] message " + std::to_wstring(n) + L" of thread " +
           std::to_wstring(nThread) + L": " + Payload(nThread, n);
}

// How often each message has arrived, over all listeners.
struct Arrivals {
    std::unique_ptr<std::atomic<int>[]> counts[kLoggers];
    std::unique_ptr<std::atomic<int>[]> nested[kLoggers];
    std::atomic<int> nMalformed{0};
    Arrivals() {
        for (int t = 0; t < kLoggers; ++t) {
            counts[t].reset(new std::atomic<int>[kMaxMessages]());
            nested[t].reset(new std::atomic<int>[kMaxMessages]());
        }
    }
};

// Checks every line against the message it claims to be; logs again from inside for some.
class CheckingListener : public IKezLogCallback {
public:
    Arrivals* m_pArrivals = nullptr;
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        int nThread = -1, n = -1;
        if (uLevel == 1 && std::swscanf(pszLine, L"[Stress%d] message %d", &nThread, &n) == 2 && nThread >= 0 &&
            nThread < kLoggers && n >= 0 && n < kMaxMessages && ExpectedLine(nThread, n) == pszLine) {
            ++m_pArrivals->counts[nThread][n];
            if (n % kNestEvery == 0) __LogFunc(1, L"Nested", L"from %d of %d", n, nThread);
            return;
        }
        if (uLevel == 1 && std::swscanf(pszLine, L"[Nested] from %d of %d", &n, &nThread) == 2 && nThread >= 0 &&
            nThread < kLoggers && n >= 0 && n < kMaxMessages &&
            std::wstring(pszLine) == L"[Nested] from " + std::to_wstring(n) + L" of " + std::to_wstring(nThread)) {
            ++m_pArrivals->nested[nThread][n];
            return;
        }
        ++m_pArrivals->nMalformed;
    }
};

// Each lets every line of this test pass, each through other tests. A reload that reads its
// keys one by one may combine keys of successive files, so every key that any file has
// lets every line pass too: module entries are excludes that occur in neither module or
// includes that occur in both ("Stress" and "Nested"), content entries likewise for the
// two kinds of text.
const char* const kConfigs[] = {
    "tracelevel=1\n",
    "tracelevel=1\nfilter0=+S\nfilter1=+es\n",
    "tracelevel=1\nfilter0=-Other\ncontent0=-no such text\n",
    "tracelevel=3\ncontent0=+of\ncontent1=+ OF \n",
    "tracelevel=2\nfilter0=-Other\nfilter1=+E\nfilter2=+ES\ncontent0=-zzz\ncontent1=+of\n",
};

// A reload must never find the file half written (a missing threshold would reject every
// line): the new file is written beside it and renamed over it. On Windows the rename
// fails while a reload has the file open; it is tried again until it succeeds.
void ReplaceTraceCfg(const std::string& lines) {
    WriteTextFile("KezTraceCfg.new", "[Log]\n" + lines);
    for (std::error_code error;; std::this_thread::yield()) {
        std::filesystem::rename("KezTraceCfg.new", kCfgName, error);
        if (!error) return;
    }
}

TEST(TraceLogStressTest, EveryLineArrivesOnceWhileListenersChangeAndFileIsReread) {
    Arrivals arrivals;
    // In address order: the last one stays registered, the two below it come and go.
    CheckingListener listeners[3];
    for (CheckingListener& l : listeners) l.m_pArrivals = &arrivals;
    CheckingListener& stays = listeners[2];
    WriteTraceCfg(kConfigs[0]);
    Log_AddListener(&stays);

    std::atomic<int> nLoggersDone{0};
    std::atomic<int> nReloads{0};
    std::atomic<int> nListenerChanges{0};
    int nLogged[kLoggers] = {};
    const auto until = std::chrono::steady_clock::now() + kRunFor;

    std::vector<std::thread> threads;
    for (int t = 0; t < kLoggers; ++t)
        threads.emplace_back([&, t] {
            const std::wstring module = L"Stress" + std::to_wstring(t);
            int n = 0;
            for (; n < kMaxMessages && (std::chrono::steady_clock::now() < until || nReloads < kMinReloads ||
                                        nListenerChanges < kMinListenerChanges);
                 ++n) {
                const std::wstring payload = Payload(t, n);
                __LogFunc(1, module.c_str(), L"message %d of thread %u: %s", n, unsigned(t), payload.c_str());
            }
            nLogged[t] = n;
            ++nLoggersDone;
        });
    threads.emplace_back([&] {  // the two lower listeners come and go
        std::mt19937 random(1);
        while (nLoggersDone < kLoggers) {
            CheckingListener* p = &listeners[random() % 2];
            if (random() % 2)
                Log_AddListener(p);
            else
                Log_DelListener(p);
            ++nListenerChanges;
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {  // the file is rewritten and reread
        for (int n = 0; nLoggersDone < kLoggers; ++n) {
            ReplaceTraceCfg(kConfigs[n % 5]);
            Log_AddListener(nullptr);
            ++nReloads;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // The watchdog: a hang fails the test instead of stopping the run.
    BlockingProbe joined([&] {
        for (std::thread& t : threads) t.join();
    });
    if (!joined.Finishes()) {
        std::fprintf(stderr, "deadlock: the stress threads did not finish\n");
        std::_Exit(1);
    }

    EXPECT_EQ(arrivals.nMalformed, 0);
    for (int t = 0; t < kLoggers; ++t) {
        EXPECT_GT(nLogged[t], 0);
        int nLost = 0, nTwice = 0, nNestedWrong = 0;
        for (int n = 0; n < kMaxMessages; ++n) {
            const int nWant = n < nLogged[t] ? 1 : 0;
            nLost += arrivals.counts[t][n] < nWant;
            nTwice += arrivals.counts[t][n] > nWant;
            nNestedWrong += arrivals.nested[t][n] != (nWant && n % kNestEvery == 0 ? 1 : 0);
        }
        EXPECT_EQ(nLost, 0) << "thread " << t;
        EXPECT_EQ(nTwice, 0) << "thread " << t;
        EXPECT_EQ(nNestedWrong, 0) << "thread " << t;
    }

    for (CheckingListener& l : listeners) Log_DelListener(&l);
    RemoveFile(kCfgName);
    Log_AddListener(nullptr);
}

}  // namespace
