// The calls table: its names, its types per engine, and the NULL rules, from records built
// member by member.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report_records.h"

#include "db_loader.h"
#include "table_schema.h"

namespace kez::report {
namespace {

// Checks how records turn into rows of the calls table: column names, table definitions for three
// engines, which values become NULL, and the tab-separated text. Row decodes a record, judges it
// and turns both into values in column order. Rows carry no names, so ColumnIndex finds a value by
// the position of its name in TableColumns. The call id is fixed at position 0, and tests read
// row[0] on that basis.
std::size_t ColumnIndex(const std::string& name) {
    const std::vector<Column>& cols = TableColumns();
    for (std::size_t k = 0; k < cols.size(); ++k)
        if (cols[k].name == name) return k;
    // The failure is recorded without stopping the test, and index 0 lets the caller go on with a
    // valid position.
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// A null call stands for a bare record, which takes its id from the text input#1. CallRow is given
// the addresses of rec and verdict, which live only until this function returns.
std::vector<Value> Row(const _NewGrossReportStruct& r, const kez::host::CallInfo* call = nullptr) {
    DecodedRecord rec = DecodeRecord(reinterpret_cast<const unsigned char*>(&r), 0, 0);
    Verdict verdict = Judge(rec);
    std::vector<Value> row;
    RowValues(CallRow{call, "input#1", &rec, &verdict}, row);
    return row;
}

// A record with call data in it, nothing else measured.
_NewGrossReportStruct Base() {
    _NewGrossReportStruct r;
    std::memset(&r, 0, sizeof r);
    // This one count makes the record one with call data. In an all-zero record even a packet
    // counter is NULL, so the cases that expect a measured 0 could not be tested on it.
    r.ulAudioPacketsRecv = 100;
    return r;
}

TEST(TableSchema, NamesAreUniqueSnakeCaseAndEveryEngineHasATypeForEach) {
    std::set<std::string> seen;
    // Lower-case words of letters and digits joined by single underscores, a letter first.
    auto snake = [](const std::string& n) {
        if (n.empty() || n[0] < 'a' || n[0] > 'z' || n.back() == '_' || n.find("__") != std::string::npos) return false;
        for (char ch : n)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) return false;
        return true;
    };
    for (const Column& c : TableColumns()) {
        // insert reports false for a name that is already in the set, so a duplicate column fails
        // here.
        EXPECT_TRUE(seen.insert(c.name).second) << c.name;
        EXPECT_TRUE(snake(c.name)) << c.name;
        EXPECT_FALSE(c.about.empty()) << c.name;
    }
    EXPECT_EQ(TableColumns().front().name, "call_id");
    for (Engine e : {Engine::Sqlite, Engine::Postgresql, Engine::Clickhouse}) {
        std::string ddl = TableDdl(e, "fleet", "two");
        // The spaces on both sides match the whole name, so a column is not taken as present
        // because a longer name contains it.
        for (const Column& c : TableColumns()) EXPECT_THAT(ddl, ::testing::HasSubstr(" " + c.name + " ")) << c.name;
    }
    // The third argument names the ClickHouse cluster. With it comes a Distributed table over
    // calls_local, its rows spread by a hash of call_id; without it there is none.
    EXPECT_THAT(TableDdl(Engine::Clickhouse, "fleet", "two"),
                ::testing::HasSubstr("Distributed(two, fleet, calls_local, cityHash64(call_id))"));
    EXPECT_THAT(TableDdl(Engine::Clickhouse, "fleet"), ::testing::Not(::testing::HasSubstr("Distributed")));
}

TEST(TableSchema, NullWhereTheRecordSaysNothingWasMeasured) {
    struct Case {
        const char* what;
        void (*set)(_NewGrossReportStruct&);
        const char* column;
        bool null;
        int64_t value;
    };
    // Several columns come up both with and without samples, so that a measured 0 and NULL stay
    // apart. 0x3C1E0A00 stands for 60, 30, 10 and 0 percent, and 0x28000A32 for 40, 0, 10 and 50.
    // Where null is true, the value given in the case is not looked at.
    const Case cases[] = {
        {"a connect time of 0: never connected", [](_NewGrossReportStruct&) {}, "audio_connected_after_ms", true, 0},
        {"a connect time", [](_NewGrossReportStruct& r) { r.ulAudioConnectTime = 420; }, "audio_connected_after_ms",
         false, 420},
        {"a width of 0", [](_NewGrossReportStruct&) {}, "video_width", true, 0},
        {"a share word with no samples", [](_NewGrossReportStruct&) {}, "audio_send_jitter_at_least_101_ms_pct", true,
         0},
        {"a share word's class", [](_NewGrossReportStruct& r) { r.ulAudioJitterSend = 0x3C1E0A00; },
         "audio_send_jitter_31_to_50_ms_pct", false, 30},
        {"a share word's empty class is 0, not NULL",
         [](_NewGrossReportStruct& r) { r.ulAudioJitterSend = 0x3C1E0A00; }, "audio_send_jitter_at_least_101_ms_pct",
         false, 0},
        {"the verdict's figure over 100 ms", [](_NewGrossReportStruct& r) { r.ulAudioJitterSend = 0x28000A32; },
         "audio_send_jitter_over_100_ms_pct", false, 50},
        {"the verdict's figure with no samples", [](_NewGrossReportStruct&) {}, "audio_send_jitter_over_100_ms_pct",
         true, 0},
        // Receive loss spans two words: samples all in the first leave the second measured.
        {"receive loss classes 5-8 beside samples in 1-4",
         [](_NewGrossReportStruct& r) { r.ulVideoPktLossRateRecvDetail = 0x64000000; },
         "video_receive_loss_at_least_71pct_pct", false, 0},
        {"receive loss with no samples", [](_NewGrossReportStruct&) {}, "video_receive_loss_at_least_71pct_pct", true,
         0},
        {"a mean over an empty histogram", [](_NewGrossReportStruct&) {}, "mean_video_receive_loss_pct", true, 0},
        {"a mean over samples", [](_NewGrossReportStruct& r) { r.ulVideoPktLossRateRecvHist[0] = 0xFF000000; },
         "mean_video_receive_loss_pct", false, 0},
        {"a counter of 0 is a count", [](_NewGrossReportStruct&) {}, "video_packets_received", false, 0},
        {"error bits of 0 are none", [](_NewGrossReportStruct&) {}, "audio_error_bits", false, 0},
        {"a flag of the verdict", [](_NewGrossReportStruct& r) { r.ulAudioConnectTime = 5000; },
         "bad_audio_connected_after", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _NewGrossReportStruct r = Base();
        c.set(r);
        const std::vector<Value> row = Row(r);
        const Value& v = row[ColumnIndex(c.column)];
        EXPECT_EQ(v.kind == Value::Null, c.null);
        // The number is compared only for Int values. A case whose column holds another kind
        // checks no more than that it is not NULL.
        if (!c.null && v.kind == Value::Int) {
            EXPECT_EQ(v.i, c.value);
        }
    }
    // A histogram's buckets are percents to 0.1.
    _NewGrossReportStruct r = Base();
    // 0x80 and 0x7F are 128 and 127 of 255, or 50.196 and 49.804 percent, which round to 50.2 and
    // 49.8.
    r.ulVideoPktLossRateRecvHist[0] = 0x807F0000;
    std::vector<Value> row = Row(r);
    EXPECT_DOUBLE_EQ(row[ColumnIndex("video_receive_loss_hist_0pct_pct")].r, 50.2);
    EXPECT_DOUBLE_EQ(row[ColumnIndex("video_receive_loss_hist_1_to_3pct_pct")].r, 49.8);
}

TEST(TableSchema, ARecordWithoutCallDataKeepsOnlyTheCallAndTheVerdict) {
    _NewGrossReportStruct r;
    std::memset(&r, 0, sizeof r);
    kez::host::CallInfo call;
    call.callId = "c1";
    // 1767225600 seconds after the start of 1970 is the first instant of 2026 in UTC. The last
    // three digits are milliseconds, which the text form keeps.
    call.startUtcMs = 1767225600123;
    call.durationMs = 61500;
    call.tags = {{"room", "a\"b"}};
    std::vector<Value> row = Row(r, &call);
    EXPECT_EQ(row[ColumnIndex("verdict")].t, "no data");
    EXPECT_EQ(row[ColumnIndex("start_utc")].t, "2026-01-01 00:00:00.123");
    EXPECT_DOUBLE_EQ(row[ColumnIndex("duration_s")].r, 61.5);
    EXPECT_EQ(row[ColumnIndex("tags")].t, "{\"room\":\"a\\\"b\"}");
    EXPECT_EQ(row[ColumnIndex("video_packets_received")].kind, Value::Null);
    EXPECT_EQ(row[ColumnIndex("audio_error_bits")].kind, Value::Null);
    // The flags belong to the verdict, so this one reads 0 while the error bits themselves are
    // NULL.
    EXPECT_EQ(row[ColumnIndex("bad_audio_error_bits")].i, 0);
    // A bare record: its id from the input, the call's facts NULL.
    row = Row(Base());
    EXPECT_EQ(row[0].t, "input#1");
    EXPECT_EQ(row[ColumnIndex("start_utc")].kind, Value::Null);
    EXPECT_EQ(row[ColumnIndex("tags")].kind, Value::Null);
}

// A call file's texts are anyone's bytes; every engine's text column takes well-formed UTF-8
// without NUL (PostgreSQL refuses the whole COPY otherwise), and tags stay valid JSON.
TEST(TableSchema, CallTextsAreWellFormedInEveryColumn) {
    const std::string fffd = "\xEF\xBF\xBD";
    kez::host::CallInfo call;
    // The length is given because the text holds a NUL, where a plain literal would be cut. 0xFF
    // and the NUL each become U+FFFD, while ESC is valid UTF-8 and stays.
    call.callId = std::string("id\xFF\0\x1b", 5);
    call.clientVersion = "5.\xC0";
    call.platform = "linux";
    // An encoded surrogate is not valid UTF-8; its three bytes give three replacement characters.
    call.region = "eu\xED\xA0\x80";
    call.network = "wifi \xC3\xA9";
    call.tags = {{"k\xFE", "v\"\x1b\xC2\x9B\xE2\x82"}};
    const std::vector<Value> row = Row(Base(), &call);
    EXPECT_EQ(row[0].t, "id" + fffd + fffd + "\x1b");
    EXPECT_EQ(row[ColumnIndex("client_version")].t, "5." + fffd);
    EXPECT_EQ(row[ColumnIndex("platform")].t, "linux");
    EXPECT_EQ(row[ColumnIndex("region")].t, "eu" + fffd + fffd + fffd);
    EXPECT_EQ(row[ColumnIndex("network")].t, "wifi \xC3\xA9");
    EXPECT_EQ(row[ColumnIndex("tags")].t, "{\"k" + fffd + "\":\"v\\\"\\u001b\\u009b" + fffd + fffd + "\"}");
    // A bare record's id holds the input's name, which need not be UTF-8 either.
    DecodedRecord rec = DecodeRecord(std::vector<unsigned char>(kRecordSize).data(), 0, 0);
    Verdict verdict = Judge(rec);
    std::vector<Value> bare;
    RowValues(CallRow{nullptr, "calls\x80.bin#1", &rec, &verdict}, bare);
    EXPECT_EQ(bare[0].t, "calls" + fffd + ".bin#1");
}

TEST(TableSchema, TabSeparatedRowsEscapeWhatWouldSplitThem) {
    // Values start as NULL, written as \N, so only the columns under test are filled in.
    std::vector<Value> row(TableColumns().size());
    row[0].kind = Value::Text;
    row[0].t = "a\tb\\c\nd";
    row[ColumnIndex("start_utc")].kind = Value::Text;
    row[ColumnIndex("start_utc")].t = "2026-01-01 00:00:00.123";
    row[ColumnIndex("duration_s")].kind = Value::Real;
    row[ColumnIndex("duration_s")].r = 61.5;
    std::string line;
    // With true, the start time is written in whole seconds: the value holds .123 and the line
    // does not.
    AppendTsvRow(row, true, line);
    EXPECT_THAT(line, ::testing::StartsWith("a\\tb\\\\c\\nd\t2026-01-01 00:00:00\t61.5\t\\N\t"));
    // A tab inside a text is written as a backslash and a t, so the raw tabs left are separators,
    // one fewer than the columns.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t') + 1, long(TableColumns().size()));
    EXPECT_EQ(line.back(), '\n');

    // Numbers as the engines read them back exactly.
    const struct {
        double real;
        const char* text;
    } reals[] = {{0.1, "0.1"}, {100, "100"}, {-2.25, "-2.25"}, {61.005, "61.005"}, {1.0 / 3, "0.333333333333333"},
                 {0, "0"}};
    for (const auto& c : reals) {
        row[ColumnIndex("duration_s")].r = c.real;
        // AppendTsvRow adds to the string it is given, so the line is emptied before each row. The
        // tab and \N expected after the number pin where its text ends.
        line.clear();
        AppendTsvRow(row, true, line);
        EXPECT_THAT(line, ::testing::HasSubstr("\t" + std::string(c.text) + "\t\\N")) << c.real;
    }
    row[ColumnIndex("audio_connected_after_ms")].kind = Value::Int;
    // The smallest value is written as a subtraction because 9223372036854775808 does not fit in a
    // signed 64-bit type.
    for (int64_t i : {int64_t(0), int64_t(-1), int64_t(9223372036854775807), int64_t(-9223372036854775807 - 1)}) {
        row[ColumnIndex("audio_connected_after_ms")].i = i;
        line.clear();
        AppendTsvRow(row, false, line);
        EXPECT_THAT(line, ::testing::HasSubstr("\t" + std::to_string(i) + "\t")) << i;
    }
}

}  // namespace
}  // namespace kez::report
