// The system-log listener against a receiving socket of the test's own: the machine's log
// never sees these lines.
#include "host/syslog_listener.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "listener_test_support.h"

namespace {

using kez::host::SyslogListener;
using kez::host::SyslogOptions;
namespace fs = std::filesystem;

// A datagram socket bound at a path, standing in for the system log.
class FakeLog {
public:
    explicit FakeLog(const fs::path& path) : m_oPath(path) { Bind(); }
    // Closing a bound Unix socket leaves its file behind, so the path is unlinked as well.
    ~FakeLog() {
        ::close(m_iFd);
        ::unlink(m_oPath.c_str());
    }
    // As the log does when it restarts: a new socket at the same path.
    void Restart() {
        ::close(m_iFd);
        ::unlink(m_oPath.c_str());
        // The old file has to be gone by now: bind() fails with EADDRINUSE on a path that exists.
        Bind();
    }
    // The next datagram, or "" when none comes within a moment.
    std::string Receive() {
        char buffer[4096];
        // One recv() takes one datagram, so each call gives one message and never two joined.
        const ssize_t n = ::recv(m_iFd, buffer, sizeof(buffer), 0);
        // A timeout (-1) and an empty datagram (0) both come back as "", so a caller cannot tell
        // them apart.
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    bool Bound() const { return m_iFd >= 0; }

private:
    void Bind() {
        m_iFd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the last byte is never copied over, so the path stays
        // terminated.
        std::strncpy(address.sun_path, m_oPath.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(m_iFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_iFd);
            // Bound() reads this value; the tests assert it before they open a listener.
            m_iFd = -1;
            return;
        }
        // 200 * 1000 microseconds are 0.2 s. Without the limit, recv() on an empty queue would
        // block and a test that expects "" would hang.
        timeval wait{0, 200 * 1000};
        ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }

    fs::path m_oPath;
    int m_iFd = -1;
};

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
    // Levels 0, 1 and 2 map to severities 3, 4 and 6; from 3 up it is 7, so level 9 also gives 8 +
    // 7 = 15.
    const struct {
        unsigned int level;
        int priority;  // user facility (1): 8 + severity
    } cases[] = {{0, 11}, {1, 12}, {2, 14}, {3, 15}, {4, 15}, {5, 15}, {9, 15}};
    for (const auto& c : cases) {
        opened.listener->OnLog(c.level, (L"[Sys] level " + std::to_wstring(c.level)).c_str());
        ExpectMessage(log.Receive(), c.priority, Tag("kez-test") + "[Sys] level " + std::to_string(c.level));
    }
    // "\r\n" must count as one break and the final "\n" must not add an empty message: two
    // datagrams arrive, then nothing. Each one carries the priority and the tag again.
    opened.listener->OnLog(1, L"[Sys] first\r\nsecond caf\u00E9\n");
    ExpectMessage(log.Receive(), 12, Tag("kez-test") + "[Sys] first");
    ExpectMessage(log.Receive(), 12, Tag("kez-test") + "second caf\xC3\xA9");
    EXPECT_EQ(log.Receive(), "");
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);

    // The first listener stays open while a second one sends to the same socket; the facility
    // given to Open must show in the priority, 16 * 8 + 3 = 131.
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

// A log that reads nothing must not hold the logging thread: what does not fit is counted.
TEST(SyslogListener, AFullLogDropsAndCountsInsteadOfWaiting) {
    const fs::path path = FreshPath("syslog-full.sock");
    FakeLog log(path);
    ASSERT_TRUE(log.Bound());
    SyslogOptions options;
    options.socketPath = path;
    auto opened = SyslogListener::Open(options);
    ASSERT_TRUE(opened) << opened.error;
    // Nothing reads during the loop, so the count has to be larger than what the socket's queue
    // holds; otherwise no line is dropped and the test fails.
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i) {
        opened.listener->OnLog(2, L"[Sys] flood");
    }
    // Read before the queue is drained, when all lines have been handed over.
    const uint64_t dropped = opened.listener->DroppedLines();
    EXPECT_GT(dropped, 0u) << "the receiver's queue never filled";
    int received = 0;
    // Ends with the first receive that times out, so draining takes 0.2 s longer than the reading
    // itself.
    while (!log.Receive().empty()) {
        ++received;
    }
    // Each line must have either arrived or been counted; one lost silently would make the sum too
    // small.
    EXPECT_EQ(static_cast<uint64_t>(received) + dropped, static_cast<uint64_t>(kLines));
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
