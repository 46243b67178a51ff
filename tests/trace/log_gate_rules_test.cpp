// What a listener change and a reload wait for while lines are being delivered, through the
// exported functions: only the deliveries already in progress, never the ones that start
// afterwards, and never each other's readers in a way that could deadlock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "blocking_probe.h"
#include "gated_listener.h"
#include "trace_log_fixture.h"

namespace {

using Texts = std::vector<std::wstring>;

// Spends about a given time in each OnLog, like a listener that writes and flushes a file.
class SlowListener : public IKezLogCallback {
public:
    explicit SlowListener(std::chrono::microseconds perLine) : m_perLine(perLine) {}
    void OnLog(unsigned int, const wchar_t*) override {
        auto until = std::chrono::steady_clock::now() + m_perLine;
        while (std::chrono::steady_clock::now() < until) {
        }
        ++m_nLines;
    }
    std::atomic<int> m_nLines{0};

private:
    std::chrono::microseconds m_perLine;
};

// Eight threads keep deliveries overlapping without a pause; every kind of writer still
// returns. (With a gate that lets readers in while a writer waits and gives writers no
// turn, none of these returned.)
TEST(TraceGateRulesTest, WritersReturnWhileDeliveriesOverlapWithoutPause) {
    WriteTraceCfg("tracelevel=1\n");
    SlowListener slow(std::chrono::microseconds(20));
    RecordingListener other;
    Log_AddListener(&slow);
    std::atomic<bool> bStop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 8; ++t)
        loggers.emplace_back([&] {
            while (!bStop) __LogFunc(1, L"Busy", L"line");
        });
    while (slow.m_nLines < 100) std::this_thread::yield();

    BlockingProbe writers([&] {
        for (int i = 0; i < 20; ++i) {
            Log_AddListener(&other);  // other sits above or below slow: either way a change
            Log_DelListener(&other);
            WriteTraceCfg(i % 2 ? "tracelevel=1\n" : "tracelevel=1\nfilter0=+Busy\ncontent0=-never\n");
            Log_AddListener(nullptr);
        }
    });
    EXPECT_TRUE(writers.Finishes()) << "a writer was kept out by overlapping deliveries";
    bStop = true;
    for (std::thread& t : loggers) t.join();
    Log_DelListener(&slow);
    RemoveFile(kCfgName);
    Log_AddListener(nullptr);
}

// Blocks in OnLog of the line "wait" until the line "wake" has been delivered, which
// another thread logs: a listener waiting for another thread that traces.
class WaitsForAnotherLine : public IKezLogCallback {
public:
    void OnLog(unsigned int, const wchar_t* pszLine) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (std::wstring(pszLine) == L"[Mod] wake") {
            m_bWoken = true;
            m_changed.notify_all();
            return;
        }
        m_bInside = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_bWoken; });
    }
    void WaitUntilInside() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_bInside; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bInside = false;
    bool m_bWoken = false;
};

// A writer waits for the blocked delivery; the line that releases it must not wait for the
// writer, or nothing would ever move again.
TEST(TraceGateRulesTest, ListenerWaitingForAnotherLoggerWhileWriterWaitsDoesNotDeadlock) {
    WriteTraceCfg("tracelevel=1\n");
    struct {
        WaitsForAnotherLine listener;  // the lower address: it keeps receiving the lines
        RecordingListener other;
    } pair;
    WaitsForAnotherLine& listener = pair.listener;
    RecordingListener& other = pair.other;
    Log_AddListener(&listener);
    BlockingProbe first([&] { __LogFunc(1, L"Mod", L"wait"); });
    listener.WaitUntilInside();

    BlockingProbe removal([&] {
        Log_DelListener(&other);
        Log_AddListener(&other);
    });
    EXPECT_TRUE(removal.StaysBlocked()) << "the writer did not wait for the delivery in progress";
    BlockingProbe waker([&] { __LogFunc(1, L"Mod", L"wake"); });
    EXPECT_TRUE(waker.Finishes()) << "a new delivery waited for the writer";
    EXPECT_TRUE(first.Finishes());
    EXPECT_TRUE(removal.Finishes());
    Log_DelListener(&other);
    Log_DelListener(&listener);
    RemoveFile(kCfgName);
    Log_AddListener(nullptr);
}

// The two uses of the gate nested as OnLog nests them: while an outer delivery is held, a
// reload publishes new lists and waits for it; a line logged from inside that OnLog is
// tested against the new lists at once.
class NestsWhenReleased : public RecordingListener {
public:
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        RecordingListener::OnLog(uLevel, pszLine);
        if (std::wstring(pszLine) != L"[Outer] hold") return;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_bInside = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_bReleased; });
        }
        __LogFunc(1, L"Inner", L"dropped by the new lists");
        __LogFunc(1, L"Inner", L"kept");
    }
    void WaitUntilInside() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_bInside; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bInside = false;
    bool m_bReleased = false;
};

TEST(TraceGateRulesTest, NestedLineAfterReloadUsesNewListsWhileReloadWaitsForOuter) {
    WriteTraceCfg("tracelevel=1\ncontent0=-nothing like this\n");
    NestsWhenReleased listener;
    Log_AddListener(&listener);
    BlockingProbe outer([&] { __LogFunc(1, L"Outer", L"hold"); });
    listener.WaitUntilInside();

    WriteTraceCfg("tracelevel=1\ncontent0=-dropped\n");
    BlockingProbe reload([&] { Log_AddListener(nullptr); });
    EXPECT_TRUE(reload.StaysBlocked()) << "the old lists were freed under a filter test's feet";
    listener.Release();
    EXPECT_TRUE(outer.Finishes());
    EXPECT_TRUE(reload.Finishes());
    EXPECT_EQ(listener.Texts(), (Texts{L"[Outer] hold", L"[Inner] kept"}));
    Log_DelListener(&listener);
    RemoveFile(kCfgName);
    Log_AddListener(nullptr);
}

}  // namespace
