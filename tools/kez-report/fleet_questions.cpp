/*
 * Builds the SQL text that puts the same questions to SQLite, PostgreSQL and ClickHouse, and reads
 * the matching group values from a call in memory. QueryPack assembles each file from a comment
 * header and a query by PercentileSql, BadShareSql or WorstSql, which take their column lists, day
 * expressions and verdict conditions from the small helpers. Nothing is executed here; strings are
 * returned. Measures and fields are addressed by position, so the order of the two tables at the
 * top is a contract with the switches and fixed indexes further down.
 */
#include "fleet_questions.h"

#include <cstdio>
#include <ctime>

#include "utc_time.h"
#include "verdict.h"

namespace kez::report {

// Order matters: WorstSql takes entry 2 as the jitter column and entry 0 as the connect column for
// its sort. The rest loop over the table, so a new measure added at the end reaches the percentile
// queries and headers without other edits.
const std::vector<FleetMeasure>& FleetMeasures() {
    static const std::vector<FleetMeasure> measures = {
        {"connect", "audio_connected_after_ms", "audio connected after", "ms", kConnectLimitMs},
        {"audio_loss", "audio_send_loss_over_10_pct_pct", "audio send loss over 10%", "% of samples",
         kShareOfSamplesPercent},
        {"jitter", "audio_send_jitter_over_100_ms_pct", "audio send jitter over 100 ms", "% of samples",
         kShareOfSamplesPercent},
        {"frame_rate", "video_receive_frame_rate_at_most_5_fps_pct", "video receive frame rate at most 5 fps",
         "% of samples", 0},
        {"bit_rate", "mean_actual_video_receive_bit_rate_kbps", "mean actual video receive bit rate", "kbps", 0},
    };
    return measures;
}

// The positions are used as numbers: FleetFieldValue switches on them, FieldSql treats 0 as the
// computed day, and QueryPack passes 0 and 1 for day and client version. Each name except day is
// also pasted into the SQL as a column name.
const std::vector<FleetField>& FleetFields() {
    static const std::vector<FleetField> fields = {
        {"day", "day (UTC)"},   {"client_version", "client version"}, {"platform", "platform"}, {"region", "region"},
        {"network", "network"},
    };
    return fields;
}

// Linear search by exact, case-sensitive name. The not-found value matches no case in
// FleetFieldValue, which then returns false, but it must not be used to index FleetFields.
std::size_t FleetFieldIndex(const std::string& name) {
    for (std::size_t i = 0; i < FleetFields().size(); ++i)
        if (name == FleetFields()[i].name) return i;
    return std::size_t(-1);
}

// struct tm counts years from 1900 and months from 0, hence the two corrections. Zero padding
// gives four-digit years a text order that is also date order.
std::string UtcDay(int64_t ms) {
    std::tm tm;
    BreakDownUtc(ms, tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// The case numbers are positions in FleetFields and must change together with it. When the result
// is false, out is left as it was.
bool FleetFieldValue(const kez::host::CallInfo* call, std::size_t field, std::string& out) {
    if (!call) return false;
    switch (field) {
    case 0: out = UtcDay(call->startUtcMs); return true;
    case 1: out = call->clientVersion; return true;
    case 2: out = call->platform; return true;
    case 3: out = call->region; return true;
    case 4: out = call->network; return true;
    }
    return false;
}

namespace {

// Both arguments are pasted in as SQL text, so otherwise is a literal such as 0 or -1, not a value
// to be quoted.
std::string Coalesce(const std::string& column, const char* otherwise) {
    return "COALESCE(" + column + ", " + otherwise + ")";
}

// One check of the verdict as a condition; NULL, "not measured", never fails a check.
std::string CheckSql(std::size_t check) {
    // The index is a position in Limits(). NULL becomes 0 first, and 0 is neither above an
    // unsigned limit nor different from 0, so the condition comes out false rather than NULL.
    const Limit& l = Limits()[check];
    const std::string& column = LimitColumn(check);
    switch (l.how) {
    case Limit::ValueAbove: return Coalesce(column, "0") + " > " + std::to_string(l.limit);
    case Limit::SharesAbove: return Coalesce(column, "0") + " > " + std::to_string(kShareOfSamplesPercent);
    case Limit::AnyBit: return Coalesce(column, "0") + " <> 0";
    }
    return "";
}

// Fields other than the day are plain columns of the same name. The day is cut from start_utc in
// each engine's own way, as text in the YYYY-MM-DD form that UtcDay writes.
std::string FieldSql(Engine engine, std::size_t field) {
    if (field != 0) return FleetFields()[field].name;
    switch (engine) {
    case Engine::Sqlite: return "substr(start_utc, 1, 10)";
    case Engine::Postgresql: return "to_char(start_utc, 'YYYY-MM-DD')";
    case Engine::Clickhouse: return "toString(toDate(start_utc))";
    }
    return "";
}

std::string FieldList(const std::vector<std::size_t>& fields) {
    std::string s;
    for (std::size_t f : fields) s += std::string(s.empty() ? "" : ", ") + FleetFields()[f].name;
    return s;
}

// Each item ends in a comma and a space, so the caller must append at least one more column. A
// computed expression gets the field's name as alias, which lets the outer queries group by
// FieldList whatever the engine; a plain column needs none.
std::string FieldSelect(Engine engine, const std::vector<std::size_t>& fields) {
    std::string s;
    for (std::size_t f : fields) {
        const std::string e = FieldSql(engine, f);
        s += e == FleetFields()[f].name ? e + ", " : e + " AS " + FleetFields()[f].name + ", ";
    }
    return s;
}

// The forms differ in who does the quoting. SQLite binds the value, psql quotes it itself through
// the :'name' form, and for ClickHouse the quotes are already in the text around the braces, so
// whoever replaces the placeholder has to escape the value.
std::string VersionParameter(Engine engine, const char* name) {
    switch (engine) {
    case Engine::Sqlite: return std::string(":") + name;              // bound by the caller
    case Engine::Postgresql: return std::string(":'") + name + "'";   // psql -v NAME=...
    case Engine::Clickhouse: return std::string("'{") + name + "}'";  // replaced by the caller
    }
    return "";
}

const char kVersionsNote[] =
    "-- The two versions: version_a and version_b (sqlite: bound parameters; psql: -v\n"
    "-- version_a=...; clickhouse: replace {version_a} and {version_b} in the text, with\n"
    "-- every ' and \\ of a version written \\' and \\\\, as it stands inside quotes).\n";

// The values of every measure, one row per call and measure, for the fields asked.
std::string MeasureRows(Engine engine, const std::vector<std::size_t>& fields, const std::string& where) {
    // UNION ALL is needed because calls with equal values must each count; a plain UNION would
    // merge them and shift the percentiles. The where text is added after an existing condition,
    // so it is either empty or starts with " AND ".
    std::string s;
    for (const FleetMeasure& m : FleetMeasures()) {
        if (!s.empty()) s += "    UNION ALL\n";
        s += "    SELECT " + FieldSelect(engine, fields) + "'" + m.key + "' AS measure, " + m.column +
             " AS x FROM calls WHERE " + m.column + " IS NOT NULL" + where + "\n";
    }
    return s;
}

// Expects at least one field, since the lists are followed by a comma. The three branches return
// the same columns: the fields, measure, calls and one column per entry of kPercentiles.
std::string PercentileSql(Engine engine, const std::vector<std::size_t>& fields, const std::string& where) {
    const std::string by = FieldList(fields);
    std::string s;
    if (engine == Engine::Clickhouse) {
        s = "SELECT " + by + ", measure, count() AS calls";
        // ClickHouse arrays are indexed from 1, so the rank serves directly as the index. With 10
        // values and p = 90, intDiv(10 * 90 + 99, 100) is 9, the ninth smallest.
        for (unsigned p : kPercentiles)
            s += ",\n    arraySort(groupArray(assumeNotNull(x)))[intDiv(count() * " + std::to_string(p) +
                 " + 99, 100)] AS p" + std::to_string(p);
        s += "\nFROM (\n" + MeasureRows(engine, fields, where) + ")\nGROUP BY " + by + ", measure\nORDER BY " + by +
             ", measure;\n";
        return s;
    }
    if (engine == Engine::Postgresql) {
        // percentile_disc takes the first value whose position reaches p * n: nearest rank
        // (the product rounds to the integer it should be for 0.5, 0.9 and 0.99).
        s = "SELECT " + by + ", measure, count(*) AS calls";
        for (unsigned p : kPercentiles) {
            char level[16];
            std::snprintf(level, sizeof level, "%.2f", p / 100.0);
            s +=
                std::string(",\n    percentile_disc(") + level + ") WITHIN GROUP (ORDER BY x) AS p" + std::to_string(p);
        }
        s += "\nFROM (\n" + MeasureRows(engine, fields, where) + ") AS v\nGROUP BY " + by + ", measure\nORDER BY " +
             by + ", measure;\n";
        return s;
    }
    // SQLite: a count per distinct value first, then the running count over those few rows;
    // p is the lowest value whose running count reaches the rank.
    s = "SELECT " + by + ", measure, max(n) AS calls";
    // For the values 3, 3, 5, 9 the inner rows are 3, 5, 9 with cum 2, 3, 4 and n = 4. The p50
    // rank is (200 + 99) / 100 = 2, first reached at 3; the p90 rank is (360 + 99) / 100 = 4,
    // reached at 9. The division has to stay an integer one.
    for (unsigned p : kPercentiles)
        s += ",\n    min(CASE WHEN cum >= (n * " + std::to_string(p) + " + 99) / 100 THEN x END) AS p" +
             std::to_string(p);
    // Three levels, innermost first: count each distinct x, add the running and total counts as
    // window sums, then reduce to one row per group. n is the same on all rows of a group, so
    // max(n) above just picks it.
    s += "\nFROM (\n  SELECT " + by + ", measure, x,\n    sum(c) OVER (PARTITION BY " + by +
         ", measure ORDER BY x) AS cum,\n    sum(c) OVER (PARTITION BY " + by +
         ", measure) AS n\n  FROM (\n    SELECT " + by + ", measure, x, count(*) AS c FROM (\n" +
         MeasureRows(engine, fields, where) + "    ) AS v GROUP BY " + by +
         ", measure, x\n  ) AS d\n) AS r\nGROUP BY " + by + ", measure\nORDER BY " + by + ", measure;\n";
    return s;
}

// Calls without data are filtered out before counting, so they are in neither part of the share.
// The factor 100.0 keeps the division from being done in integers, and PostgreSQL gets an alias on
// the subquery.
std::string BadShareSql(Engine engine, const std::vector<std::size_t>& fields, const std::string& where) {
    const std::string by = FieldList(fields);
    const bool ch = engine == Engine::Clickhouse;
    return "SELECT " + by + ", " + (ch ? "count()" : "count(*)") + " AS calls, sum(is_bad) AS bad_calls, " +
           "100.0 * sum(is_bad) / " + (ch ? "count()" : "count(*)") + " AS bad_pct\nFROM (\n  SELECT " +
           FieldSelect(engine, fields) + "CASE WHEN " + BadCallSql(engine) +
           " THEN 1 ELSE 0 END AS is_bad\n  FROM calls WHERE verdict <> 'no data'" + where + "\n)" +
           (ch ? "" : " AS c") + "\nGROUP BY " + by + "\nORDER BY " + by + ";\n";
}

// Unmeasured values sort as -1, behind a measured 0, instead of wherever an engine puts NULL. The
// final call_id makes the order of ties definite, and with it which calls fall inside the LIMIT;
// COLLATE "C" makes PostgreSQL compare it by bytes, not by the database's locale.
std::string WorstSql(Engine engine) {
    std::string s = "SELECT call_id, verdict, " + FailedChecksSql(engine) + " AS failed_checks";
    for (const FleetMeasure& m : FleetMeasures()) s += ", " + std::string(m.column);
    s += "\nFROM calls WHERE verdict <> 'no data'\nORDER BY failed_checks DESC, " +
         Coalesce(FleetMeasures()[2].column, "-1") + " DESC, " + Coalesce(FleetMeasures()[0].column, "-1") +
         " DESC, call_id" + (engine == Engine::Postgresql ? " COLLATE \"C\"" : "") + "\nLIMIT " +
         std::to_string(kWorstCalls) + ";\n";
    return s;
}

// Each line starts with -- so that the result can stand in front of a query; what must therefore
// be a single line.
std::string Header(const std::string& what) {
    std::string s = "-- " + what +
                    "\n-- Percentiles are nearest rank: of n values in ascending order, the one at\n"
                    "-- rank ceil(n * p / 100); NULL (not measured) is left out.\n";
    s += "-- Measures:";
    for (const FleetMeasure& m : FleetMeasures())
        s += std::string("\n--   ") + m.key + ": " + m.label + " (" + m.unit + "), column " + m.column;
    return s + "\n";
}

}  // namespace

// The outer parentheses keep the OR chain together if a caller joins it with AND. The engine is
// not consulted, as COALESCE and comparisons read the same in all three.
std::string BadCallSql(Engine) {
    std::string s = "(";
    for (std::size_t c = 0; c < Limits().size(); ++c) s += (c ? " OR " : "") + CheckSql(c);
    return s + ")";
}

// Adds a 1 or 0 per check, so a call failing two checks gives 2. CheckSql never yields NULL, which
// would otherwise fall to the ELSE branch.
std::string FailedChecksSql(Engine) {
    std::string s = "(";
    for (std::size_t c = 0; c < Limits().size(); ++c)
        s += std::string(c ? " + " : "") + "CASE WHEN " + CheckSql(c) + " THEN 1 ELSE 0 END";
    return s + ")";
}

std::vector<QueryFile> QueryPack(Engine engine) {
    std::vector<QueryFile> pack;
    for (std::size_t f = 0; f < FleetFields().size(); ++f)
        pack.push_back({std::string("percentiles_by_") + FleetFields()[f].name + ".sql",
                        Header(std::string("p50, p90 and p99 of each measure per ") + FleetFields()[f].label + ".") +
                            PercentileSql(engine, {f}, "")});
    pack.push_back({"bad_share_by_day_client_version.sql",
                    Header("The share of bad calls (by the verdict's rules) per day and client version, of the "
                           "calls with data.") +
                        BadShareSql(engine, {0, 1}, "")});
    pack.push_back({"worst_calls.sql", Header("The " + std::to_string(kWorstCalls) +
                                              " worst calls: most checks failed, then most jitter, then "
                                              "the slowest connect, then by call id.") +
                                           WorstSql(engine)});
    // Starts with AND because PercentileSql and BadShareSql add it to a WHERE that already has a
    // condition. Grouping by field 1 then gives a row set per version, and a version with no
    // matching calls has no rows.
    const std::string versions = " AND client_version IN (" + VersionParameter(engine, "version_a") + ", " +
                                 VersionParameter(engine, "version_b") + ")";
    pack.push_back({"compare_versions.sql", Header("Version A against version B: p50, p90 and p99 of each measure.") +
                                                kVersionsNote + PercentileSql(engine, {1}, versions)});
    pack.push_back({"compare_versions_bad_share.sql", Header("Version A against version B: the share of bad calls.") +
                                                          kVersionsNote + BadShareSql(engine, {1}, versions)});
    return pack;
}

}  // namespace kez::report
