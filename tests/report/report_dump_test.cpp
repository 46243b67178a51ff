// The dump through the real trace log: every line of a fresh object against the fixture,
// and the value rules on chosen members.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cfg_file.h"
#include "recording_listener.h"
#include "report/dump_suffix.h"
#include "report/report.h"
#include "report_test_util.h"
#include "trace/trace_log.h"

namespace {

using report_test::CloneBytes;
using report_test::DiffBytes;

// Captures what the report object writes to the trace log and compares the text with what is
// expected. One global listener is shared by the tests: the fixture registers it at level 2 before
// each test and removes it afterwards, and a test takes the recorded lines after a dump. The whole
// dump of a fresh object is held against a text fixture, while a table of cases sets one member at
// a time and checks the one line that shows it. The suffix formatters are also called directly,
// without the log.
RecordingListener g_listener;

// Writes the configuration and registers the listener, which rereads it.
void Configure(int traceLevel) {
    WriteTraceConfig("[Log]\r\ntracelevel=" + std::to_string(traceLevel) + "\r\n");
    // Removing first lets a test call this again after SetUp without registering the listener
    // twice, and it makes the following add a fresh registration, which is what rereads the file
    // just written.
    Log_DelListener(&g_listener);
    Log_AddListener(&g_listener);
    // Drops whatever was recorded while the configuration changed, so a test counts only its own
    // lines.
    g_listener.Clear();
}

std::vector<std::string> AsciiTexts(const std::vector<LoggedLine>& lines) {
    std::vector<std::string> texts;
    for (const LoggedLine& l : lines) texts.push_back(AsciiText(l.line));
    return texts;
}

// Strips the first and last character, the quotes, and resolves escapes between them. A character
// after a backslash other than n or t stands for itself, so a doubled backslash gives one. Text
// shorter than two characters gives an empty string.
std::string Unescape(const std::string& quoted) {
    std::string out;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        // The bound keeps the closing quote from being taken as the escaped character.
        if (c == '\\' && i + 2 < quoted.size()) {
            char n = quoted[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> FreshDumpFixture(KEZULONG tick) {
    // One line per record, quoted, with \n, \t and \\ escaped; {tick} stands for the start time.
    std::ifstream in("fresh_dump.txt", std::ios::binary);
    EXPECT_TRUE(in.good()) << "fixture missing";
    std::vector<std::string> lines;
    std::string raw;
    while (std::getline(in, raw)) {
        // The file is read in binary, so a CRLF line end would leave its carriage return after the
        // closing quote and upset Unescape.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = Unescape(raw);
        const std::string token = "{tick}";
        // The tick is cast to int because the dump shows such values signed: 4294967295 has to
        // appear as -1. The loop ends because the inserted digits never form the token again.
        for (size_t at; (at = line.find(token)) != std::string::npos;)
            line.replace(at, token.size(), std::to_string((int)tick));
        lines.push_back(line);
    }
    return lines;
}

const char kPrefix[] = "[KEZ_REPORT_MODULE] ";

class ReportDumpTest : public testing::Test {
protected:
    void SetUp() override { Configure(2); }
    void TearDown() override { Log_DelListener(&g_listener); }

    // Take has to empty the listener as well as return the lines; otherwise the second dump in a
    // test would also hold the first one's 203.
    std::vector<LoggedLine> DumpLines(CKezReport& r) {
        EXPECT_EQ(r.OutputMember(), 2);
        return g_listener.Take();
    }
    std::vector<std::string> Dump(CKezReport& r) { return AsciiTexts(DumpLines(r)); }
};

TEST_F(ReportDumpTest, FreshObjectMatchesFixtureExactly) {
    CKezReport r;
    std::vector<LoggedLine> logged = DumpLines(r);
    std::vector<std::string> lines = AsciiTexts(logged);
    // The start time differs from run to run, so it is read from the very object that was dumped.
    std::vector<std::string> expected = FreshDumpFixture(r.m_oNeedTempData.ulC_StartTime);
    ASSERT_EQ(expected.size(), 203u);
    // Both counts are asserted before the loop, which indexes the two lists together.
    ASSERT_EQ(lines.size(), 203u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    for (const LoggedLine& l : logged) EXPECT_EQ(l.uLevel, 2u);
}

TEST_F(ReportDumpTest, RepeatedDumpIsIdenticalAndChangesNothing) {
    CKezReport r;
    // Gives each kind from 0 to 64 a different value, from 5 for kind 0 to 79173 for kind 64, so
    // the dumps cover a filled object.
    for (int kind = 0; kind <= 64; ++kind) r.WriteGrossReport((_ReportSoloType)kind, (KEZULONG)kind * 1237 + 5);
    r.GetGrossReport(nullptr);
    // GetGrossReport dumps too, so its lines are dropped here. The byte copy is taken after that
    // call, which leaves just the two dumps between the copy and the comparison.
    g_listener.Clear();
    CKezReport before;
    CloneBytes(before, r);
    std::vector<std::string> first = Dump(r);
    std::vector<std::string> second = Dump(r);
    EXPECT_EQ(first.size(), 203u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(DiffBytes(before, r), "");
}

TEST_F(ReportDumpTest, GetGrossReportDumpsEvenWithoutDestination) {
    CKezReport r;
    r.WriteGrossReport(RST_VideoPacketsRecv, 9);
    EXPECT_EQ(r.GetGrossReport(nullptr), 1);
    std::vector<std::string> lines = AsciiTexts(g_listener.Take());
    ASSERT_EQ(lines.size(), 203u);
    EXPECT_EQ(lines[64], std::string(kPrefix) + "m_oGrossReportStruct.ulVideoPacketsRecv           = 9 ");
}

TEST_F(ReportDumpTest, BelowLevelTwoNothingReachesTheListener) {
    // Replaces the level 2 set by SetUp. The return values stay the same as with logging on, so a
    // caller can't tell from them whether the dump was recorded.
    Configure(1);
    CKezReport r;
    EXPECT_EQ(r.OutputMember(), 2);
    _NewGrossReportStruct out;
    EXPECT_EQ(r.GetGrossReport(&out), 1);
    EXPECT_TRUE(g_listener.Take().empty());
}

// One change to a fresh report and the line that must show it. A line added to or removed from the
// dump shifts the numbers of the cases after it.
struct ValueCase {
    const char* name;
    std::function<void(CKezReport&)> set;
    int line;              // 1-based
    const char* expected;  // without the module prefix
};

// Packed members are split from the high end: 0x0A141E28 reads 10,20,30,40. In 0xD000001E the top
// two bits give 3, the next two 1 and the rest 0x1e, while the whole prints signed as -805306338.
// The error words list the value of each set bit, so 0x21 gives 32 and 1; in 0x1C3 the bit 0x100
// has no place in the list and shows in the hex alone. Trailing blanks and line breaks are part of
// the expected text.
std::vector<ValueCase> ValueCases() {
    typedef CKezReport R;
    return {
        {"UseReportOff", [](R& r) { r.SetReport(0); }, 3, "KEZINT m_bUseReport      = 0 "},
        {"TimeOver", [](R& r) { r.m_bReportTimeOver = -1; }, 4, "KEZINT m_bReportTimeOver = -1 \n"},
        {"OneByteUnsigned", [](R& r) { r.m_oGrossReportStruct.ucProcessCPUUsage = 0xFF; }, 8,
         "m_oGrossReportStruct.ucProcessCPUUsage          = 255%"},
        {"CpuFreq", [](R& r) { r.m_oGrossReportStruct.ucCPUFreq = 31; }, 9,
         "m_oGrossReportStruct.ucCPUFreq                  = 31(x100MHz)"},
        {"DisplayTypeIsOneByte", [](R& r) { r.m_oGrossReportStruct.ulDisplayType = 0xFE; }, 30,
         "m_oGrossReportStruct.ulDisplayType                = 254 "},
        {"CpuDetailHex", [](R& r) { r.m_oGrossReportStruct.ulCPUUsageDetail = 0x19191919; }, 29,
         "m_oGrossReportStruct.ulCPUUsageDetail             = 0x19191919 \n"},
        {"MediaErrorCode", [](R& r) { r.m_oGrossReportStruct.MediaErrorCode = 0xABC; }, 35,
         "MediaErrorCode                                         = 0x00000abc"},
        {"AudioErr", [](R& r) { r.m_oGrossReportStruct.AudioErr = 0x21; }, 36,
         "AudioErr[NoNew:Play:REC:CreateChannel:SelDevice:Engine]= 0x00000021(32,0,0,0,0,1)"},
        {"AudioErrAllBits", [](R& r) { r.m_oGrossReportStruct.AudioErr = 0xFFFFFFFF; }, 36,
         "AudioErr[NoNew:Play:REC:CreateChannel:SelDevice:Engine]= 0xffffffff(32,16,8,4,2,1)"},
        {"VideoErr", [](R& r) { r.m_oGrossReportStruct.VideoErr = 0x1C3; }, 37,
         "VideoErr[NoNew:No1st:Rmt:Local:Slow:Device:Init:Start] = 0x000001c3(128,64,0,0,0,0,2,1)\n"},
        {"DetailBytes", [](R& r) { r.m_oGrossReportStruct.ulIFramePktsTotalDetail = 0x0A141E28; }, 38,
         "m_oGrossReportStruct.ulIFramePktsTotalDetail      = 0x0a141e28(10,20,30,40)[0-3][3-4][5-6][>=7] "},
        {"DetailBytesMax", [](R& r) { r.m_oGrossReportStruct.ulVideoTimeDelay = 0xFFFFFFFF; }, 61,
         "m_oGrossReportStruct.ulVideoTimeDelay             = 0xffffffff(255,255,255,255) "},
        {"SendLevelSamplesSplit", [](R& r) { r.m_oGrossReportStruct.ulVideoSendLevelSamples = 0x01020304; }, 41,
         "m_oGrossReportStruct.ulVideoSendLevelSamples      = 16909060(1,2,3,4)"},
        {"FrameRateSamplesSplit", [](R& r) { r.m_oGrossReportStruct.ulVideoSendFrameRateSamples = 0xD000001E; }, 43,
         "m_oGrossReportStruct.ulVideoSendFrameRateSamples  = -805306338 (3,1,0x1e)"},
        {"ActualSendSamplesSplit", [](R& r) { r.m_oGrossReportStruct.ulActualVideoSendBRSamples = 0x00640A05; }, 47,
         "m_oGrossReportStruct.ulActualVideoSendBRSamples    = 0x640a05 (100,10,%5) "},
        {"RecvFrameRateSamplesSplit", [](R& r) { r.m_oGrossReportStruct.ulVideoRecvFrameRateSamples = 0x32191900; }, 49,
         "m_oGrossReportStruct.ulVideoRecvFrameRateSamples  = 840505600 (50,25,25,0) "},
        {"ActualRecvSamplesHex", [](R& r) { r.m_oGrossReportStruct.ulActualVideoRecvBRSamples = 0xBEEF; }, 53,
         "m_oGrossReportStruct.ulActualVideoRecvBRSamples    = 0xbeef "},
        {"ResendPercent", [](R& r) { r.m_oGrossReportStruct.ucResendUsage = 25; }, 54,
         "m_oGrossReportStruct.ucResendUsage                 = 25% \n"},
        {"AllBitsSetIsMinusOne", [](R& r) { r.m_oGrossReportStruct.ulVideoPacketsRecv = 0xFFFFFFFF; }, 65,
         "m_oGrossReportStruct.ulVideoPacketsRecv           = -1 "},
        {"TabLine", [](R& r) { r.m_oNeedTempData.ulA_SendLossNum1 = 7; }, 103,
         "m_oNeedTempData.ulA_SendLossNum1;\t      = 7  "},
        {"OpCapByte", [](R& r) { r.m_oNeedTempData.ucV_OpCapIsDisable = 1; }, 202,
         "m_oNeedTempData.ucV_OpCapIsDisable             = 1  "},
        {"LastLine", [](R& r) { r.m_oNeedTempData.ulV_MaxGapTime = 7000; }, 203,
         "m_oNeedTempData.ulV_MaxGapTime                 = 7000\n"},
    };
}

// Deriving from the dump fixture gives each case its own SetUp and TearDown, so no recorded lines
// carry over between cases.
class ReportDumpValueTest : public ReportDumpTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ReportDumpValueTest, LineShowsTheValue) {
    CKezReport r;
    GetParam().set(r);
    std::vector<std::string> lines = Dump(r);
    // Guards the index below and also shows that the changed value added or dropped no line.
    ASSERT_EQ(lines.size(), 203u);
    EXPECT_EQ(lines[GetParam().line - 1], std::string(kPrefix) + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, ReportDumpValueTest, testing::ValuesIn(ValueCases()),
                         [](const testing::TestParamInfo<ValueCase>& instance) {
                             // GoogleTest builds the test name from this, so case names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(instance.param.name);
                         });

TEST(DumpSuffixTest, NullBufferGivesNull) {
    EXPECT_EQ(FormatDetailBytes(1, nullptr), nullptr);
    EXPECT_EQ(FormatAudioErrorBits(1, nullptr), nullptr);
    EXPECT_EQ(FormatVideoErrorBits(1, nullptr), nullptr);
}

TEST(DumpSuffixTest, WidestTextsFitTheirLimits) {
    wchar_t buffer[64];
    // The filler makes a write beyond the terminator visible.
    for (wchar_t& c : buffer) c = L'#';
    // The formatters return the caller's buffer, which lets the checks below wrap the call
    // directly in a wstring.
    EXPECT_EQ(FormatDetailBytes(0xFFFFFFFF, buffer), buffer);
    EXPECT_EQ(std::wstring(buffer), L"(255,255,255,255)");
    // The text has 17 characters and its terminator sits at index 17, so index 18 must still hold
    // the filler.
    EXPECT_EQ(buffer[18], L'#');  // nothing written past the limit of 19
    // The six listed bits are the low ones; the set bits above them must not leak into the text.
    EXPECT_EQ(std::wstring(FormatAudioErrorBits(0xFFFFFF00, buffer)), L"(0,0,0,0,0,0)");
    EXPECT_EQ(std::wstring(FormatVideoErrorBits(0xFF, buffer)), L"(128,64,32,16,8,4,2,1)");
}

}  // namespace
