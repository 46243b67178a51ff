/*
 * Turns one decoded call with its verdict into a row of typed values, and writes the CREATE TABLE
 * text those rows fit for SQLite, PostgreSQL and ClickHouse. One schema, built on first use and
 * then shared, pairs each column's name, type and description with a function that extracts its
 * value, so rows and table definition keep the same column order. For each row, Context first
 * works out which decoded fields were not measured; ValueOf then resets a value to NULL and runs
 * the column's extractor, which fills it only when there is something to report. A caller wanting
 * a few columns looks up their positions by name first and passes those.
 */
#include "table_schema.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>

#include "report/class_series.h"
#include "json_writer.h"
#include "outside_text.h"
#include "utc_time.h"
#include "report/report_codes.h"

namespace kez::report {

namespace {

// What an extractor may look at for one row. It points at the caller's row, so it must not outlive
// the call that made it.
struct RowContext {
    const CallRow* row;
    bool noData;                    // the record holds no call data: nothing of it was measured
    // Indexed by decoded field, not by column: one field can feed many columns, and they share its
    // flag.
    std::vector<char> notMeasured;  // per decoded field
};

using Extract = std::function<void(const RowContext&, Value&)>;

// Two index spaces meet here. columns, extract and ofRecord run in parallel by column; emptyWhen
// and zeroIsNull run by decoded field. Mixing the two reads the wrong entry without any error.
struct Schema {
    std::vector<Column> columns;
    std::vector<Extract> extract;
    // Per decoded field, the decoded fields whose all-zero words mean that it was not
    // measured (its own words for a share word or a histogram, its histogram for a mean),
    // or whether 0 means that.
    std::vector<std::vector<std::size_t>> emptyWhen;
    // char rather than bool, as vector<bool> packs its elements into bits.
    std::vector<char> zeroIsNull;
    std::vector<char> ofRecord;             // per column: a value of the record or a figure from it
    std::vector<std::string> limitColumns;  // per check of the verdict
};

// Makes a column name from a title: letters and digits in lower case, any other run of characters
// as one underscore, none at either end. "0.5-1 %" becomes 0p5_to_1_pct: the point stands between
// digits, the hyphen follows one, and the space gives the underscore before pct. A hyphen that
// does not follow a digit is a plain separator. The casts to unsigned char are needed because the
// ctype functions are undefined for negative values.
std::string Snake(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            out += "pct";
        } else if (c == '.' && i > 0 && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                   std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += 'p';  // 5.1 fps: 5p1_fps
        } else if (c == '-' && i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))) {
            out += "_to_";
        } else if (std::isalnum(c)) {
            out += char(std::tolower(c));
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// The unit at the end of a column's name.
std::string UnitSuffix(const std::string& unit) {
    // The byte units are spelled out because Snake would lower-case them to b and b_s, which read
    // as bits. Other units go through Snake, so "ms" gives _ms.
    if (unit.empty()) return "";
    if (unit == "%") return "_pct";
    if (unit == "B/s") return "_bytes_per_s";
    if (unit == "B") return "_bytes";
    return "_" + Snake(unit);
}

// A class or bucket name carries its unit already ("at most 30 ms").
std::string ShareName(const std::string& title, const std::string& range) {
    return Snake(title) + "_" + Snake(range) + "_pct";
}

void Int(Value& v, int64_t i) {
    v.kind = Value::Int;
    v.i = i;
}

// True also for a field without raw words.
bool AllZero(const DecodedField& f) {
    for (uint32_t w : f.raw)
        if (w) return false;
    return true;
}

// Year first and zero-padded, so that for four-digit years the texts sort in time order even where
// the column is plain text. tm_year counts from 1900 and tm_mon from 0, hence the additions.
std::string Iso(int64_t ms) {
    std::tm tm;
    const int frac = BreakDownUtc(ms, tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
    return buf;
}

// Only the members of the record where 0 cannot be a reading: a milestone that never came,
// a size or frequency never reported, a mean over no samples.
const char* const kZeroIsNotMeasured[] = {"ulAudioConnectTime", "ulOpVideoOkTime", "ulOwnVideoOkTime",
                                          "ulOpPktOkTime",      "ulWidth",         "ulHeight",
                                          "ucCPUFreq",          "ucAudioBRAvg"};
// Means over the samples of a histogram that the histogram series does not name.
const char* const kMeanOfHistogram[][2] = {{"ucVideoPktLossRateRecvAvg", "ulVideoPktLossRateRecvHist"},
                                           {"ucVideoPktLossRateSendAvg", "ulVideoPktLossRateSendHist"}};

// The order of the add calls is the column order of the table and of every row. Extractors are
// kept after this function returns, so they capture indexes, limits and helpers by value; only add
// itself, used just in here, captures by reference.
Schema Build() {
    Schema s;
    // add stores the value this has at the time of the call. It turns true after the call's own
    // facts and the verdict, so each column added from then on counts as coming from the record.
    bool ofRecord = false;
    auto add = [&s, &ofRecord](std::string name, ColumnType type, std::string about, Extract e) {
        s.columns.push_back({std::move(name), type, std::move(about)});
        s.extract.push_back(std::move(e));
        s.ofRecord.push_back(ofRecord);
    };
    using C = const RowContext&;
    // Returning without touching v leaves the NULL that ValueOf put there; the other extractors
    // for call facts rely on the same.
    auto text = [](C c, Value& v, std::string kez::host::CallInfo::*m) {
        if (!c.row->call) return;
        v.kind = Value::Text;
        v.t = WellFormedText(c.row->call->*m);
    };
    add("call_id", ColumnType::Text, "the call's id; for a bare record the input's name and the record's number",
        [](C c, Value& v) {
            // Set for framed and bare records alike: this column is the key and is declared as not
            // nullable.
            v.kind = Value::Text;
            // The texts of a call file (and a file name) are anyone's bytes; every engine's text
            // column takes well-formed UTF-8.
            v.t = WellFormedText(c.row->call ? c.row->call->callId : c.row->bareId);
        });
    add("start_utc", ColumnType::Timestamp, "when the call started, UTC; NULL for a bare record", [](C c, Value& v) {
        if (!c.row->call) return;
        v.kind = Value::Text;
        v.t = Iso(c.row->call->startUtcMs);
    });
    add("duration_s", ColumnType::Real, "the call's length in seconds; NULL for a bare record", [](C c, Value& v) {
        if (!c.row->call) return;
        v.kind = Value::Real;
        v.r = c.row->call->durationMs / 1000.0;
    });
    add("client_version", ColumnType::Text, "NULL for a bare record",
        [text](C c, Value& v) { text(c, v, &kez::host::CallInfo::clientVersion); });
    add("platform", ColumnType::Text, "NULL for a bare record",
        [text](C c, Value& v) { text(c, v, &kez::host::CallInfo::platform); });
    add("region", ColumnType::Text, "NULL for a bare record",
        [text](C c, Value& v) { text(c, v, &kez::host::CallInfo::region); });
    add("network", ColumnType::Text, "NULL for a bare record",
        [text](C c, Value& v) { text(c, v, &kez::host::CallInfo::network); });
    add("tags", ColumnType::Text, "the call's tags as a JSON object of texts; NULL for a bare record",
        [](C c, Value& v) {
            if (!c.row->call) return;
            v.kind = Value::Text;
            v.t = "{";
            // The opening brace is already in the text, so a size above 1 means that a tag came
            // before and a comma is due. A call without tags gives {} and not NULL.
            for (const auto& tag : c.row->call->tags)
                v.t += (v.t.size() > 1 ? "," : "") + JsonString(tag.first) + ":" + JsonString(tag.second);
            v.t += "}";
        });

    add("verdict", ColumnType::Text, "good, bad or no data, by the report tool's verdict", [](C c, Value& v) {
        v.kind = Value::Text;
        v.t = c.row->verdict->StatusName();
    });
    add("verdict_reasons", ColumnType::Text, "the verdict's findings, as the report tool words them; NULL when none",
        [](C c, Value& v) {
            // No findings gives NULL rather than an empty text. Otherwise the findings are
            // appended to v.t, which works because ValueOf has cleared what the previous row left
            // there.
            if (c.row->verdict->findings.empty()) return;
            v.kind = Value::Text;
            for (const Finding& f : c.row->verdict->findings) {
                if (!v.t.empty()) v.t += "; ";
                f.AppendText(v.t);
            }
        });

    // An all-zero record is decoded only to learn the list of fields and their descriptions. The
    // indexes taken from it are later used on the fields of real records, so both must come in the
    // same order.
    const std::vector<DecodedField>& sample = DecodeRecord(std::vector<unsigned char>(kRecordSize).data(), 0, 0).fields;
    s.emptyWhen.resize(sample.size());
    s.zeroIsNull.resize(sample.size());
    auto indexOf = [](const char* name) { return DecodedFieldIndex(name); };
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const FieldInfo& info = *sample[i].info;
        if (info.series) {
            // A series can spread its classes over several words, and one zero word may only mean
            // that no sample fell in its classes. All words of the series are listed, and only
            // when every one is zero was nothing measured.
            for (KEZULONG w = 0; w < info.series->wordCount; ++w)
                s.emptyWhen[i].push_back(indexOf(info.series->wordNames[w]));
        } else if (info.histogram) {
            // A histogram's words sit together in one decoded field, so it depends on itself
            // alone.
            s.emptyWhen[i].push_back(i);
        }
        // A mean of 0 is a real reading when its histogram has samples, so it is tied to the
        // histogram's words instead of to its own value.
        for (const HistogramSeries* h : kHistogramSeries)
            if (h->averageName && std::strcmp(h->averageName, info.name) == 0)
                s.emptyWhen[i].push_back(indexOf(h->wordsName));
        for (const auto& m : kMeanOfHistogram)
            if (std::strcmp(m[0], info.name) == 0) s.emptyWhen[i].push_back(indexOf(m[1]));
        for (const char* z : kZeroIsNotMeasured)
            if (std::strcmp(z, info.name) == 0) s.zeroIsNull[i] = 1;
    }

    // The verdict's own figure for each of its share limits, and a flag per check.
    ofRecord = true;
    // Exactly one name goes into limitColumns per limit, in the order of Limits(), so a check's
    // number finds its column.
    for (const Limit& l : Limits()) {
        const std::size_t i = indexOf(l.field);
        const FieldInfo& info = *sample[i].info;
        // A value or error word is compared in its own column, named as below.
        s.limitColumns.push_back(Snake(info.title) + (l.how == Limit::AnyBit ? "" : UnitSuffix(info.unit)));
        // The record holds shares per class, not samples, so the figure can only start at a class
        // border. The search takes the first border at or above the limit and names the column
        // after it. With borders 30, 60 and 100 and a limit of 50, over is 60 and from is 2:
        // classes 2 and 3 are summed and the name says over_60.
        if (l.how == Limit::SharesAbove) {
            uint32_t over = 0;
            unsigned from = 0;
            for (unsigned k = 1; k < 4 && !from; ++k) {
                uint32_t bound = info.series->bounds[4 * info.seriesWord + k - 1];
                if (bound >= l.limit) {
                    over = bound;
                    from = k;
                }
            }
            const std::string unit = SeriesUnitText(info);
            // Replaces the name pushed above, since the figure compared is this summed share and
            // not the word's own column.
            s.limitColumns.back() = Snake(info.title) + "_over_" + std::to_string(over) + UnitSuffix(unit) + "_pct";
            add(s.limitColumns.back(), ColumnType::Integer,
                "share of the " + std::string(info.title) + " samples over " + std::to_string(over) + " " + unit +
                    ", the figure the verdict checks against " + std::to_string(kShareOfSamplesPercent) +
                    "%; NULL when the series has no samples",
                [i, from](C c, Value& v) {
                    if (c.notMeasured[i]) return;
                    int64_t share = 0;
                    for (unsigned k = from; k < 4; ++k) share += c.row->record->fields[i].shares[k].percent;
                    Int(v, share);
                });
        }
        // Added for every kind of limit. The bad_ prefix matters beyond the name: ValueOf uses it
        // to keep these flags filled when the record has no call data.
        add("bad_" + Snake(info.title), ColumnType::Integer,
            "1 when the verdict finds " + std::string(info.title) + " over its limit, else 0",
            [l](C c, Value& v) { Int(v, c.row->verdict->Flags(l.field) ? 1 : 0); });
    }

    for (std::size_t i = 0; i < sample.size(); ++i) {
        const FieldInfo& info = *sample[i].info;
        const std::string member = std::string("; record member ") + info.name;
        switch (info.kind) {
        // Fillers and unused members get no column.
        case Kind::Filler:
        case Kind::Unused: break;
        // Each share word packs four classes, which become four columns.
        case Kind::ShareWord:
            for (unsigned k = 0; k < 4; ++k)
                add(ShareName(info.series->title, ClassName(info, k)), ColumnType::Integer,
                    "share of the " + std::string(info.series->title) + " samples " + ClassName(info, k) +
                        ", in percent; NULL when the series has no samples" + member,
                    [i, k](C c, Value& v) {
                        if (!c.notMeasured[i]) Int(v, c.row->record->fields[i].shares[k].percent);
                    });
            break;
        case Kind::HistogramWords:
            for (KEZULONG b = 0; b < info.histogram->list->count; ++b)
                add(ShareName(std::string(info.histogram->title) + " hist", info.histogram->list->bucketNames[b]),
                    ColumnType::Real,
                    "share of the " + std::string(info.histogram->title) + " samples " +
                        info.histogram->list->bucketNames[b] +
                        ", in percent to 0.1; NULL when the histogram has no samples" + member,
                    [i, b](C c, Value& v) {
                        // The buckets are kept in tenths of a percent: 125 becomes 12.5.
                        if (c.notMeasured[i]) return;
                        v.kind = Value::Real;
                        v.r = c.row->record->fields[i].buckets[b].tenths / 10.0;
                    });
            break;
        // Error words do not look at notMeasured, since 0 is a reading here: no error bit was set.
        // For a record without call data ValueOf gives NULL before the extractor runs.
        case Kind::AudioErrorBits:
        case Kind::VideoErrorBits: {
            const std::string base = Snake(info.title);
            add(base, ColumnType::Integer, "all the bits" + member,
                [i](C c, Value& v) { Int(v, c.row->record->fields[i].raw[0]); });
            const KezErrorBitName* names =
                info.kind == Kind::AudioErrorBits ? kKezAudioErrorBitNames : kKezVideoErrorBitNames;
            // Must match the length of the chosen name table and the number of decoded bits, as
            // both are indexed up to it.
            const std::size_t count = info.kind == Kind::AudioErrorBits ? 6 : 8;
            for (std::size_t b = 0; b < count; ++b)
                add(base + "_" + Snake(names[b].pszName), ColumnType::Integer,
                    std::string("1 when bit ") + names[b].pszName + " is set, else 0" + member,
                    [i, b](C c, Value& v) { Int(v, c.row->record->fields[i].bits[b].set ? 1 : 0); });
            add(base + "_other", ColumnType::Integer, "the set bits without a name" + member,
                [i](C c, Value& v) { Int(v, c.row->record->fields[i].otherBits); });
            break;
        }
        case Kind::FrameRateLanes:
        case Kind::BitRateLanes: {
            const std::string base = Snake(info.title);
            add(base, ColumnType::Integer, "the whole word" + member,
                [i](C c, Value& v) { Int(v, c.row->record->fields[i].raw[0]); });
            // The first row names the lanes of a frame rate word, the second those of a bit rate
            // word; the comparison below picks the row as 0 or 1.
            const char* parts[2][3] = {{"bits31_30", "bits29_28", "bits27_0"}, {"high", "mid", "cpu_pct"}};
            for (unsigned p = 0; p < 3; ++p)
                add(base + "_" + parts[info.kind == Kind::BitRateLanes][p], ColumnType::Integer, "a lane" + member,
                    [i, p](C c, Value& v) { Int(v, c.row->record->fields[i].parts[p].value); });
            break;
        }
        case Kind::Number:
        case Kind::Hex: {
            std::string about = std::string(info.title) + (info.unit[0] ? std::string(", in ") + info.unit : "");
            if (s.zeroIsNull[i]) about += "; NULL when 0 (never happened or never reported)";
            if (!s.emptyWhen[i].empty()) about += "; NULL when its histogram has no samples";
            // For value limits this name must stay equal to the one put together in the limits
            // loop, or LimitColumn would name a column that does not exist.
            add(Snake(info.title) + UnitSuffix(info.unit), ColumnType::Integer, about + member, [i](C c, Value& v) {
                if (!c.notMeasured[i]) Int(v, c.row->record->fields[i].raw[0]);
            });
            break;
        }
        }
    }
    return s;
}

const Schema& TheSchema() {
    // A local static is set up once, also when several threads arrive together, and lives until
    // the program ends, so references into it stay valid.
    static const Schema s = Build();
    return s;
}

}  // namespace

const std::vector<Column>& TableColumns() { return TheSchema().columns; }

namespace {

RowContext Context(const Schema& s, const CallRow& row) {
    RowContext c{&row, row.verdict->status == Verdict::NoData, {}};
    const std::vector<DecodedField>& fields = row.record->fields;
    c.notMeasured.assign(fields.size(), c.noData ? 1 : 0);
    // With no call data every field is already flagged, so the finer tests are skipped.
    if (!c.noData)
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (s.zeroIsNull[i] && fields[i].raw[0] == 0) c.notMeasured[i] = 1;
            // The test for an empty list is needed: empty starts as true, so a field that depends
            // on nothing would otherwise be taken as not measured.
            if (!s.emptyWhen[i].empty()) {
                bool empty = true;
                for (std::size_t j : s.emptyWhen[i]) empty = empty && AllZero(fields[j]);
                if (empty) c.notMeasured[i] = 1;
            }
        }
    return c;
}

// Fills column k of one row. The Value may be reused from an earlier row, so its kind and text are
// reset first; i and r may still hold old numbers and count only when kind says so.
void ValueOf(const Schema& s, const RowContext& c, std::size_t k, Value& v) {
    v.kind = Value::Null;
    v.t.clear();
    // What a record without call data holds was not measured; the call's own facts
    // and the verdict stay.
    if (c.noData && s.ofRecord[k] && s.columns[k].name.compare(0, 4, "bad_") != 0) return;
    s.extract[k](c, v);
}

}  // namespace

void RowValues(const CallRow& row, std::vector<Value>& out) {
    const Schema& s = TheSchema();
    const RowContext c = Context(s, row);
    // Values kept from the previous row are reused, so a caller that passes the same vector again
    // saves allocations.
    out.resize(s.columns.size());
    for (std::size_t k = 0; k < s.columns.size(); ++k) ValueOf(s, c, k, out[k]);
}

// Gives the values in the order of the positions asked for, which may repeat. Positions are not
// range-checked, so a failed ColumnIndex lookup must be caught before it gets here.
void RowValuesOf(const CallRow& row, const std::vector<std::size_t>& columns, std::vector<Value>& out) {
    const Schema& s = TheSchema();
    const RowContext c = Context(s, row);
    out.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) ValueOf(s, c, columns[k], out[k]);
}

// at() throws std::out_of_range for a check number past the last limit.
const std::string& LimitColumn(std::size_t check) { return TheSchema().limitColumns.at(check); }

// Matches the full name, case included; an unknown name gives the largest size_t, which is never a
// valid position.
std::size_t ColumnIndex(const std::string& name) {
    const std::vector<Column>& cols = TableColumns();
    for (std::size_t k = 0; k < cols.size(); ++k)
        if (cols[k].name == name) return k;
    return std::size_t(-1);
}

// On an unknown name engine keeps the value it had.
bool EngineFromName(const std::string& name, Engine& engine) {
    if (name == "sqlite")
        engine = Engine::Sqlite;
    else if (name == "postgresql")
        engine = Engine::Postgresql;
    else if (name == "clickhouse")
        engine = Engine::Clickhouse;
    else
        return false;
    return true;
}

std::string ColumnTypeName(Engine engine, const Column& column) {
    // In SQLite a text primary key accepts NULL unless NOT NULL is declared too, so both are
    // spelled out.
    const bool key = column.name == "call_id";
    switch (engine) {
    case Engine::Sqlite:
        switch (column.type) {
        case ColumnType::Integer: return "INTEGER";
        case ColumnType::Real: return "REAL";
        case ColumnType::Text: return key ? "TEXT NOT NULL PRIMARY KEY" : "TEXT";
        case ColumnType::Timestamp: return "TEXT";  // ISO 8601, UTC: date() and strftime() read it
        }
        break;
    case Engine::Postgresql:
        switch (column.type) {
        case ColumnType::Integer: return "BIGINT";
        case ColumnType::Real: return "DOUBLE PRECISION";
        case ColumnType::Text: return key ? "TEXT NOT NULL PRIMARY KEY" : "TEXT";
        case ColumnType::Timestamp: return "TIMESTAMP(3)";  // UTC
        }
        break;
    case Engine::Clickhouse: {
        std::string t;
        switch (column.type) {
        case ColumnType::Integer: t = "Int64"; break;
        case ColumnType::Real: t = "Float64"; break;
        case ColumnType::Text: t = "String"; break;
        case ColumnType::Timestamp: t = "DateTime('UTC')"; break;  // whole seconds
        }
        // ClickHouse columns hold no NULL unless wrapped in Nullable, and by default it refuses a
        // nullable sorting key, so the key stays a plain String.
        return key ? t : "Nullable(" + t + ")";
    }
    }
    return "";
}

// database and cluster matter only for ClickHouse. With a cluster two statements come out, and
// their order counts: calls_local stores the rows on each shard, and calls, which spreads them
// over the shards, copies its columns from it.
std::string TableDdl(Engine engine, const std::string& database, const std::string& cluster) {
    const std::vector<Column>& cols = TableColumns();
    auto columns = [&] {
        std::string s = "(\n";
        // The comma must come before the description, because an SQL comment runs to the end of
        // the line and would swallow it. For the same reason a description must not contain a line
        // break.
        for (std::size_t k = 0; k < cols.size(); ++k)
            s += "    " + cols[k].name + " " + ColumnTypeName(engine, cols[k]) + (k + 1 < cols.size() ? "," : "") +
                 "  -- " + cols[k].about + "\n";
        return s + ")";
    };
    if (engine != Engine::Clickhouse) return "CREATE TABLE IF NOT EXISTS calls " + columns() + ";\n";
    const std::string name = database.empty() ? "default" : database, db = name + ".";
    // The call id orders the rows, so that rows loaded twice meet and merge.
    const std::string merge = "ENGINE = ReplacingMergeTree() ORDER BY call_id";
    if (cluster.empty()) return "CREATE TABLE IF NOT EXISTS " + db + "calls " + columns() + "\n" + merge + ";\n";
    // A call's id decides its shard, so that a call loaded again lands where it is.
    return "CREATE TABLE IF NOT EXISTS " + db + "calls_local ON CLUSTER " + cluster + " " + columns() + "\n" + merge +
           ";\nCREATE TABLE IF NOT EXISTS " + db + "calls ON CLUSTER " + cluster + " AS " + db +
           "calls_local\nENGINE = Distributed(" + cluster + ", " + name + ", calls_local, cityHash64(call_id));\n";
}

}  // namespace kez::report
