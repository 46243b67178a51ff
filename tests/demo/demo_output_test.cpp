// The demo host end to end: its summary agrees with the record it wrote, its trace shows
// the call, its options shape the call, and bad options are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>

#include <map>
#include <regex>
#include <set>

#include "demo_run.h"
#include "host/call_frame.h"
#include "listener_test_support.h"
#include "report/class_series.h"
#include "report/report.h"

namespace {

// Fills the record from call-report.bin, the file a run writes when it is given no --out. The
// bytes are copied only when the file has exactly the size of the structure, so on false the
// caller's record is left as it was. Runs share this one file name, so a test must read the record
// before it starts its next run.
bool ReadRecord(_NewGrossReportStruct& record) {
    const std::string bytes = ReadFileBytes("call-report.bin");
    if (bytes.size() != sizeof(record)) {
        return false;
    }
    std::memcpy(&record, bytes.data(), sizeof(record));
    return true;
}

// Index 0 is the most significant byte and index 3 the least: ByteOf(0x64000000, 0) shifts by 24
// and gives 100, while indexes 1 to 3 give 0. The mask also drops anything above 32 bits if
// KEZULONG is wider. The index must stay within 0 to 3, or the shift count goes out of range.
unsigned ByteOf(KEZULONG word, int index) { return static_cast<unsigned>(word >> (24 - 8 * index)) & 0xFF; }

std::string Pair(KEZULONG a, KEZULONG b, const char* unit = "") {
    return std::to_string(static_cast<unsigned>(a)) + " / " + std::to_string(static_cast<unsigned>(b)) + unit;
}

// The numbers of "name: N%" pairs, in order.
std::vector<unsigned> Percentages(const std::string& text) {
    std::vector<unsigned> values;
    // The search resumes just past the ": " it found, so "a: 12%, b: 3%" gives {12, 3}.
    for (size_t at = text.find(": "); at != std::string::npos; at = text.find(": ", at + 2)) {
        const size_t digits = at + 2;
        const size_t end = text.find_first_not_of("0123456789", digits);
        // A pair counts only if there is at least one digit and a '%' directly after the last one.
        // Text such as "(no samples)" or "<missing>" therefore gives an empty list, not an error.
        if (end != digits && end != std::string::npos && text[end] == '%') {
            values.push_back(static_cast<unsigned>(std::stoul(text.substr(digits, end - digits))));
        }
    }
    return values;
}

// The length test has to come first: with a text shorter than the ending, the unsigned subtraction
// would wrap and compare() would throw.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<unsigned> SharesOf(KEZULONG word) {
    return {ByteOf(word, 0), ByteOf(word, 1), ByteOf(word, 2), ByteOf(word, 3)};
}

// A fixed-seed run, shared by the tests that only read its results.
class DemoSeed7 : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The record is read right after the run because
    // other tests write call-report.bin as well. The outcome is only stored here; SetUp asserts on
    // it, so a failed run is reported by each test of the suite.
    static void SetUpTestSuite() {
        s_run = new DemoRun(RunDemo("--seed 7 --quiet"));
        s_haveRecord = ReadRecord(s_record);
        s_fields = new std::map<std::string, std::string>(SummaryFields(s_run->out));
    }
    static void TearDownTestSuite() {
        delete s_run;
        delete s_fields;
    }
    // A fatal failure here keeps the test body from running, so the bodies may use s_record and
    // s_fields without checking them again.
    void SetUp() override {
        ASSERT_EQ(s_run->exitCode, 0) << s_run->err;
        ASSERT_TRUE(s_haveRecord) << "call-report.bin is not a 384-byte record";
    }
    // Looks up "section/label" in the parsed summary. A missing key gives the text "<missing>",
    // which then shows up in the failure message, and find() leaves the shared map unchanged where
    // operator[] would add an empty entry. The fallback is static because the function returns a
    // reference.
    static const std::string& Field(const std::string& key) {
        static const std::string missing = "<missing>";
        auto it = s_fields->find(key);
        return it == s_fields->end() ? missing : it->second;
    }

    static DemoRun* s_run;
    static _NewGrossReportStruct s_record;
    static bool s_haveRecord;
    static std::map<std::string, std::string>* s_fields;
};

DemoRun* DemoSeed7::s_run = nullptr;
_NewGrossReportStruct DemoSeed7::s_record;
bool DemoSeed7::s_haveRecord = false;
std::map<std::string, std::string>* DemoSeed7::s_fields = nullptr;

TEST_F(DemoSeed7, QuietRunWritesNoTrace) {
    EXPECT_EQ(s_run->err, "");
    // rfind with position 0 can match only at the start, so this is a prefix test; it is used that
    // way throughout the file. The 60 seconds are the default length, as the run was given no
    // --seconds.
    EXPECT_EQ(s_run->out.rfind("Call report: 60 s simulated", 0), 0u) << s_run->out.substr(0, 200);
}

TEST_F(DemoSeed7, CountersAndRatesAgreeWithTheRecord) {
    const _NewGrossReportStruct& r = s_record;
    EXPECT_EQ(Field("Audio/bytes sent / received"), Pair(r.ulAudioBytesSend, r.ulAudioBytesRecv));
    EXPECT_EQ(Field("Audio/byte rate sent / received"),
              Pair(r.ulAudioByteRateAvgSend, r.ulAudioByteRateAvgRecv, " B/s"));
    EXPECT_EQ(Field("Audio/packets sent / received"), Pair(r.ulAudioPacketsSend, r.ulAudioPacketsRecv));
    EXPECT_EQ(Field("Audio/bit rate average"), std::to_string(r.ucAudioBRAvg) + " kbps");
    EXPECT_EQ(Field("Video/bytes sent / received"), Pair(r.ulVideoBytesSend, r.ulVideoBytesRecv));
    EXPECT_EQ(Field("Video/packets sent / received"), Pair(r.ulVideoPacketsSend, r.ulVideoPacketsRecv));
    EXPECT_EQ(Field("Video/send bit rate inside/actual"),
              Pair(r.ulInsideVideoSendBRAvg, r.ulActualVideoSendBRAvg, " kbps"));
    // The longest gap is carried in ulInsideVideoSendBRSamples; the field's name does not tell its
    // content here.
    EXPECT_EQ(Field("Video/longest gap"), std::to_string(static_cast<unsigned>(r.ulInsideVideoSendBRSamples)) + " ms");
    EXPECT_EQ(Field("Set-up/audio connected after"),
              std::to_string(static_cast<unsigned>(r.ulAudioConnectTime)) + " ms");
    EXPECT_EQ(Field("Set-up/first remote frame after"),
              std::to_string(static_cast<unsigned>(r.ulOpVideoOkTime)) + " ms");

    // The call runs in accelerated time; the record still speaks of the simulated call:
    // 50 audio packets a second over the audio phase, byte rates per simulated second and
    // set-up times in simulated milliseconds.
    EXPECT_GE(r.ulAudioConnectTime, 150u);
    EXPECT_LE(r.ulAudioConnectTime, 601u);
    EXPECT_GT(r.ulOpPktOkTime, r.ulAudioConnectTime);
    EXPECT_GT(r.ulOpVideoOkTime, r.ulOpPktOkTime);
    // If audio connects after 400 ms, 59600 ms remain and 50 * 59600 / 1000 = 2980 packets are
    // expected, give or take 20.
    EXPECT_NEAR(static_cast<double>(r.ulAudioPacketsSend), 50.0 * (60000 - r.ulAudioConnectTime) / 1000, 20);
    const double audioSeconds = (60000.0 - r.ulAudioConnectTime) / 1000;
    // The divisor is the audio phase, not the whole 60 seconds. The tolerance is one percent of
    // the recorded rate, so it grows with the rate.
    EXPECT_NEAR(r.ulAudioByteRateAvgSend, r.ulAudioBytesSend / audioSeconds, r.ulAudioByteRateAvgSend * 0.01);
    EXPECT_NEAR(r.ulAudioByteRateAvgRecv, r.ulAudioBytesRecv / audioSeconds, r.ulAudioByteRateAvgRecv * 0.01);
}

TEST_F(DemoSeed7, ClassSharesAgreeWithThePercentageWords) {
    const _NewGrossReportStruct& r = s_record;
    // Ties each summary line to the record word it must come from. Some words sit in fields whose
    // names say otherwise: heavy receive loss is in ulVideoSendLevelSamples, loss after resending
    // in ulInsideVideoRecvBRSamples and the gaps between frames in ulVideoRecvFrameRateSamples.
    const struct {
        const char* key;
        KEZULONG word;
    } series[] = {
        {"Audio/send loss", r.ulAudioPacketLossRateSend},
        {"Audio/send jitter", r.ulAudioJitterSend},
        {"Audio/send delay", r.ulAudioTimeDelay},
        {"Video/send bit rate (inside)", r.ulInsideVideoSendBRDetail},
        {"Video/send bit rate (actual)", r.ulActualVideoSendBRDetail},
        {"Video/recv bit rate (inside)", r.ulInsideVideoRecvBRDetail},
        {"Video/recv bit rate (actual)", r.ulActualVideoRecvBRDetail},
        {"Video/send frame rate", r.ulVideoSendFrameRateDetail},
        {"Video/recv frame rate", r.ulVideoRecvFrameRateDetail},
        {"Video/send loss", r.ulVideoPktLossRateSendDetail},
        {"Video/recv loss", r.ulVideoPktLossRateRecvDetail},
        {"Video/recv loss (heavy)", r.ulVideoSendLevelSamples},
        {"Video/loss after resending", r.ulInsideVideoRecvBRSamples},
        {"Video/send jitter", r.ulVideoJitterSendDetail},
        {"Video/recv jitter", r.ulVideoJitterRecvDetail},
        {"Video/delay", r.ulVideoTimeDelay},
        {"Video/gaps between frames", r.ulVideoRecvFrameRateSamples},
        {"Video/key frame packets", r.ulIFramePktsTotalDetail},
        {"Video/send level", r.ulVideoSendLevelDetail},
        {"Video/CPU usage", r.ulCPUUsageDetail},
    };
    for (const auto& s : series) {
        // SharesOf has four entries whatever the word, so the summary must print all four classes,
        // zero shares included. A missing line gives an empty list and fails here too.
        EXPECT_EQ(Percentages(Field(s.key)), SharesOf(s.word)) << s.key << ": " << Field(s.key);
    }
    // Every sample kind was fed: no series of the call is empty.
    for (const auto& s : series) {
        // The heavy line shows the second word of the receive loss series, its classes 4 to 7. It
        // may rightly be zero when no sample of the call fell into those classes.
        if (std::string(s.key) != "Video/recv loss (heavy)") {
            EXPECT_NE(s.word, 0u) << s.key;
        }
    }
}

// The demo names classes and buckets as the series table does, in the table's order.
TEST_F(DemoSeed7, LabelsAreTheSeriesTables) {
    // The last member picks the word of the series: 0 for its first four classes, 1 for the next
    // four. Receive loss has eight classes and so appears twice.
    const struct {
        const char* key;
        const ClassSeries& series;
        int word;
    } shares[] = {
        {"Audio/send loss", kAudioSendLossSeries, 0},
        {"Video/recv loss", kRecvLossSeries, 0},
        {"Video/recv loss (heavy)", kRecvLossSeries, 1},
        {"Video/key frame packets", kIFramePacketsSeries, 0},
        {"Video/send frame rate", kSendFrameRateSeries, 0},
        {"Video/gaps between frames", kFrameIntervalSeries, 0},
        {"Video/CPU usage", kCpuUsageSeries, 0},
        {"Video/send level", kSendLevelSeries, 0},
    };
    for (const auto& s : shares) {
        std::string expected;
        // Builds the whole line as the summary should print it. Class k of a word has the name at
        // 4 * word + k, so k = 2 of word 1 takes classNames[6], and its share is byte k of that
        // same word.
        for (int k = 0; k < 4; ++k) {
            expected += std::string(k ? ", " : "") + s.series.classNames[4 * s.word + k] + ": " +
                        std::to_string(ByteOf(s_record.*s.series.words[s.word], k)) + "%";
        }
        EXPECT_EQ(Field(s.key), expected) << s.key;
    }
    // Every named bucket of a histogram line is one of its table's names.
    const std::string line = Field("Video histograms/send fps");
    // A line without samples has no "name: N%" pairs, so the walk below would stop at its first
    // search for a colon.
    ASSERT_NE(line, "(no samples)");
    // Each turn takes one name up to its ": " and then jumps past the next ", ". In "a: 5%, b: 7%"
    // the colon is at 1 and the separator at 5, so the second turn starts at 7. After the last
    // pair, at is set to the length of the line, which ends the loop.
    for (size_t at = 0; at < line.size();) {
        const size_t colon = line.find(": ", at);
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string name = line.substr(at, colon - at);
        bool known = false;
        // Only membership is checked, not order or completeness, because buckets with a zero share
        // are not printed.
        for (KEZULONG b = 0; b < kSendFrameRateHist.list->count; ++b)
            known |= name == kSendFrameRateHist.list->bucketNames[b];
        EXPECT_TRUE(known) << name;
        const size_t next = line.find(", ", colon);
        at = next == std::string::npos ? line.size() : next + 2;
    }
}

TEST_F(DemoSeed7, HistogramSharesAgreeWithTheRecord) {
    const _NewGrossReportStruct& r = s_record;
    // The bucket count also fixes how many words are read, four buckets to a word: 16 buckets take
    // 4 words and 12 take 3. It must not exceed what the record's array holds.
    const struct {
        const char* key;
        const KEZULONG* words;
        int buckets;
    } histograms[] = {
        {"Video histograms/inside send kbps", r.ulInsideVideoSendBRHist, 16},
        {"Video histograms/actual recv kbps", r.ulActualVideoRecvBRHist, 16},
        {"Video histograms/send fps", r.ulVideoSendFrameRateHist, 12},
        {"Video histograms/shown fps", r.ulVideoFrameRateHist3, 12},
        {"Video histograms/recv loss", r.ulVideoPktLossRateRecvHist, 8},
        {"Video histograms/send jitter", r.ulVideoJitterSendHist, 8},
    };
    for (const auto& h : histograms) {
        std::vector<unsigned> expected;
        unsigned total = 0;
        for (int i = 0; i < h.buckets; ++i) {
            // Bucket 6, for example, is byte 2 of words[1].
            const unsigned share = ByteOf(h.words[i / 4], i % 4);
            total += share;
            // The summary leaves out empty buckets, so they are dropped here as well; otherwise
            // the two lists could not be compared position by position.
            if (share != 0) {
                expected.push_back(share);
            }
        }
        EXPECT_GE(total, 245u) << h.key << ": the shares of a filled histogram add up to about 255";
        const std::vector<unsigned> shown = Percentages(Field(h.key));
        // This has to be fatal: the loop below indexes both lists with the same i.
        ASSERT_EQ(shown.size(), expected.size()) << h.key << ": " << Field(h.key);
        for (size_t i = 0; i < shown.size(); ++i) {
            // The record holds shares on a scale of 255 and the summary shows whole percents. A
            // share of 128 is 50.196 percent and shows as 50; rounding to the nearest whole is off
            // by at most 0.5, and the extra 0.01 absorbs floating-point error.
            EXPECT_NEAR(shown[i], expected[i] * 100.0 / 255, 0.51) << h.key << " bucket " << i;
        }
    }
}

TEST_F(DemoSeed7, ErrorBitsAreNamed) {
    const _NewGrossReportStruct& r = s_record;
    // The names run from the highest bit down: index 0 belongs to bit 7 and index 7 to bit 0, so
    // "Engine" is the lowest audio bit.
    const char* const audioNames[8] = {nullptr, nullptr,         "NoNew",     "Play",
                                       "REC",   "CreateChannel", "SelDevice", "Engine"};
    const char* const videoNames[8] = {"NoNew", "No1st", "Rmt", "Local", "Slow", "Device", "Init", "Start"};
    const auto expect = [](KEZULONG bits, const char* const(&names)[8]) {
        std::string text;
        // Joins the names from bit 7 down, because the order of the text matters to the
        // comparison. Video bits 0x81 give "NoNew, Start", and no bits at all give "none".
        for (int bit = 7; bit >= 0; --bit) {
            if ((bits >> bit) & 1) {
                text += std::string(text.empty() ? "" : ", ") + names[7 - bit];
            }
        }
        return text.empty() ? std::string("none") : text;
    };
    EXPECT_EQ(Field("Errors/audio"), expect(r.AudioErr, audioNames));
    EXPECT_EQ(Field("Errors/video"), expect(r.VideoErr, videoNames));
}

TEST(DemoRecord, SameSeedSameCallOtherSeedOtherCall) {
    // The three runs write the same file, so each record is read before the next run replaces it.
    _NewGrossReportStruct first, second, other;
    ASSERT_EQ(RunDemo("--seed 11 --seconds 20 --quiet").exitCode, 0);
    ASSERT_TRUE(ReadRecord(first));
    ASSERT_EQ(RunDemo("--seed 11 --seconds 20 --quiet").exitCode, 0);
    ASSERT_TRUE(ReadRecord(second));
    ASSERT_EQ(RunDemo("--seed 12 --seconds 20 --quiet").exitCode, 0);
    ASSERT_TRUE(ReadRecord(other));
    // The set-up times are read off the real tick counter, which may step between the two
    // readings of one alignment; everything else depends on the seed alone.
    for (_NewGrossReportStruct* r : {&first, &second, &other}) {
        r->ulAudioConnectTime = r->ulOpVideoOkTime = r->ulOpPktOkTime = 0;
    }
    // Compares the raw bytes, so every field of the record except the three cleared above has to
    // be reproducible from the seed.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof(first)), 0);
    // The set-up times are cleared in this record too, so a mere timing difference cannot make
    // this check pass.
    EXPECT_NE(std::memcmp(&first, &other, sizeof(first)), 0);
}

TEST(DemoTrace, ShowsThePhasesAndTheReportDumpOnTheConsoleAndInTheLogFile) {
    // Removes what an earlier run left, so that the line counts below speak of this run alone.
    std::remove("demo-trace.log");
    const DemoRun run = RunDemo("--seconds 10 --log demo-trace.log");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> console = LinesOf(run.err);
    const std::vector<std::string> file = LinesOf(ReadFileBytes("demo-trace.log"));
    std::vector<std::string> texts;
    size_t dumpLines = 0;
    for (const std::string& line : console) {
        ParsedLine parsed;
        // Each console line must parse, which keeps texts parallel to console, one entry per line.
        // The comparison with the log file relies on that.
        ASSERT_TRUE(ParseLine(line, parsed)) << line;
        EXPECT_TRUE(parsed.level == "ERROR" || parsed.level == "WARNING" || parsed.level == "INFO") << line;
        texts.push_back(parsed.text);
        dumpLines += parsed.text.rfind("[KEZ_REPORT_MODULE] ", 0) == 0 ? 1 : 0;
    }
    // The example configuration sets the threshold 2: the dump shows, the per-second lines
    // (level 3) do not.
    EXPECT_EQ(dumpLines, 203u);
    for (const char* phase : {"Connect", "Media", "HangUp", "GetGrossReport"}) {
        const std::string entering = std::string("[Demo] ++++++++++ Entering [") + phase + "] ++++++++++";
        const std::string exiting = std::string("[Demo] ---------- Exiting  [") + phase + "] ----------";
        // Exactly one: a phase that is skipped fails, and so does one that is entered twice.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), entering), 1) << phase;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), exiting), 1) << phase;
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("[Net] second "), std::string::npos) << "a level-3 line passed: " << text;
    }
    // The file has the same lines.
    ASSERT_EQ(file.size(), console.size());
    for (size_t i = 0; i < file.size(); ++i) {
        ParsedLine parsed;
        ASSERT_TRUE(ParseLine(file[i], parsed)) << file[i];
        // Only the text part is compared; the other parts of a line may differ between console and
        // file.
        EXPECT_EQ(parsed.text, texts[i]);
    }
    // And the summary still comes on standard output.
    const std::vector<std::string> summary = LinesOf(run.out);
    ASSERT_GE(summary.size(), 2u);
    // With the trace on, an empty line comes before the heading. In a quiet run the heading is the
    // very first line.
    EXPECT_EQ(summary[0], "");
    EXPECT_EQ(summary[1].rfind("Call report: 10 s simulated", 0), 0u) << summary[1];
}

TEST(DemoOptions, ShapeTheCall) {
    // Each case runs the demo with its own arguments and hands the record and the standard output
    // to its check. A new option can be covered by adding a row.
    const struct {
        const char* arguments;
        std::function<void(const _NewGrossReportStruct&, const std::string&)> check;
    } cases[] = {
        {"--seconds 10 --quiet",
         [](const _NewGrossReportStruct& r, const std::string& out) {
             EXPECT_NE(out.find("Call report: 10 s simulated"), std::string::npos);
             // With audio connected after 400 ms, 50 * 9600 / 1000 = 480 packets are expected,
             // within 5.
             EXPECT_NEAR(static_cast<double>(r.ulAudioPacketsSend), 50.0 * (10000 - r.ulAudioConnectTime) / 1000, 5);
         }},
        {"--loss 0 --seconds 20 --quiet",
         [](const _NewGrossReportStruct& r, const std::string& out) {
             EXPECT_NE(out.find("0 loss bursts"), std::string::npos);
             // 0x64 is 100 in the top byte, which holds the share of the first class; the other
             // three classes are 0.
             EXPECT_EQ(r.ulAudioPacketLossRateSend, 0x64000000u);  // all in the first class
             EXPECT_EQ(r.ulVideoPktLossRateRecvDetail, 0x64000000u);
             EXPECT_EQ(r.ucVideoPktLossRateRecvAvg, 0u);
         }},
        {"--loss=20 --seconds 20 --quiet",
         [](const _NewGrossReportStruct& r, const std::string&) {
             // The first class holds the lowest loss, so at 20 percent loss some samples must have
             // left it.
             EXPECT_LT(ByteOf(r.ulAudioPacketLossRateSend, 0), 100u);
             EXPECT_GT(r.ucVideoPktLossRateRecvAvg, 2u);
         }},
        {"--fps 30 --seconds 20 --quiet",
         [](const _NewGrossReportStruct& r, const std::string&) {
             // The two upper classes together must hold every sample. The next check asks that the
             // top one is really used, since the sum alone would also be met by the class below
             // it.
             EXPECT_EQ(ByteOf(r.ulVideoSendFrameRateDetail, 3) + ByteOf(r.ulVideoSendFrameRateDetail, 2), 100u);
             EXPECT_GT(ByteOf(r.ulVideoSendFrameRateDetail, 3), 0u) << "30 fps is over 15 fps";
         }},
        {"--jitter 200 --seconds 20 --quiet",
         [](const _NewGrossReportStruct& r, const std::string&) {
             EXPECT_EQ(ByteOf(r.ulAudioJitterSend, 3), 100u) << "every second over 100 ms";
         }},
    };
    for (const auto& c : cases) {
        // Adds the arguments to the message of any failure in this turn, including those raised
        // inside the check function.
        SCOPED_TRACE(c.arguments);
        const DemoRun run = RunDemo(c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        _NewGrossReportStruct record;
        ASSERT_TRUE(ReadRecord(record));
        c.check(record, run.out);
    }
}

// Every argument error is one line in the tools' common form, and nothing runs.
TEST(DemoOptions, BadOptionsGetAClearMessageAndExitCode2) {
    // Each message is a fragment to be found in the error line, not the full text. The rows cover
    // an unknown option, a missing value, values just outside the range, trailing characters, a
    // value given to a flag and stray arguments. 4294967296 is 2 to the power 32, one more than 32
    // bits can hold. After a bare "--" the word --seed counts as a plain argument, no longer as an
    // option.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--bogus", "unknown option --bogus"},
        {"--seconds", "--seconds needs N"},
        {"--seconds 0", "--seconds takes a whole number from 1 to 3600, not '0'"},
        {"--seconds 12x", "not '12x'"},
        {"--seconds -5", "not '-5'"},
        {"--loss 51", "--loss takes a whole number from 0 to 50"},
        {"--fps=0", "--fps takes a whole number from 1 to 60"},
        {"--seed 4294967296", "--seed takes a whole number"},
        {"--quiet=1", "--quiet takes no value"},
        {"--help=1", "--help takes no value"},
        {"--log", "--log needs FILE"},
        {"extra", "unexpected argument 'extra'"},
        {"--quiet -- --seed 3", "unexpected argument '--seed'"},
        {"--fleet 0", "--fleet takes a whole number from 1 to 100000000"},
        {"--days 367", "--days takes a whole number from 1 to 366"},
        {"--out=", "--out needs a file name"},
    };
    for (const auto& c : cases) {
        const DemoRun run = RunDemo(c.arguments);
        // 2 stands for wrong arguments; a run that fails later, for instance on a file it cannot
        // create, ends with 1.
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        const std::vector<std::string> lines = LinesOf(run.err);
        // Must be fatal, as the checks below read lines[0].
        ASSERT_EQ(lines.size(), 1u) << c.arguments << ": " << run.err;
        EXPECT_EQ(lines[0].rfind("kez-demo: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.arguments << ": " << lines[0];
        EXPECT_TRUE(EndsWith(lines[0], " (try --help)")) << lines[0];
        // No summary on standard output shows that the call was not run.
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

// What --help lists is what the demo takes, as "--name VALUE" and as "--name=VALUE".
TEST(DemoOptions, EveryOptionInHelpIsAccepted) {
    const DemoRun help = RunDemo("--help");
    ASSERT_EQ(help.exitCode, 0) << help.err;
    // A value to try for each placeholder the help text uses. at() throws for a placeholder that
    // is not listed, so an option with a new one needs an entry here; FILE is handled apart.
    const std::map<std::string, std::string> values = {{"N", "3"}, {"P", "1"}, {"MS", "5"}, {"D", "1"}};
    // Matches a help row: exactly two spaces, a long option and perhaps a placeholder in capitals.
    // "  --seconds N" gives the name "--seconds" and the value name "N". Other lines of the help
    // text do not match and are skipped.
    const std::regex row(R"(^  (--[a-z-]+)(?: ([A-Z]+))?)");
    std::vector<std::string> seen;
    for (const std::string& line : LinesOf(help.out)) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        const std::string name = m[1], valueName = m[2];
        seen.push_back(name);
        std::vector<std::string> forms = {name};
        // An option without a placeholder is tried bare, once. One with a placeholder is tried in
        // both spellings, such as "--seconds 3" and "--seconds=3".
        if (!valueName.empty()) {
            // A file name of its own for each run; a fleet goes to a new file only.
            const std::string value = valueName == "FILE" ? "help-" + name.substr(2) + ".out" : values.at(valueName);
            forms = {name + " " + value, name + "=" + value};
        }
        for (const std::string& form : forms) {
            SCOPED_TRACE(form);
            // Both spellings use the same file name, and a fleet refuses a file that exists, so
            // the second form would fail without this. For options that write no such file the
            // removal fails without effect.
            std::remove(("help-" + name.substr(2) + ".out").c_str());
            // The name must be the one removed above, which is "help-fleet.out" for --fleet.
            const std::string extra = name == "--fleet" ? " --out help-fleet.out" : "";
            // The option under test comes after --seconds and --quiet, so when it is one of these
            // it is given twice, which the demo has to accept too.
            const DemoRun run = RunDemo("--seconds 2 --quiet " + form + extra);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err.find("try --help"), std::string::npos) << run.err;
            EXPECT_NE(run.out, "");
        }
    }
    // Guards the loop above: if the layout of the help text changed, the pattern would match
    // nothing and the loop would pass without a single run.
    for (const char* listed : {"--seconds", "--fleet", "--out", "--quiet", "--help", "--version"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), listed), seen.end()) << listed << " is not in --help";
    }
    EXPECT_EQ(RunDemo("--version").out.rfind("kez-demo ", 0), 0u);
}

TEST(DemoOptions, HelpAndAnUnopenableLogFile) {
    const DemoRun help = RunDemo("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--seconds", "--seed", "--loss", "--jitter", "--fps", "--log", "--quiet", "--help",
                               "--version", "--out", "--fleet", "--days", "--threads"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // A folder where the file would be: missing folders of a log's path are made, so that
    // no longer fails.
    const DemoRun badLog = RunDemo("--quiet --log .");
    EXPECT_EQ(badLog.exitCode, 1);
    EXPECT_NE(badLog.err.find("cannot open log file"), std::string::npos) << badLog.err;
}

struct FleetCall {
    kez::host::CallInfo info;
    _NewGrossReportStruct record;
};

// Walks through the file frame by frame; the decoder reports the size of each, and the next frame
// starts right behind it. An empty file gives an empty list.
std::vector<FleetCall> ReadFleet(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    std::vector<FleetCall> calls;
    for (std::size_t at = 0; at < bytes.size();) {
        FleetCall c;
        unsigned char record[kez::host::kCallRecordSize];
        std::size_t size = 0;
        auto status = kez::host::DecodeCallFrame(reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                                 bytes.size() - at, size, record, c.info);
        EXPECT_EQ(status, kez::host::FrameStatus::Whole) << "at byte " << at;
        // Without a whole frame there is no size to step by, so reading stops. The calls decoded
        // so far are still returned, and the expectation above has already marked the test as
        // failed.
        if (status != kez::host::FrameStatus::Whole) break;
        // The count is the size of the byte buffer, so kCallRecordSize must not be larger than the
        // record structure.
        std::memcpy(&c.record, record, sizeof record);
        calls.push_back(c);
        at += size;
    }
    return calls;
}

TEST(DemoFleet, TheSameForASeedWhateverTheThreadsSpreadAndCarryingItsRegression) {
    // A fleet is refused when its file exists, so leftovers of an earlier run would make the runs
    // below fail.
    std::remove("fleet-a.calls");
    std::remove("fleet-b.calls");
    std::remove("fleet-c.calls");
    // The first two runs differ only in the number of threads, the third differs from the second
    // only in its seed. That way each comparison below tests one influence.
    ASSERT_EQ(RunDemo("--fleet 2000 --days 3 --seed 5 --threads 1 --out fleet-a.calls").exitCode, 0);
    ASSERT_EQ(RunDemo("--fleet 2000 --days 3 --seed 5 --threads 4 --out fleet-b.calls").exitCode, 0);
    ASSERT_EQ(RunDemo("--fleet 2000 --days 3 --seed 6 --threads 4 --out fleet-c.calls").exitCode, 0);
    // Compared whole: a difference of one byte is a fault, and a dump of the files helps nobody.
    EXPECT_TRUE(ReadFileBytes("fleet-a.calls") == ReadFileBytes("fleet-b.calls")) << "one thread and four differ";
    EXPECT_TRUE(ReadFileBytes("fleet-a.calls") != ReadFileBytes("fleet-c.calls")) << "seeds 5 and 6 agree";

    const std::vector<FleetCall> calls = ReadFleet("fleet-a.calls");
    ASSERT_EQ(calls.size(), 2000u);
    std::set<std::string> ids, versions, platforms, regions, networks;
    // Mean video receive loss of cellular calls, per version.
    std::map<std::string, std::pair<double, int>> cellularLoss;
    // Start times are in milliseconds, and 86400000 of them make a day. The three days of --days 3
    // form a half-open range: first is allowed, last is not.
    const int64_t first = 1767225600000, last = first + 3 * 86400000ll;
    for (const FleetCall& c : calls) {
        ids.insert(c.info.callId);
        versions.insert(c.info.clientVersion);
        platforms.insert(c.info.platform);
        regions.insert(c.info.region);
        networks.insert(c.info.network);
        EXPECT_GE(c.info.startUtcMs, first);
        EXPECT_LT(c.info.startUtcMs, last);
        EXPECT_GE(c.info.durationMs, 5000u);
        EXPECT_GT(c.record.ulAudioPacketsRecv, 0u) << c.info.callId;
        if (c.info.network == "cellular") {
            // The pair holds the sum and the count. operator[] creates it as zeros at the first
            // cellular call of a version.
            cellularLoss[c.info.clientVersion].first += c.record.ucVideoPktLossRateRecvAvg;
            cellularLoss[c.info.clientVersion].second += 1;
        }
    }
    // The set drops duplicates, so equal sizes mean that no call id occurs twice.
    EXPECT_EQ(ids.size(), calls.size());
    EXPECT_GE(versions.size(), 4u);
    EXPECT_EQ(platforms.size(), 5u);
    EXPECT_EQ(regions.size(), 4u);
    EXPECT_EQ(networks, (std::set<std::string>{"cellular", "wifi", "wired"}));
    // Called for versions that have at least one cellular call, and for 5.3.0. If that version had
    // none, the result would be 0.0 / 0, not a number, and the comparison below would fail as it
    // should.
    const auto mean = [&](const std::string& v) { return cellularLoss[v].first / cellularLoss[v].second; };
    for (const auto& v : cellularLoss) {
        if (v.first != "5.3.0") {
            // Version 5.3.0 carries the regression: its mean loss on cellular must be more than
            // three times that of each other version seen there.
            EXPECT_GT(mean("5.3.0"), 3 * mean(v.first)) << v.first;
        }
    }

    // A fleet goes to a new file only: an existing one is left as it was.
    const DemoRun again = RunDemo("--fleet 10 --out fleet-a.calls");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    // The second file was found equal to the first above, so it serves as the copy of what the
    // first held before the refused run.
    EXPECT_TRUE(ReadFileBytes("fleet-a.calls") == ReadFileBytes("fleet-b.calls")) << "the refused run changed the file";
}

TEST(DemoOptions, OutNamesTheRecordFile) {
    // Ensures that the size checked below belongs to a file this run has written.
    std::remove("named.bin");
    const DemoRun named = RunDemo("--quiet --seconds 5 --out named.bin");
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(ReadFileBytes("named.bin").size(), sizeof(_NewGrossReportStruct));
    const std::string first = LinesOf(named.out).at(0);
    EXPECT_EQ(first.rfind("Call report: 5 s simulated", 0), 0u) << first;
    EXPECT_TRUE(EndsWith(first, "; record written to named.bin")) << first;
    // The folder does not exist, and --out does not create it, unlike the path of a log file.
    const DemoRun bad = RunDemo("--quiet --seconds 5 --out no-such-dir/named.bin");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("cannot create no-such-dir/named.bin"), std::string::npos) << bad.err;
}

#if !defined(_WIN32)
// A file name reaches the terminal in every message; its controls must not drive it.
TEST(DemoOptions, FileNamesAreShownWithTheirControlsEscaped) {
    // The first form holds real control bytes: the sequence from ESC ] to BEL sets a terminal's
    // window title, and ESC [ 2 J clears the screen. The second form is what must be printed, with
    // a visible backslash, x and two hex digits for each control byte. Windows does not allow such
    // characters in file names, so the test is left out there.
    const std::string name = "esc\x1b]0;owned\x07\x1b[2J", shown = "esc\\x1b]0;owned\\x07\\x1b[2J";
    std::remove((name + ".bin").c_str());
    std::remove((name + ".calls").c_str());
    // The order matters: the third case creates the fleet file and the fourth needs it to be there
    // to be refused.
    const struct {
        std::string arguments;
        int exitCode;
        bool toStderr;
        std::string message;
    } cases[] = {
        {"--quiet --seconds 5 --out '" + name + ".bin'", 0, false, "; record written to " + shown + ".bin"},
        {"--quiet --seconds 5 --out 'no-such-dir/" + name + ".bin'", 1, true, "cannot create no-such-dir/" + shown},
        {"--fleet 10 --out '" + name + ".calls'", 0, false, "written to " + shown + ".calls"},
        {"--fleet 10 --out '" + name + ".calls'", 1, true, shown + ".calls exists already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DemoRun run = RunDemo(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // The message is looked for in the stream where it belongs: errors on standard error, the
        // summary on standard output.
        EXPECT_NE((c.toStderr ? run.err : run.out).find(c.message), std::string::npos) << run.out << run.err;
        // Neither stream may hold a raw ESC or BEL byte, whichever of the two carried the message.
        EXPECT_EQ((run.out + run.err).find_first_of("\x1b\x07"), std::string::npos);
    }
    std::remove((name + ".bin").c_str());
    std::remove((name + ".calls").c_str());
}
#endif

}  // namespace
