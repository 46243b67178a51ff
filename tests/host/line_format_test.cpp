/*
 * Checks how a traced message becomes the bytes of a log line: the time stamp alone through
 * AppendIsoTimestamp, whole lines through AppendLogLine, and FormatLineAt, whose per-thread buffer
 * must agree with both. Times are fixed milliseconds since the epoch, so the expected lines can be
 * written out to the last blank. A line is stamp, level, thread id and text, and the tests take
 * these up in turn: level names, trailing and inner breaks, colour, UTF-8, control characters. The
 * last test covers the thread id that FormatLineAt puts in by itself.
 */
#include "host/line_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "listener_test_support.h"

namespace {

using namespace std::chrono;
using kez::host::AppendIsoTimestamp;
using kez::host::AppendLogLine;

system_clock::time_point AtMilliseconds(int64_t ms) {
    // The cast is explicit so that this compiles whatever tick the platform's system_clock has.
    return system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(ms)));
}

struct StampCase {
    int64_t msSinceEpoch;
    const char* expected;
};

class IsoTimestamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(IsoTimestamp, FormatsUtcWithMilliseconds) {
    std::string out;
    AppendIsoTimestamp(out, AtMilliseconds(GetParam().msSinceEpoch));
    EXPECT_EQ(out, GetParam().expected);
}

// The stamps sit on both sides of a change of date: 951868799999 is still February 29, one
// millisecond more is March 1. -1 must round down into 1969 and give .999, not toward zero, and
// .007 and .042 need their leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Dates, IsoTimestamp,
    ::testing::Values(StampCase{0, "1970-01-01T00:00:00.000Z"},
                      StampCase{951868799999, "2000-02-29T23:59:59.999Z"},  // leap day of a 400-year
                      StampCase{951868800000, "2000-03-01T00:00:00.000Z"},
                      StampCase{4107542399007, "2100-02-28T23:59:59.007Z"},  // 2100 is no leap year
                      StampCase{4107542400000, "2100-03-01T00:00:00.000Z"},
                      StampCase{1798675200042, "2026-12-31T00:00:00.042Z"}, StampCase{-1, "1969-12-31T23:59:59.999Z"}));

TEST(LogLine, CarriesStampLevelThreadAndText) {
    std::string out;
    AppendLogLine(out, AtMilliseconds(1798675200042), 2, 4711, L"[Net] connected");
    EXPECT_EQ(out, "2026-12-31T00:00:00.042Z INFO    4711 [Net] connected\n");
}

// The level is padded to seven characters, the length of WARNING, so that the thread id keeps its
// column: "L6" gets five blanks. A longer name is not cut: L4000000000 takes eleven characters and
// moves the rest of the line to the right.
TEST(LogLine, NamesTheSixLevelsAndNumbersOthers) {
    const struct {
        unsigned int level;
        const char* field;
    } cases[] = {{0, "ERROR  "}, {1, "WARNING"}, {2, "INFO   "}, {3, "DETAIL "},
                 {4, "DEBUG  "}, {5, "VERBOSE"}, {6, "L6     "}, {4000000000u, "L4000000000"}};
    for (const auto& c : cases) {
        std::string out;
        AppendLogLine(out, AtMilliseconds(0), c.level, 1, L"x");
        EXPECT_EQ(out, std::string("1970-01-01T00:00:00.000Z ") + c.field + " 1 x\n") << c.level;
    }
}

TEST(LogLine, EndsWithExactlyOneLineBreakWithoutTrailingBlanks) {
    // Blanks, tabs and breaks at the end go together, in whatever mix, before the one break is
    // added: "done \n \n" leaves no second line.
    for (const wchar_t* text : {L"done\n", L"done\r\n", L"done\n\n", L"done", L"done \n \n", L"done\t "}) {
        std::string out;
        AppendLogLine(out, AtMilliseconds(0), 0, 1, text);
        EXPECT_EQ(out, "1970-01-01T00:00:00.000Z ERROR   1 done\n");
    }
}

// Each part of a text with breaks inside gets the whole header, so that no line of a file
// lacks its time stamp and level; an empty part between two breaks stays an (empty) line.
TEST(LogLine, BreaksInsideTheTextStartLinesWithTheSameHeader) {
    const std::string h = "1970-01-01T00:00:00.000Z ERROR   1 ";
    // \r\n counts as one break, a lone \r as one too. Breaks at the end start no line, so
    // "a\n\nb\n\n" gives three: a, an empty one and b.
    const std::pair<const wchar_t*, std::string> cases[] = {
        {L"a\nb", h + "a\n" + h + "b\n"},
        {L"a\r\nb\rc\n", h + "a\n" + h + "b\n" + h + "c\n"},
        {L"a\n\nb\n\n", h + "a\n" + h + "\n" + h + "b\n"},
        {L"\nlead", h + "\n" + h + "lead\n"},
        {L"caf\u00E9\n\u20AC", h + "caf\xC3\xA9\n" + h + "\xE2\x82\xAC\n"},
    };
    for (const auto& [text, expected] : cases) {
        // What the string held before must stay in front, once, and not be taken for a part of the
        // header that later lines repeat.
        std::string out = "kept ";
        AppendLogLine(out, AtMilliseconds(0), 0, 1, text);
        EXPECT_EQ(out, "kept " + expected);
    }
    // A long text copies the header many times over while the string grows.
    std::wstring many;
    for (int i = 0; i < 500; ++i) many += L"part " + std::to_wstring(i) + L"\n";
    std::string out;
    AppendLogLine(out, AtMilliseconds(0), 0, 1, many.c_str());
    std::string expected;
    // The break after the last part is a trailing one, so 500 parts make 500 lines, not 501.
    for (int i = 0; i < 500; ++i) expected += h + "part " + std::to_string(i) + "\n";
    EXPECT_EQ(out, expected);
    std::string coloured;
    AppendLogLine(coloured, AtMilliseconds(0), 0, 1, L"x\ny", "\x1b[31m");
    EXPECT_EQ(coloured,
              "1970-01-01T00:00:00.000Z \x1b[31mERROR\x1b[0m   1 x\n"
              "1970-01-01T00:00:00.000Z \x1b[31mERROR\x1b[0m   1 y\n");
}

// The padding comes after the reset code, uncoloured: INFO is followed by the reset, three blanks
// of padding and the separating blank, so the columns on screen match those of a plain line.
TEST(LogLine, ColourWrapsOnlyTheLevelAndKeepsTheColumns) {
    std::string plain, coloured;
    AppendLogLine(plain, AtMilliseconds(0), 1, 9, L"w");
    AppendLogLine(coloured, AtMilliseconds(0), 1, 9, L"w", "\x1b[33m");
    EXPECT_EQ(coloured, "1970-01-01T00:00:00.000Z \x1b[33mWARNING\x1b[0m 9 w\n");
    std::string shortLevel;
    AppendLogLine(shortLevel, AtMilliseconds(0), 2, 9, L"i", "\x1b[32m");
    EXPECT_EQ(shortLevel, "1970-01-01T00:00:00.000Z \x1b[32mINFO\x1b[0m    9 i\n");
}

TEST(LogLine, ConvertsTheTextToUtf8) {
    std::string out;
    AppendLogLine(out, AtMilliseconds(0), 2, 1, L"caf\u00E9 \u20AC");
    EXPECT_EQ(out, "1970-01-01T00:00:00.000Z INFO    1 caf\xC3\xA9 \xE2\x82\xAC\n");
}

TEST(LogLine, ControlsOfTheTextBecomeVisibleAndBreaksStillSplit) {
    // FormatLineAt takes no thread id and writes that of the calling thread, so AppendLogLine is
    // given the same one and a single expected text serves both.
    const uint64_t thread = kez::host::ThisThreadId();
    const std::string header = "1970-01-01T00:00:00.000Z INFO    " + std::to_string(thread) + " ";
    const struct {
        const wchar_t* text;
        kez::host::ControlChars controls;
        std::string expected;
    } cases[] = {
        {L"name \x1b[1A\x1b[2K\x1b]0;owned\x07!", kez::host::ControlChars::Escape,
         header + "name \\x1b[1A\\x1b[2K\\x1b]0;owned\\x07!\n"},
        {L"a\tb\x7f\x9b"
         L"2J",
         kez::host::ControlChars::Escape, header + "a\tb\\x7f\\u009b2J\n"},
        {L"one\x1b\ntwo\r\nthree", kez::host::ControlChars::Escape,
         header + "one\\x1b\n" + header + "two\n" + header + "three\n"},
        {L"raw \x1b[31m\x85\nnext", kez::host::ControlChars::Raw,
         header + "raw \x1b[31m\xC2\x85\n" + header + "next\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendLogLine(out, AtMilliseconds(0), 2, thread, c.text, nullptr, c.controls);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(std::string(kez::host::FormatLineAt(AtMilliseconds(0), 2, c.text, nullptr, c.controls)), c.expected)
            << "the per-thread buffer builds the same line";
    }
}

// The second of the time stamp is kept between lines of a thread: it must change with the
// time, backwards too.
TEST(LogLine, StampFollowsTheTimeFromLineToLine) {
    // The first two times share a second, the third starts the next, the fourth goes back. A kept
    // second that was reused wrongly would show in one of these steps.
    const int64_t times[] = {1798675200042, 1798675200999, 1798675201000, 1798675200001, -1, 0, 951868799999};
    for (const int64_t ms : times) {
        std::string expected;
        AppendIsoTimestamp(expected, AtMilliseconds(ms));
        const std::string_view line = kez::host::FormatLineAt(AtMilliseconds(ms), 2, L"x");
        // Only the stamp, the first 24 characters, is compared; the thread id behind it differs
        // from run to run.
        EXPECT_EQ(std::string(line.substr(0, expected.size())), expected) << ms;
    }
}

TEST(ThreadIds, DifferBetweenThreadsAndStayPerThread) {
    const uint64_t mine = kez::host::ThisThreadId();
    EXPECT_EQ(kez::host::ThisThreadId(), mine);
    // Starting from the test's own id makes the check below fail if the other thread writes
    // nothing. This thread lives on meanwhile, so its id cannot be given out again.
    uint64_t other = mine;
    std::thread([&] { other = kez::host::ThisThreadId(); }).join();
    EXPECT_NE(other, mine);
    EXPECT_NE(mine, 0u);
}

}  // namespace
