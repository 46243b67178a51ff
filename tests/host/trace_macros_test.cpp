// Without a cap, every statement is kept; trace_macros_capped.cpp has one.
#include "trace/trace_macros.h"

#include <gtest/gtest.h>

#include "cfg_file.h"
#include "recording_listener.h"
#include "trace_macros_cases.h"

namespace {

class TraceMacros : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTraceConfig("[Log]\ntracelevel=5\n");
        Log_AddListener(&m_oCapture);
    }
    void TearDown() override {
        Log_DelListener(&m_oCapture);
        RemoveTraceConfig();
    }
    RecordingListener m_oCapture;
};

int Counted(int& evaluations) { return ++evaluations; }

TEST_F(TraceMacros, WithoutACapEveryStatementIsKept) {
    int evaluations = 0;
    {
        KEZ_SCOPE(L"All", KEZ_LEVEL_VERBOSE, L"Outer");
        KEZ_SCOPE(L"All", KEZ_LEVEL_ERROR, L"Inner");
        KEZ_TRACE(KEZ_LEVEL_VERBOSE, L"All", L"verbose %d", Counted(evaluations));
        KEZ_TRACE(KEZ_LEVEL_ERROR, L"All", L"plain");
    }
    EXPECT_EQ(evaluations, 1);
    auto lines = m_oCapture.Take();
    // The outer scope's lines are at 5 + 2, above the run-time threshold of 5.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (LoggedLine{2u, L"[All] ++++++++++ Entering [Inner] ++++++++++"}));
    EXPECT_EQ(lines[1], (LoggedLine{5u, L"[All] verbose 1"}));
    EXPECT_EQ(lines[2], (LoggedLine{0u, L"[All] plain"}));
    EXPECT_EQ(lines[3], (LoggedLine{2u, L"[All] ---------- Exiting  [Inner] ----------"}));
}

TEST_F(TraceMacros, AboveTheCapNothingIsEvaluatedOrCalled) {
    int evaluations = 0;
    CappedStatements(evaluations);
    // The kept scope's name, the error and the info argument; not the scope of level 1, the
    // detail argument or the one in the unbraced if.
    EXPECT_EQ(evaluations, 3);
    EXPECT_EQ(m_oCapture.TakeTexts(), (std::vector<std::wstring>{
                                          L"[Cap] ++++++++++ Entering [Kept] ++++++++++",
                                          L"[Cap] error 2",
                                          L"[Cap] info 3",
                                          L"[Cap] no arguments",
                                          L"[Cap] ---------- Exiting  [Kept] ----------",
                                      }));
}

// What the format check lets through is what the formatter of this build prints right.
TEST_F(TraceMacros, AcceptedFormatsPrintTheirArguments) {
    AcceptedStatements();
    std::vector<std::wstring> expected(kAcceptedLines, kAcceptedLines + kAcceptedLineCount);
    EXPECT_EQ(m_oCapture.TakeTexts(), expected);
}

}  // namespace
