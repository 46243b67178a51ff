// The journal listener against a receiving socket of the test's own, which reads the native
// protocol back: the machine's journal never sees these entries.
#include "host/journald_listener.h"
#include "host/line_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "fake_log_socket.h"
#include "listener_test_support.h"

namespace {

using kez::host::JournaldListener;
using kez::host::JournaldOptions;
namespace fs = std::filesystem;

using Entry = std::map<std::string, std::string>;

// Reads an entry in the native protocol: "NAME=value\n", or "NAME\n", a 64-bit
// little-endian length, the value and "\n". False, with the reason, when it is not one.
bool ParseEntry(const std::string& datagram, Entry& entry, std::string& why) {
    // Clears what an earlier call left. On failure the map keeps the fields read so far, so only a
    // true result makes it usable.
    entry.clear();
    // `at` stands at the start of a field name, and both forms move it just past the closing line
    // break. An empty datagram gives true and an empty entry.
    for (size_t at = 0; at < datagram.size();) {
        // Whichever comes first decides the form: "=" means the value is on this line, a line
        // break means that a length follows. A separator right at the start would be an empty
        // name.
        const size_t end = datagram.find_first_of("=\n", at);
        if (end == std::string::npos || end == at) {
            why = "a field without a name at " + std::to_string(at);
            return false;
        }
        const std::string name = datagram.substr(at, end - at);
        if (datagram[end] == '=') {
            const size_t lineEnd = datagram.find('\n', end);
            if (lineEnd == std::string::npos) {
                why = name + " not ended by a line break";
                return false;
            }
            // For "PRIORITY=6\n", end is 8 and lineEnd is 10, so the value has 10 - 8 - 1 = 1 byte
            // and the next field starts at 11. A repeated name replaces the earlier value.
            entry[name] = datagram.substr(end + 1, lineEnd - end - 1);
            at = lineEnd + 1;
            continue;
        }
        // 9 is the line break after the name and the 8 bytes of the length.
        if (end + 9 > datagram.size()) {
            why = name + ": no room for its length";
            return false;
        }
        uint64_t size = 0;
        // The lowest byte comes first, so reading starts at the last one. The 15 bytes of "[Net]
        // two\nlines" have the length bytes 0F and seven zeros.
        for (int i = 7; i >= 0; --i) {
            size = size << 8 | static_cast<unsigned char>(datagram[end + 1 + i]);
        }
        const size_t value = end + 9;
        // value + size is the place of the closing line break, which must itself lie inside the
        // datagram.
        if (value + size >= datagram.size() || datagram[value + size] != '\n') {
            why = name + ": its length does not match";
            return false;
        }
        entry[name] = datagram.substr(value, size);
        at = value + size + 1;
    }
    return true;
}

Entry NextEntry(FakeLog& log) {
    Entry entry;
    std::string why;
    const std::string datagram = log.Receive();
    // An empty datagram parses as an empty entry, so this check is what tells a missing entry from
    // a malformed one.
    EXPECT_FALSE(datagram.empty()) << "no entry came";
    EXPECT_TRUE(ParseEntry(datagram, entry, why)) << why;
    return entry;
}

// Gives each test a bound socket and options that point to it. The socket has to exist before
// Open, which fails without one, and as a fixture member it outlives the listener that a test
// holds as a local.
class JournaldTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oPath = FreshPath(TestName() + ".sock");
        m_pLog.reset(new FakeLog(m_oPath));
        ASSERT_TRUE(m_pLog->Bound());
        m_oOptions.ident = "kez-test";
        m_oOptions.socketPath = m_oPath;
    }
    fs::path m_oPath;
    std::unique_ptr<FakeLog> m_pLog;
    JournaldOptions m_oOptions;
};

TEST_F(JournaldTest, EachMessageIsOneEntryWithItsFields) {
    auto opened = JournaldListener::Open(m_oOptions);
    ASSERT_TRUE(opened) << opened.error;
    // An entry must carry the id of the thread that called OnLog, which here is the test's own.
    const std::string tid = std::to_string(kez::host::ThisThreadId());
    // Priorities are syslog severities: levels 0, 1 and 2 give 3, 4 and 6, and levels 5 and 9 both
    // give 7. A level without a name is shown as "L9". The module is the text in leading brackets,
    // and without the closing one there is no such field.
    const struct {
        unsigned int level;
        const wchar_t* line;
        const char* message;
        const char* priority;
        const char* levelName;
        const char* module;  // null: no field
    } cases[] = {
        {0, L"[Net] gone", "[Net] gone", "3", "ERROR", "Net"},
        {1, L"[Net] two\r\nlines\n", "[Net] two\nlines", "4", "WARNING", "Net"},
        {2, L"no module caf\u00E9 \u20AC", "no module caf\xC3\xA9 \xE2\x82\xAC", "6", "INFO", nullptr},
        {5, L"[Half open", "[Half open", "7", "VERBOSE", nullptr},
        {9, L"[A] =x\n=y", "[A] =x\n=y", "7", "L9", "A"},
        {2, L"[Net] peer \x1b]0;owned\x07", "[Net] peer \\x1b]0;owned\\x07", "6", "INFO", "Net"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        opened.listener->OnLog(c.level, c.line);
        Entry entry = NextEntry(*m_pLog);
        EXPECT_EQ(entry["MESSAGE"], c.message);
        EXPECT_EQ(entry["PRIORITY"], c.priority);
        EXPECT_EQ(entry["KEZ_LEVEL"], c.levelName);
        // count() tells a missing field from an empty one, which operator[] would not, as it
        // creates the field.
        EXPECT_EQ(entry.count("KEZ_MODULE"), c.module != nullptr ? 1u : 0u);
        if (c.module != nullptr) {
            EXPECT_EQ(entry["KEZ_MODULE"], c.module);
        }
        EXPECT_EQ(entry["TID"], tid);
        EXPECT_EQ(entry["SYSLOG_IDENTIFIER"], "kez-test");
    }
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);
}

// The same queue as the syslog listener: a burst far beyond the socket's own queue arrives
// in order; a long message goes in marked parts cut between characters.
TEST_F(JournaldTest, BurstsArriveWholeAndLongMessagesInParts) {
    m_oOptions.maxMessageBytes = 50;
    auto opened = JournaldListener::Open(m_oOptions);
    ASSERT_TRUE(opened) << opened.error;
    // Nothing is read until all lines are logged, so the listener has to hold what the socket does
    // not take.
    for (int i = 0; i < 2000; ++i) {
        opened.listener->OnLog(2, (L"[Burst] " + std::to_wstring(i)).c_str());
    }
    // The text comes to 7 + 40 * 4 - 1 = 166 bytes. The first part holds up to 50 and later ones
    // 38 beside their 12-byte mark, so at least five entries are needed.
    std::wstring longLine = L"[Long] ";
    std::string expected = "[Long] ";
    for (int i = 0; i < 40; ++i) {
        longLine += L"\u20AC\n";
        expected += "\xE2\x82\xAC\n";
    }
    expected.pop_back();  // the end's white space goes
    opened.listener->OnLog(2, longLine.c_str());
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(NextEntry(*m_pLog)["MESSAGE"], "[Burst] " + std::to_string(i));
    }
    std::string joined;
    // If the parts stop early, the next message is empty and the ASSERT ends the loop.
    for (int part = 0; joined.size() < expected.size(); ++part) {
        Entry entry = NextEntry(*m_pLog);
        std::string message = entry["MESSAGE"];
        ASSERT_FALSE(message.empty());
        EXPECT_LE(message.size(), m_oOptions.maxMessageBytes);
        if (part > 0) {
            ASSERT_EQ(message.compare(0, 12, "(continued) "), 0) << message;
            message.erase(0, 12);
        }
        // In UTF-8 the bytes inside a character have the form 10xxxxxx, so a part beginning with
        // one was cut in the middle of a character.
        EXPECT_NE(static_cast<unsigned char>(message[0]) & 0xC0, 0x80) << "a character cut";
        joined += message;
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(opened.listener->DroppedLines(), 0u);
}

TEST_F(JournaldTest, AFullQueueIsToldInAnEntryOfItsOwn) {
    // The 2000 lines hold at least 9 bytes of text each, 18000 in all, and nothing is read
    // meanwhile, so a queue of 3000 bytes overflows.
    m_oOptions.maxQueueBytes = 3000;
    auto opened = JournaldListener::Open(m_oOptions);
    ASSERT_TRUE(opened) << opened.error;
    constexpr int kLines = 2000;
    for (int i = 0; i < kLines; ++i) {
        opened.listener->OnLog(2, (L"[Flood] " + std::to_wstring(i)).c_str());
    }
    const uint64_t dropped = opened.listener->DroppedLines();
    ASSERT_GT(dropped, 0u);
    uint64_t received = 0, told = 0;
    const std::string notice = "[KezTrace2Host] ";
    // An empty result means that nothing more came, which ends the reading.
    for (std::string datagram = m_pLog->Receive(); !datagram.empty(); datagram = m_pLog->Receive()) {
        Entry entry;
        std::string why;
        ASSERT_TRUE(ParseEntry(datagram, entry, why)) << why;
        if (entry["MESSAGE"].compare(0, notice.size(), notice) == 0) {
            EXPECT_EQ(entry["PRIORITY"], "4");
            EXPECT_NE(entry["MESSAGE"].find(" dropped: the queue to the receiver was full"), std::string::npos);
            // stoull reads the number right after the prefix and stops at the first other
            // character. The counts are added up because there may be several notices.
            told += std::stoull(entry["MESSAGE"].substr(notice.size()));
        } else {
            ++received;
        }
    }
    // Each line was either received or counted as dropped. Notices are left out of `received`, or
    // the sum would be too high.
    EXPECT_EQ(received + dropped, static_cast<uint64_t>(kLines));
    EXPECT_EQ(told, dropped);
}

TEST(Journald, NoJournalIsAResultThatNamesTheSocket) {
    JournaldOptions options;
    options.socketPath = FreshPath("journal-none.sock");
    auto opened = JournaldListener::Open(options);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find("journal-none.sock"), std::string::npos) << opened.error;
}

}  // namespace
