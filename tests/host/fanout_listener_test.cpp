#include "host/fanout_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "cfg_file.h"
#include "host/file_listener.h"
#include "listener_test_support.h"
#include "recording_listener.h"

namespace {

using kez::host::FanoutListener;

TEST(FanoutListener, EachListenerGetsTheLevelsUpToItsOwnMaximum) {
    FanoutListener fanout;
    RecordingListener file, console, everything;
    fanout.AddListener(&file, KEZ_LEVEL_DEBUG);
    fanout.AddListener(&console, KEZ_LEVEL_WARNING);
    fanout.AddListener(&everything, 0xFFFFFFFFu);
    // A null listener is ignored and not counted, whatever its level.
    fanout.AddListener(nullptr, KEZ_LEVEL_VERBOSE);
    EXPECT_EQ(fanout.ListenerCount(), 3u);
    for (unsigned int level = 0; level <= 6; ++level) {
        fanout.OnLog(level, (L"[M] level " + std::to_wstring(level)).c_str());
    }
    // Take also empties the recorder, so the sizes checked further down count just the lines
    // logged since.
    auto levels = [](RecordingListener& listener) {
        std::vector<unsigned int> seen;
        for (auto& line : listener.Take()) {
            EXPECT_EQ(line.line, L"[M] level " + std::to_wstring(line.uLevel));
            seen.push_back(line.uLevel);
        }
        return seen;
    };
    EXPECT_EQ(levels(file), (std::vector<unsigned int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(levels(console), (std::vector<unsigned int>{0, 1}));
    EXPECT_EQ(levels(everything), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 6}));

    // Adding a listener again changes its level and nothing else.
    fanout.AddListener(&console, KEZ_LEVEL_INFO);
    EXPECT_EQ(fanout.ListenerCount(), 3u);
    // With its former maximum of WARNING the console would miss this line. Getting it exactly once
    // shows that the level was replaced and no second entry was made.
    fanout.OnLog(KEZ_LEVEL_INFO, L"[M] info");
    EXPECT_EQ(console.Take().size(), 1u);
    EXPECT_EQ(file.Take().size(), 1u);
    EXPECT_EQ(everything.Take().size(), 1u);

    EXPECT_TRUE(fanout.RemoveListener(&file));
    EXPECT_FALSE(fanout.RemoveListener(&file));
    EXPECT_FALSE(fanout.RemoveListener(nullptr));
    fanout.OnLog(KEZ_LEVEL_ERROR, L"[M] after removal");
    EXPECT_TRUE(file.Take().empty());
    EXPECT_EQ(console.Take().size(), 1u);
    EXPECT_EQ(everything.Take().size(), 1u);
}

// A listener that fails the test if it is called after its removal returned, and whose memory
// is released right after, so that a late call is also a use after free for the sanitizers.
class GuardedListener final : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t* pszLine) override {
        // Counted before the removed flag is looked at, so a call that has begun shows up in
        // Inside() for as long as it runs.
        m_nInside.fetch_add(1);
        if (m_bRemoved.load()) {
            s_nLateCalls.fetch_add(1);
        }
        if (pszLine[0] == L'[') {
            m_nLines.fetch_add(1, std::memory_order_relaxed);
        }
        m_nInside.fetch_sub(1);
    }
    void MarkRemoved() { m_bRemoved.store(true); }
    int Inside() const { return m_nInside.load(); }
    int Lines() const { return m_nLines.load(); }

    // Shared by the instances, because each one is destroyed right after its removal and the count
    // has to survive it.
    static std::atomic<int> s_nLateCalls;

private:
    std::atomic<int> m_nInside{0};
    std::atomic<bool> m_bRemoved{false};
    std::atomic<int> m_nLines{0};
};
std::atomic<int> GuardedListener::s_nLateCalls{0};

// Six threads log while two others add, re-level, remove and free 300 listeners each.
TEST(FanoutListener, RemovalReturnsOnlyWhenNoCallIsInProgressAndNoneStartsAfter) {
    WriteTraceConfig("[Log]\ntracelevel=5\n");
    FanoutListener fanout;
    RecordingListener steady;  // stays throughout: lines keep flowing while the others churn
    // At ERROR it records just the level 0 lines, a quarter of what the loggers send.
    fanout.AddListener(&steady, KEZ_LEVEL_ERROR);
    Log_AddListener(&fanout);

    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 6; ++t) {
        loggers.emplace_back([&stop, t] {
            for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                // The levels run from 0 to 3, all within the configured 5.
                __LogFunc(n % 4, L"Churn", L"thread %d line %u", t, n);
            }
        });
    }
    long long linesSeen = 0;
    std::vector<std::thread> churners;
    std::atomic<long long> churnLines{0};
    for (int c = 0; c < 2; ++c) {
        churners.emplace_back([&fanout, &churnLines, c] {
            for (int round = 0; round < 300; ++round) {
                auto listener = std::make_unique<GuardedListener>();
                // The maximum cycles through 0 to 3, with the two threads one step apart: in round
                // 3 they use 3 and 0.
                fanout.AddListener(listener.get(), static_cast<unsigned int>((round + c) % 4));
                std::this_thread::yield();
                if (round % 3 == 0) {
                    fanout.AddListener(listener.get(), KEZ_LEVEL_VERBOSE);  // re-levelled while in use
                }
                if (round % 30 == 0) {
                    // Now and then keep the listener until a line has reached it, so that removal
                    // meets calls in progress also where threads start slowly (Wine).
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                    while (listener->Lines() == 0 && std::chrono::steady_clock::now() < until) {
                        std::this_thread::yield();
                    }
                }
                ASSERT_TRUE(fanout.RemoveListener(listener.get()));
                // Set only after RemoveListener has returned. Set any earlier, it would count
                // calls that are still allowed as late ones.
                listener->MarkRemoved();
                EXPECT_EQ(listener->Inside(), 0);
                churnLines.fetch_add(listener->Lines());
                listener.reset();
            }
        });
    }
    for (auto& churner : churners) {
        churner.join();
    }
    // The loggers stop after the churners are done, so that lines keep flowing through the last
    // removal.
    stop = true;
    for (auto& logger : loggers) {
        logger.join();
    }
    Log_DelListener(&fanout);
    linesSeen = churnLines.load();

    EXPECT_EQ(GuardedListener::s_nLateCalls.load(), 0);
    EXPECT_GT(linesSeen, 0) << "the churned listeners never saw a line: the test proved nothing";
    EXPECT_FALSE(steady.Take().empty());
    EXPECT_EQ(fanout.ListenerCount(), 1u);
    RemoveTraceConfig();
}

// A listener that logs from inside OnLog: the nested line comes back through the fan-out, and a
// removal that waits meanwhile is not stuck behind it.
class EchoListener final : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t* pszLine) override {
        // The echoed line itself contains "echo", which ends the recursion after one nested call.
        if (std::wstring(pszLine).find(L"echo") == std::wstring::npos) {
            __LogFunc(KEZ_LEVEL_ERROR, L"Echo", L"echo of %s", pszLine);
        }
    }
};

// A listener that holds the first call made into it until the test lets it go.
class HeldListener final : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t*) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bEntered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bReleased; });
        m_bLeft = true;
    }
    void WaitUntilEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bEntered; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }
    bool Left() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bLeft;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bEntered = false, m_bReleased = false, m_bLeft = false;
};

// Two places remove the same listener while a call into it runs: neither may return (and
// let the host destroy it) before the call has ended, the one that finds it gone included.
TEST(FanoutListener, EveryRemovalWaitsForTheCallInProgress) {
    FanoutListener fanout;
    HeldListener held;
    fanout.AddListener(&held, KEZ_LEVEL_VERBOSE);
    std::thread logger([&] { fanout.OnLog(KEZ_LEVEL_INFO, L"[Hold] line"); });
    held.WaitUntilEntered();

    std::atomic<int> returned{0};
    std::atomic<bool> callEndedFirst[2] = {{false}, {false}};
    bool results[2] = {false, false};
    std::vector<std::thread> removers;
    for (int i = 0; i < 2; ++i) {
        removers.emplace_back([&, i] {
            results[i] = fanout.RemoveListener(&held);
            callEndedFirst[i] = held.Left();
            returned.fetch_add(1);
        });
    }
    // Both removals have had every chance to return early; neither may have.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (returned.load() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(returned.load(), 0) << "a removal returned while a call into the listener ran";
    held.Release();
    for (auto& remover : removers) {
        remover.join();
    }
    logger.join();
    EXPECT_TRUE(callEndedFirst[0] && callEndedFirst[1]);
    EXPECT_NE(results[0], results[1]) << "exactly one removal found the listener";
    EXPECT_FALSE(fanout.RemoveListener(&held));
}

class ThrowingListener final : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t*) override { throw std::runtime_error("listener failed"); }
};

// A listener's exception stays inside the fan-out: the next listener still gets the line, the
// failure is counted, and the listener can still be removed (no call is left open).
TEST(FanoutListener, AThrowingListenerStopsNeitherTheLineNorItsRemoval) {
    FanoutListener fanout;
    ThrowingListener thrower;
    RecordingListener after;
    fanout.AddListener(&thrower, KEZ_LEVEL_VERBOSE);
    fanout.AddListener(&after, KEZ_LEVEL_VERBOSE);
    EXPECT_NO_THROW(fanout.OnLog(KEZ_LEVEL_INFO, L"[T] one"));
    EXPECT_NO_THROW(fanout.OnLog(KEZ_LEVEL_INFO, L"[T] two"));
    EXPECT_EQ(after.TakeTexts(), (std::vector<std::wstring>{L"[T] one", L"[T] two"}));
    EXPECT_EQ(fanout.FailedCalls(), 2u);
    EXPECT_TRUE(fanout.RemoveListener(&thrower));
}

// File listeners behind one fan-out get one line built for all that write the same form:
// the same time stamp in each, controls escaped or raw as each one's options say, and a
// listener of another kind still gets the text itself.
TEST(FanoutListener, FileListenersShareTheLineOfTheirForm) {
    kez::host::FileListenerOptions escapedOptions, rawOptions;
    rawOptions.rawControlChars = true;
    auto first = kez::host::FileListener::Open(FreshPath("fanout-first.log"), escapedOptions);
    auto second = kez::host::FileListener::Open(FreshPath("fanout-second.log"), escapedOptions);
    auto raw = kez::host::FileListener::Open(FreshPath("fanout-raw.log"), rawOptions);
    ASSERT_TRUE(first && second && raw);
    RecordingListener other;
    FanoutListener fanout;
    fanout.AddListener(first.listener.get(), KEZ_LEVEL_VERBOSE);
    fanout.AddListener(&other, KEZ_LEVEL_VERBOSE);
    fanout.AddListener(second.listener.get(), KEZ_LEVEL_VERBOSE);
    fanout.AddListener(raw.listener.get(), KEZ_LEVEL_VERBOSE);
    std::vector<std::wstring> texts;
    for (int i = 0; i < 50; ++i) {
        texts.push_back(L"[Name] \x1b]0;owned\x07 " + std::to_wstring(i));
        fanout.OnLog(KEZ_LEVEL_INFO, texts.back().c_str());
    }
    for (auto* opened : {&first, &second, &raw}) {
        opened->listener->Flush();
    }
    const auto a = SplitLines(ReadFileBytes(first.listener->Path()));
    const auto b = SplitLines(ReadFileBytes(second.listener->Path()));
    const auto r = SplitLines(ReadFileBytes(raw.listener->Path()));
    ASSERT_EQ(a.size(), 50u);
    EXPECT_EQ(a, b);
    ASSERT_EQ(r.size(), 50u);
    for (size_t i = 0; i < a.size(); ++i) {
        ParsedLine escaped, kept;
        ASSERT_TRUE(ParseLine(a[i], escaped)) << a[i];
        ASSERT_TRUE(ParseLine(r[i], kept)) << r[i];
        EXPECT_EQ(escaped.timestamp, kept.timestamp);
        EXPECT_EQ(escaped.text, "[Name] \\x1b]0;owned\\x07 " + std::to_string(i));
        EXPECT_EQ(kept.text, "[Name] \x1b]0;owned\x07 " + std::to_string(i));
    }
    EXPECT_EQ(other.TakeTexts(), texts);
}

TEST(FanoutListener, ListenerMayLogFromInsideItsCall) {
    WriteTraceConfig("[Log]\ntracelevel=2\n");
    FanoutListener fanout;
    EchoListener echo;
    RecordingListener capture;
    fanout.AddListener(&echo, KEZ_LEVEL_INFO);
    fanout.AddListener(&capture, KEZ_LEVEL_INFO);
    Log_AddListener(&fanout);
    __LogFunc(KEZ_LEVEL_INFO, L"Net", L"hello");
    EXPECT_TRUE(fanout.RemoveListener(&echo));
    Log_DelListener(&fanout);
    // The echo comes first: "[Net] hello" reaches the echo listener, whose nested line runs
    // through the whole fan-out, capture included, before the outer call gets to capture.
    EXPECT_EQ(capture.TakeTexts(), (std::vector<std::wstring>{L"[Echo] echo of [Net] hello", L"[Net] hello"}));
    RemoveTraceConfig();
}

}  // namespace
