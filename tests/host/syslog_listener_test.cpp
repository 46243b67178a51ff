// The system-log listener against a receiving socket of the test's own: the machine's log
// never sees these lines.
#include "host/syslog_listener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fake_log_socket.h"
#include "listener_test_support.h"

namespace {

using kez::host::SyslogListener;
using kez::host::SyslogOptions;
namespace fs = std::filesystem;

// The listener runs in the test's own process, so getpid() gives the id it must write, as in
// "kez-test[4321]: ".
std::string Tag(const std::string& ident) { return ident + "[" + std::to_string(::getpid()) + "]: "; }

// "<PRI>Mmm dd hh:mm:ss " then the tag and the text.
void ExpectMessage(const std::string& got, int priority, const std::string& tagAndText) {
    // For priority 12 this is "<12>", 4 characters. The 15 of the time and a space follow, so the
    // tag must begin at 4 + 16 = 20.
    const std::string start = "<" + std::to_string(priority) + ">";
    ASSERT_EQ(got.compare(0, start.size(), start), 0) << got;
    // Guards the indexing and the substr() below, which would throw if it started beyond the end.
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GT(got.size(), start.size() + 16) << got;
    EXPECT_EQ(got[start.size() + 3], ' ') << got;
    EXPECT_EQ(got[start.size() + 9], ':') << got;
    EXPECT_EQ(got.substr(start.size() + 16), tagAndText) << got;
}

TEST(SyslogListener, LevelsBecomePrioritiesAndBreaksSeparateMessages) {
    const fs::path path = FreshPath("syslog-levels.sock");
    FakeLog log(path);
    ASSERT_TRUE(log.Bound());
    SyslogOptions options;
    options.ident = "kez-test";
    options.socketPath = path;
    auto opened = SyslogListener::Open(options);
    ASSERT_TRUE(opened) << opened.error;
    const struct {
        unsigned int level;
        int priority;  // user facility (1): 8 + severity
    } cases[] = {{0, 11}, {1, 12}, {2, 14}, {3, 15}, {4, 15}, {5, 15}, {9, 15}};
    for (const auto& c : cases) {
        opened.listener->OnLog(c.level, (L"[Sys] level " + std::to_wstring(c.level)).c_str());
        ExpectMessage(log.Receive(), c.priority, Tag("kez-test") + "[Sys] level " + std::to_string(c.level));
    }
    opened.listener->OnLog(1, L"[Sys] first\r\nsecond caf\u00E9\n");
    ExpectMessage(log.Receive(), 12, Tag("kez-test") + "[Sys] first");
    ExpectMessage(log.Receive(), 12, Tag("kez-test") + "second caf\xC3\xA9");
    // A traced name cannot steer the terminal of whoever reads the system log.
    opened.listener->OnLog(1, L"[Sys] peer \x1b[2K\x1b]0;owned\x07 \x9b!");
    ExpectMessage(log.Receive(), 12, Tag("kez-test") + "[Sys] peer \\x1b[2K\\x1b]0;owned\\x07 \\u009b!");
    EXPECT_EQ(log.Receive(), "");
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);

    options.facility = 16;  // local0
    auto local = SyslogListener::Open(options);
    ASSERT_TRUE(local) << local.error;
    local.listener->OnLog(0, L"[Sys] local");
    ExpectMessage(log.Receive(), 16 * 8 + 3, Tag("kez-test") + "[Sys] local");
}

TEST(SyslogListener, ALogThatRestartedIsReachedAgain) {
    const fs::path path = FreshPath("syslog-restart.sock");
    FakeLog log(path);
    ASSERT_TRUE(log.Bound());
    SyslogOptions options;
    options.ident = "kez-test";
    options.socketPath = path;
    auto opened = SyslogListener::Open(options);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Sys] before");
    ExpectMessage(log.Receive(), 14, Tag("kez-test") + "[Sys] before");
    // The socket that the listener was opened on is gone now. The next line must still arrive at
    // the new one, and must not be counted as dropped.
    log.Restart();
    opened.listener->OnLog(2, L"[Sys] after");
    ExpectMessage(log.Receive(), 14, Tag("kez-test") + "[Sys] after");
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);
}

// The socket itself queues only a handful of datagrams: a burst far beyond that must still
// arrive whole and in order once the log reads, with nothing counted as dropped.
TEST(SyslogListener, ABurstBeyondTheSocketsQueueArrivesInOrder) {
    const fs::path path = FreshPath("syslog-burst.sock");
    FakeLog log(path);
    ASSERT_TRUE(log.Bound());
    SyslogOptions options;
    options.ident = "kez-test";
    options.socketPath = path;
    auto opened = SyslogListener::Open(options);
    ASSERT_TRUE(opened) << opened.error;
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i) {
        opened.listener->OnLog(2, (L"[Sys] line " + std::to_wstring(i)).c_str());
    }
    for (int i = 0; i < kLines; ++i) {
        ExpectMessage(log.Receive(), 14, Tag("kez-test") + "[Sys] line " + std::to_string(i));
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);
}

// A log that reads nothing must not hold the logging thread: once the queue is full the
// newest lines are dropped and counted, and the log is told how many as soon as it reads.
TEST(SyslogListener, AFullQueueDropsTheNewestAndTheLogIsTold) {
    const fs::path path = FreshPath("syslog-full.sock");
    FakeLog log(path);
    ASSERT_TRUE(log.Bound());
    SyslogOptions options;
    options.ident = "kez-test";
    options.socketPath = path;
    options.maxQueueBytes = 4000;
    auto opened = SyslogListener::Open(options);
    ASSERT_TRUE(opened) << opened.error;
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i) {
        opened.listener->OnLog(2, (L"[Sys] flood " + std::to_wstring(i)).c_str());
    }
    const uint64_t dropped = opened.listener->DroppedLines();
    EXPECT_GT(dropped, 0u) << "the queue never filled";
    const std::string noticeStart = Tag("kez-test") + "[KezTrace2Host] ";
    const std::string noticeEnd = " dropped: the queue to the receiver was full";
    uint64_t received = 0, told = 0;
    int last = -1;
    for (std::string got = log.Receive(); !got.empty(); got = log.Receive()) {
        const size_t tag = got.find(noticeStart);
        if (tag != std::string::npos) {
            EXPECT_EQ(got.compare(0, 4, "<12>"), 0) << got;  // a warning
            EXPECT_NE(got.find(noticeEnd), std::string::npos) << got;
            told += std::stoull(got.substr(tag + noticeStart.size()));
            continue;
        }
        const size_t number = got.rfind(' ');
        const int line = std::stoi(got.substr(number + 1));
        EXPECT_GT(line, last) << "out of order: " << got;
        last = line;
        ++received;
    }
    EXPECT_EQ(received + dropped, static_cast<uint64_t>(kLines));
    EXPECT_EQ(told, dropped);
    EXPECT_EQ(opened.listener->DroppedLines(), dropped);
}

// Receivers cut long messages; the listener cuts them first, between characters, and marks
// each later part, so that the parts put together give the line back.
TEST(SyslogListener, ALongLineGoesInPartsCutBetweenCharacters) {
    const fs::path path = FreshPath("syslog-long.sock");
    FakeLog log(path);
    ASSERT_TRUE(log.Bound());
    const struct {
        const wchar_t* unit;  // repeated to make the line
        const char* utf8;
    } cases[] = {
        {L"a", "a"}, {L"\u00E9", "\xC3\xA9"}, {L"\u20AC", "\xE2\x82\xAC"}, {L"x\U0001D11E", "x\xF0\x9D\x84\x9E"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        SyslogOptions options;
        options.ident = "kez-test";
        options.socketPath = path;
        options.maxMessageBytes = 101;  // odd, so that no character size divides the room
        auto opened = SyslogListener::Open(options);
        ASSERT_TRUE(opened) << opened.error;
        std::wstring line = L"[Sys] ";
        std::string expected = "[Sys] ";
        for (int i = 0; i < 90; ++i) {
            line += c.unit;
            expected += c.utf8;
        }
        opened.listener->OnLog(2, line.c_str());
        std::string joined;
        for (int part = 0; joined.size() < expected.size(); ++part) {
            const std::string got = log.Receive();
            ASSERT_FALSE(got.empty()) << "missing part " << part << " after '" << joined << "'";
            EXPECT_LE(got.size(), options.maxMessageBytes) << got;
            const size_t text = got.find(Tag("kez-test"));
            ASSERT_NE(text, std::string::npos) << got;
            std::string body = got.substr(text + Tag("kez-test").size());
            const std::string mark = "(continued) ";
            if (part > 0) {
                ASSERT_EQ(body.compare(0, mark.size(), mark), 0) << got;
                body.erase(0, mark.size());
            }
            ASSERT_FALSE(body.empty());
            EXPECT_NE(static_cast<unsigned char>(body[0]) & 0xC0, 0x80) << "a character cut: " << got;
            joined += body;
        }
        EXPECT_EQ(joined, expected);
        EXPECT_EQ(log.Receive(), "");
    }
}

// Lines written before the log is up, or while it is away, wait for it; closing waits for
// neither a log that reads nothing nor one that never comes longer than it is told.
TEST(SyslogListener, LinesWaitForALogThatIsNotThereYet) {
    const fs::path path = FreshPath("syslog-later.sock");
    SyslogOptions options;
    options.ident = "kez-test";
    options.socketPath = path;
    options.waitForReceiver = true;
    auto opened = SyslogListener::Open(options);
    ASSERT_TRUE(opened) << opened.error;
    opened.listener->OnLog(2, L"[Sys] early");
    FakeLog log(path);
    ASSERT_TRUE(log.Bound());
    ExpectMessage(log.Receive(), 14, Tag("kez-test") + "[Sys] early");
    log.Restart();
    ::unlink(path.c_str());  // away for good
    opened.listener->OnLog(2, L"[Sys] never sent");
    options.closeTimeout = std::chrono::milliseconds(100);
    auto unread = SyslogListener::Open(options);
    ASSERT_TRUE(unread) << unread.error;
    for (int i = 0; i < 100; ++i) {
        unread.listener->OnLog(2, L"[Sys] unread");
    }
    unread.listener.reset();
    opened.listener.reset();  // both return: the test would hang otherwise
}

TEST(SyslogListener, NoLogIsAResultThatNamesTheSocket) {
    SyslogOptions options;
    // Nothing binds a socket here, so Open has to fail and name the path in its error.
    options.socketPath = FreshPath("syslog-none.sock");
    auto opened = SyslogListener::Open(options);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find("syslog-none.sock"), std::string::npos) << opened.error;
}

}  // namespace
