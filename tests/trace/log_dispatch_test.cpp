/*
 * Follows messages from __LogFunc to the registered listener through the level threshold, the
 * module filter, formatting, the content filter and the cut to line length. Each test sets up the
 * configuration with Configure, logs, and compares what m_listener recorded, so a dropped message
 * shows only by its absence. Settings are taken over at registration, not per message, so a
 * changed file has no effect until Log_AddListener is called again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocking_probe.h"
#include "trace_log_fixture.h"

namespace {

using Lines = std::vector<LoggedLine>;
using Texts = std::vector<std::wstring>;

TEST_F(TraceLogTest, DeliversPrefixedLineAtOrBelowThreshold) {
    Configure("tracelevel=1\n");
    __LogFunc(1, L"Mod", L"hello");
    __LogFunc(2, L"Mod", L"too detailed");
    __LogFunc(0, L"Mod", L"important");
    EXPECT_EQ(m_listener.Lines(), (Lines{{1, L"[Mod] hello"}, {0, L"[Mod] important"}}));
}

TEST_F(TraceLogTest, ComparesLevelsUnsigned) {
    Configure("tracelevel=3\n");
    // As a signed number this level would be below 3 and pass; unsigned it is 2147483648 and is
    // dropped.
    __LogFunc(0x80000000u, L"Mod", L"negative if signed");
    Log_DelListener(&m_listener);
    Configure("tracelevel=-1\n");  // the largest threshold
    __LogFunc(0xFFFFFFFFu, L"Mod", L"everything passes");
    EXPECT_EQ(m_listener.Lines(), (Lines{{0xFFFFFFFFu, L"[Mod] everything passes"}}));
}

TEST_F(TraceLogTest, FormatsWithWideConventions) {
    Configure("tracelevel=2\n");
    __LogFunc(2, L"AudioEngine", L"frame %d of stream %s at %u kbps", -7, L"cam", 300u);
    // In a wide format %s takes a wide string and %S a narrow one; %-3s pads "ab" to three
    // characters before the bar.
    __LogFunc(2, L"M", L"%x %05d %-3s| %S %c 100%%", 0xBEEFu, 42, L"ab", "narrow", L'w');
    EXPECT_EQ(m_listener.Texts(),
              (Texts{L"[AudioEngine] frame -7 of stream cam at 300 kbps", L"[M] beef 00042 ab | narrow w 100%"}));
}

TEST_F(TraceLogTest, FormatsFloatingPointAndStarWidthsAsTheRuntime) {
    Configure("tracelevel=2\n");
    __LogFunc(1, L"Net", L"jitter %.2f ms, cpu %f%%, g=%g e=%e", 12.5, 37.25, 0.0001, 1e10);
    // The star takes 1 from the arguments and the digit after it is appended, giving width 1 * 10
    // + 1 = 11: ten spaces and then the 3.
    __LogFunc(1, L"Net", L"%*1d|%d|%s", 1, 3, 4, L"after");
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[Net] jitter 12.50 ms, cpu 37.250000%, g=0.0001 e=1.000000e+010",
                                         L"[Net]           3|4|after"}));
}

#if !defined(_WIN32)
// The Windows DLL leaves %n to its runtime, which refuses it on current Windows: nothing is
// written through it, the format fails there, and the DLL delivers what came before it (a
// bare prefix when nothing did). Wine's runtime still writes through %n, so this runs on Linux.
TEST_F(TraceLogTest, PercentNEndsTheTextAndWritesNothing) {
    Configure("tracelevel=1\n");
    int nTarget = 77;
    __LogFunc(1, L"Mod", L"ab%ncd %d", &nTarget, 5);
    // Nothing precedes %n here, yet the bare prefix is delivered, unlike a format that succeeds
    // with empty text.
    __LogFunc(1, L"Mod", L"%n", &nTarget);
    EXPECT_EQ(nTarget, 77);
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[Mod] ab", L"[Mod] "}));
}
#endif

TEST_F(TraceLogTest, DropsEmptyTextAndNullFormat) {
    Configure("tracelevel=1\n");
    __LogFunc(1, L"Mod", L"");
    // The emptiness that counts is that of the formatted text, not of the format string.
    __LogFunc(1, L"Mod", L"%s", L"");
    __LogFunc(1, L"Mod", nullptr);
    __LogFunc(1, nullptr, L"no module");
    __LogFunc(1, L"", L"empty module");
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[] no module", L"[] empty module"}));
}

// The prefix, the text and the terminator share 10240 characters; a longer text is cut.
class LongTextTest : public TraceLogTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongTextTest, IsCutToFitTheLine) {
    Configure("tracelevel=1\n");
    const size_t nText = GetParam();
    const std::wstring text(nText, L'x');
    __LogFunc(1, L"Mod", L"%s", text.c_str());
    Texts texts = m_listener.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The terminator leaves 10239 characters and "[Mod] " takes 6, so 10233 remain. Lengths 10232
    // and 10233 arrive whole, and 10234 loses one character.
    const size_t nKept = std::min<size_t>(nText, 10239 - 6);
    EXPECT_EQ(texts[0], L"[Mod] " + std::wstring(nKept, L'x'));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongTextTest, ::testing::Values(1, 10232, 10233, 10234, 10240, 30000));

TEST_F(TraceLogTest, ModuleNameLongerThanTheLineIsCut) {
    Configure("tracelevel=1\n");
    const std::wstring module(12000, L'm');
    __LogFunc(1, module.c_str(), L"text");
    __LogFunc(1, module.c_str(), L"");  // still empty: not delivered
    Texts texts = m_listener.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The bracket and 10238 letters fill all 10239 places, so neither the closing bracket nor the
    // text fits, but the line is still delivered.
    EXPECT_EQ(texts[0], L"[" + std::wstring(10238, L'm'));
}

TEST_F(TraceLogTest, ModuleFilterTestsTheModuleName) {
    Configure("tracelevel=1\nfilter0=+Audio\n");
    __LogFunc(1, L"AudioEngine", L"a");
    __LogFunc(1, L"audioengine", L"b");
    __LogFunc(1, L"VideoEngine", L"c");
    __LogFunc(1, L"Audio", L"d");  // as long as the entry
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[AudioEngine] a", L"[audioengine] b", L"[Audio] d"}));
}

TEST_F(TraceLogTest, ContentFilterTestsTheTextWithoutPrefix) {
    // The first two entries would reject "hello" if the prefix were tested. The third has to match
    // "SECRET", which comes in through an argument, so the filter must see the formatted text.
    Configure("tracelevel=1\ncontent0=-Mod\ncontent1=-[\ncontent2=-secret\n");
    __LogFunc(1, L"Mod", L"hello");
    __LogFunc(1, L"Mod", L"a %s here", L"SECRET");
    __LogFunc(1, L"Other", L"Module");
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[Mod] hello"}));
}

TEST_F(TraceLogTest, RejectedMessagesLeaveNoGateHeld) {
    Configure("tracelevel=1\nfilter0=+Audio\ncontent0=-drop\n");
    // Takes both ways of rejecting a message many times over; a gate left held by either would
    // block the listener changes below.
    for (int i = 0; i < 1000; ++i) {
        __LogFunc(1, L"Video", L"rejected by module %d", i);
        __LogFunc(1, L"Audio", L"drop by content %d", i);
    }
    // Runs on another thread so that a held gate shows as a timed-out check. The last call leaves
    // the listener registered for the final message.
    BlockingProbe changes([&] {
        Log_AddListener(&m_listener);
        Log_DelListener(&m_listener);
        Log_AddListener(&m_listener);
    });
    ASSERT_TRUE(changes.Finishes());
    __LogFunc(1, L"Audio", L"kept");
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[Audio] kept"}));
}

TEST_F(TraceLogTest, EachRegistrationRereadsTheFile) {
    Configure("tracelevel=1\nfilter0=+Audio\n");
    __LogFunc(1, L"Audio", L"1");
    __LogFunc(1, L"Video", L"2");

    WriteTraceCfg("tracelevel=2\nfilter0=+Video\n");
    // Level 2 is still above the old threshold of 1, and the old filter admits only Audio, so this
    // is dropped.
    __LogFunc(2, L"Video", L"not yet reread");
    Log_AddListener(nullptr);  // rereads, changes no listener
    __LogFunc(1, L"Audio", L"3");
    __LogFunc(2, L"Video", L"4");

    RemoveFile(kCfgName);
    Log_AddListener(nullptr);  // no file: threshold 0, no filters
    // Dropped by the level alone, as the missing file leaves threshold 0; the same module passes
    // at level 0 on the next line.
    __LogFunc(1, L"Audio", L"5");
    __LogFunc(0, L"Audio", L"6");
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[Audio] 1", L"[Video] 4", L"[Audio] 6"}));
}

}  // namespace
