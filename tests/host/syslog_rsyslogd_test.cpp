// The system-log listener against a real rsyslogd that the test starts itself: its own
// configuration, socket, pid file and output file in a folder of the test's own, in the
// foreground, stopped at the end. The machine's log never sees these lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/syslog_listener.h"
#include "listener_test_support.h"
#include "rsyslogd.h"

namespace {

using kez::host::SyslogListener;
using kez::host::SyslogOptions;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AgainstRsyslogd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(KEZ_RSYSLOGD, X_OK) != 0) {
            GTEST_SKIP() << KEZ_RSYSLOGD << " is missing: the rsyslog package is not installed";
        }
        m_pLog.reset(new Rsyslogd(KEZ_RSYSLOGD, fs::temp_directory_path() /
                                                    ("kez-rsyslogd-" + std::to_string(::getpid()) + "-" + TestName())));
        ASSERT_TRUE(m_pLog->Start()) << "rsyslogd did not come up";
        m_oOptions.ident = "kez-rs";
        m_oOptions.socketPath = m_pLog->Socket();
    }

    // The text of each of our messages, the tag taken off, once there are `count`, or what
    // there is after a long wait (rsyslogd writes its file behind, and logs lines of its own).
    std::vector<std::string> Texts(size_t count) const {
        const std::string tag = "kez-rs[" + std::to_string(::getpid()) + "]: ";
        std::vector<std::string> texts;
        for (int wait = 0; wait < 3000 && texts.size() < count; ++wait) {
            if (wait > 0) {
                std::this_thread::sleep_for(10ms);
            }
            texts.clear();
            for (const std::string& line : m_pLog->Lines()) {
                const size_t at = line.find(tag);
                if (at != std::string::npos) {
                    texts.push_back(line.substr(at + tag.size()));
                }
            }
        }
        return texts;
    }

    std::unique_ptr<Rsyslogd> m_pLog;
    SyslogOptions m_oOptions;
};

// `perMillisecond` lines each millisecond for `milliseconds`, numbered from `first`.
void LogAtRate(SyslogListener& listener, int first, int perMillisecond, int milliseconds) {
    auto tick = std::chrono::steady_clock::now();
    for (int ms = 0, n = first; ms < milliseconds; ++ms) {
        for (int i = 0; i < perMillisecond; ++i, ++n) {
            listener.OnLog(2, (L"[Rs] line " + std::to_wstring(n)).c_str());
        }
        tick += 1ms;
        std::this_thread::sleep_until(tick);
    }
}

void ExpectNumberedInOrder(const std::vector<std::string>& texts, int count) {
    ASSERT_EQ(texts.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(texts[i], "[Rs] line " + std::to_string(i));
    }
}

TEST_F(AgainstRsyslogd, EveryLineOfABurstArrives) {
    auto opened = SyslogListener::Open(m_oOptions);
    ASSERT_TRUE(opened) << opened.error;
    LogAtRate(*opened.listener, 0, 20, 1000);  // 20,000 lines a second
    ExpectNumberedInOrder(Texts(20000), 20000);
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);
}

// Lines logged while the log is away wait and arrive after it is back. The log stops only
// once it has taken what came before: a datagram the system has queued for a receiver that
// then stops unread is lost, and no sender can tell.
TEST_F(AgainstRsyslogd, ARestartOfTheLogLosesNothing) {
    auto opened = SyslogListener::Open(m_oOptions);
    ASSERT_TRUE(opened) << opened.error;
    for (int i = 0; i < 10; ++i) {
        opened.listener->OnLog(2, (L"[Rs] line " + std::to_wstring(i)).c_str());
    }
    ASSERT_EQ(Texts(10).size(), 10u);
    m_pLog->Stop();
    std::thread writer([&] {
        for (int i = 10; i < 40; ++i) {
            opened.listener->OnLog(2, (L"[Rs] line " + std::to_wstring(i)).c_str());
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(m_pLog->Start());
    writer.join();
    ExpectNumberedInOrder(Texts(40), 40);
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);
}

TEST_F(AgainstRsyslogd, NonAsciiAndLongLinesArriveAsSent) {
    auto opened = SyslogListener::Open(m_oOptions);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Rs] caf\u00E9 \u20AC \U0001D11E \u0436");
    std::wstring longLine = L"[Rs] ";
    std::string longExpected = "[Rs] ";
    for (int i = 0; i < 10000; ++i) {  // three times the log's limit, in 1- to 4-byte characters
        longLine += i % 4 == 0 ? L"a" : i % 4 == 1 ? L"\u00E9" : i % 4 == 2 ? L"\u20AC" : L"\U0001D11E";
        longExpected += i % 4 == 0 ? "a" : i % 4 == 1 ? "\xC3\xA9" : i % 4 == 2 ? "\xE2\x82\xAC" : "\xF0\x9D\x84\x9E";
    }
    opened.listener->OnLog(2, longLine.c_str());
    opened.listener->OnLog(2, L"[Rs] after");
    std::vector<std::string> texts = Texts(6);
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts.front(), "[Rs] caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xD0\xB6");
    EXPECT_EQ(texts.back(), "[Rs] after");
    std::string joined = texts[1];
    for (size_t i = 2; i + 1 < texts.size(); ++i) {
        ASSERT_EQ(texts[i].compare(0, 12, "(continued) "), 0) << texts[i];
        joined += texts[i].substr(12);
    }
    EXPECT_EQ(joined, longExpected);
}

TEST_F(AgainstRsyslogd, AnOverflowIsToldInTheLog) {
    m_oOptions.maxQueueBytes = 20000;
    auto opened = SyslogListener::Open(m_oOptions);
    ASSERT_TRUE(opened) << opened.error;
    m_pLog->Stop();  // the queue fills while the log is away
    constexpr int kLines = 2000;
    for (int i = 0; i < kLines; ++i) {
        opened.listener->OnLog(2, (L"[Rs] line " + std::to_wstring(i)).c_str());
    }
    const uint64_t dropped = opened.listener->DroppedLines();
    ASSERT_GT(dropped, 0u);
    ASSERT_TRUE(m_pLog->Start());
    // The kept lines in order, then the notices (one per batch the sender took meanwhile),
    // which together count every dropped line.
    const std::string noticeStart = "[KezTrace2Host] ", noticeEnd = " dropped: the queue to the receiver was full";
    std::vector<std::string> texts;
    uint64_t told = 0;
    for (size_t want = kLines - dropped + 1; told < dropped && want <= kLines; ++want) {
        texts = Texts(want);
        told = 0;
        for (const std::string& text : texts) {
            if (text.compare(0, noticeStart.size(), noticeStart) == 0) {
                EXPECT_EQ(text.substr(text.size() - noticeEnd.size()), noticeEnd) << text;
                told += std::stoull(text.substr(noticeStart.size()));
            }
        }
    }
    EXPECT_EQ(told, dropped);
    for (size_t i = 0; i < kLines - dropped; ++i) {
        ASSERT_LT(i, texts.size());
        ASSERT_EQ(texts[i], "[Rs] line " + std::to_string(i)) << "the oldest lines are the ones kept";
    }
}

}  // namespace
