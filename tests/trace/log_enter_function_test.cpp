/*
 * Each test writes a configuration, lets LogEnterFunction objects live in a nested block, and
 * compares what m_listener recorded after the block. The construction writes the entry line and
 * the destruction the exit line, so the expected lists are complete only once the inner brace has
 * closed. Both lines pass the threshold and content filter separately, so either may be missing
 * without the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace_log_fixture.h"

namespace {

using Lines = std::vector<LoggedLine>;
using Texts = std::vector<std::wstring>;

const wchar_t kEntry[] = L"[Net] ++++++++++ Entering [Connect] ++++++++++";
const wchar_t kExit[] = L"[Net] ---------- Exiting  [Connect] ----------";

// A scope of level 0 writes at level 2.
class ScopeThresholdTest : public TraceLogTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScopeThresholdTest, WritesBothLinesAtLevelPlusTwo) {
    const int nThreshold = GetParam();
    Configure("tracelevel=" + std::to_string(nThreshold) + "\n");
    { LogEnterFunction scope(L"Net", KEZ_LEVEL_ERROR, L"Connect"); }
    if (nThreshold >= 2)
        EXPECT_EQ(m_listener.Lines(), (Lines{{2, kEntry}, {2, kExit}}));
    else
        EXPECT_TRUE(m_listener.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Thresholds, ScopeThresholdTest, ::testing::Values(0, 1, 2, 3));

TEST_F(TraceLogTest, ScopeKeepsItsOwnCopiesOfTheNames) {
    Configure("tracelevel=6\n");
    // The scope gets pointers into these two strings, and both are overwritten before it ends; an
    // exit line built from the caller's pointers would not show Net and Connect.
    std::wstring module = L"Net";
    std::wstring function = L"Connect";
    {
        LogEnterFunction scope(module.c_str(), KEZ_LEVEL_DEBUG, function.c_str());
        module.assign(40, L'X');
        function.assign(40, L'Y');
    }
    EXPECT_EQ(m_listener.Lines(), (Lines{{6, kEntry}, {6, kExit}}));
}

TEST_F(TraceLogTest, CopiesWriteTheirOwnExitLines) {
    Configure("tracelevel=2\n");
    {
        LogEnterFunction scope(L"Net", KEZ_LEVEL_ERROR, L"Connect");
        // Copying writes no entry line, so three objects give two entries but three exits. The
        // assignment replaces the names in other, which entered as Run and leaves as Connect.
        LogEnterFunction copy(scope);
        LogEnterFunction other(L"Other", KEZ_LEVEL_ERROR, L"Run");
        other = scope;
        other = *&other;  // self-assignment keeps the name
    }
    EXPECT_EQ(m_listener.Texts(),
              (Texts{kEntry, L"[Other] ++++++++++ Entering [Run] ++++++++++", kExit, kExit, kExit}));
}

TEST_F(TraceLogTest, LongModuleNameKeepsSixtyThreeCharactersForTheExitLine) {
    Configure("tracelevel=2\n");
    // The entry line carries all 100 characters, while the exit line comes from the stored name,
    // cut to 63.
    const std::wstring module(100, L'm');
    { LogEnterFunction scope(module.c_str(), KEZ_LEVEL_ERROR, L"F"); }
    EXPECT_EQ(m_listener.Texts(), (Texts{L"[" + module + L"] ++++++++++ Entering [F] ++++++++++",
                                         L"[" + module.substr(0, 63) + L"] ---------- Exiting  [F] ----------"}));
}

TEST_F(TraceLogTest, NullNamesAreTakenAsEmpty) {
    Configure("tracelevel=2\n");
    { LogEnterFunction scope(nullptr, KEZ_LEVEL_ERROR, nullptr); }
    EXPECT_EQ(m_listener.Texts(),
              (Texts{L"[] ++++++++++ Entering [] ++++++++++", L"[] ---------- Exiting  [] ----------"}));
}

TEST_F(TraceLogTest, ContentFilterSeesTheScopeText) {
    // The exclude matches the word Entering, found only in the entry line, so the exit line still
    // arrives.
    Configure("tracelevel=2\ncontent0=-Entering\n");
    { LogEnterFunction scope(L"Net", KEZ_LEVEL_ERROR, L"Connect"); }
    EXPECT_EQ(m_listener.Texts(), (Texts{kExit}));
}

TEST_F(TraceLogTest, EachScopeLineIsTestedWhenWritten) {
    Configure("tracelevel=2\n");
    {
        LogEnterFunction scope(L"Net", KEZ_LEVEL_ERROR, L"Connect");
        // The null listener makes the file be reread while the scope is open. The first scope
        // enters at threshold 2 and its exit at level 2 is dropped by threshold 1; the second
        // loses its entry and writes its exit. The two recorded lines thus come from different
        // scopes.
        WriteTraceCfg("tracelevel=1\n");
        Log_AddListener(nullptr);
    }
    {
        LogEnterFunction scope(L"Net", KEZ_LEVEL_ERROR, L"Connect");
        WriteTraceCfg("tracelevel=2\n");
        Log_AddListener(nullptr);
    }
    EXPECT_EQ(m_listener.Texts(), (Texts{kEntry, kExit}));
}

TEST_F(TraceLogTest, LevelWrapsAsUnsigned) {
    // As an unsigned threshold, -1 is the largest value, so even level 0x80000001 passes.
    Configure("tracelevel=-1\n");
    { LogEnterFunction scope(L"Net", KEZ_LEVEL_FORCE_32BIT, L"Connect"); }
    EXPECT_EQ(m_listener.Lines(), (Lines{{0x80000001u, kEntry}, {0x80000001u, kExit}}));
}

}  // namespace
