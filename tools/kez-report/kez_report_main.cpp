// kez-report: decodes gross report records (384 bytes each, back to back) from a file or
// standard input into a table, JSON Lines, CSV or an HTML page, record by record, or into a
// fleet summary over all of them.
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <cwchar>
#include <io.h>
#define KEZ_ISATTY _isatty
#define KEZ_FILENO _fileno
#else
#include <unistd.h>
#define KEZ_ISATTY isatty
#define KEZ_FILENO fileno
#endif

#include "csv_writer.h"
#include "fleet_groups.h"
#include "fleet_page.h"
#include "fleet_summary.h"
#include "html_writer.h"
#include "json_writer.h"
#include "output_file.h"
#include "outside_text.h"
#include "record_decoder.h"
#include "record_reader.h"
#if defined(KEZ_REPORT_LOAD)
#include "load_command.h"
#endif
#include "table_schema.h"
#include "table_writer.h"
#include "tools/tool_main.h"
#include "verdict.h"

#if defined(_WIN32)
#include "utf8.h"
#endif

namespace {

const char kUsage[] =
    "usage: kez-report [--json [--compact] | --csv] [--summary [--by FIELDS] [--compare F=A,F=B]]\n"
    "                  [--html PAGE] [--records N[-M]] [FILE]\n"
    "       kez-report --load URL FILE...\n"
    "       kez-report --schema sqlite|postgresql|clickhouse [--cluster NAME]\n"
    "Decodes gross report records (384 bytes each, back to back) from FILE, or from standard\n"
    "input when FILE is - or missing, one record at a time.\n"
    "  (default)       a readable table per record, with its verdict\n"
    "  --json          one JSON object per record (JSON Lines, \"schema\" 2)\n"
    "  --compact       with --json: one small object per record for machines, each member\n"
    "                  by name with its value, class shares or bucket shares\n"
    "  --csv           one CSV row per record, one column per decoded value\n"
    "  --summary       the fleet view instead: count, mean and percentiles of the key\n"
    "                  measures across all records, and the share of calls per error bit\n"
    "  --by FIELDS     with --summary: the fleet questions per group of calls, FIELDS one or\n"
    "                  more of day,client_version,platform,region,network: p50/p90/p99 of\n"
    "                  each fleet measure (nearest rank), the share of bad calls, and the\n"
    "                  worst calls; the same numbers as the query pack gives in a database\n"
    "  --compare F=A,F=B  with --summary: the calls with field F = A against those with B\n"
    "  --html PAGE     writes a self-contained HTML page: the records (at most 200), or with\n"
    "                  --summary the distributions across calls; standard output then gets\n"
    "                  only what --json or --csv asks for\n"
    "  --records N-M   only records N to M (1-based; N alone, or N- to the end)\n"
    "  --load URL FILE...  every call of the files (call report files or bare records) into\n"
    "                  the calls table: sqlite:PATH, postgresql://..., or\n"
    "                  clickhouse://HOST:PORT/DATABASE[?cluster=NAME]; made when missing;\n"
    "                  calls already there (by call id) are left out\n"
    "  --schema ENGINE prints the calls table's DDL for sqlite, postgresql or clickhouse\n"
    "  --cluster NAME  with --schema clickhouse: a table calls_local on every shard of the\n"
    "                  cluster and a Distributed table calls over them\n"
    "  --version       the version of kez-report\n"
    "An option's value may also follow an equals sign: --html=PAGE, --records=N-M.\n"
    "Exit codes: 0 decoded, 2 unusable input or arguments, 3 output not written (the message\n"
    "names the file and the reason), 4 the database refused the load.\n";

constexpr uint64_t kMaxPageRecords = 200;

std::string Usage() {
    using namespace kezreport;
    return std::string(kUsage) + "Verdict: bad for mean video loss over " + std::to_string(kLossLimitPercent) +
           "%; audio loss over 10% or jitter over " + std::to_string(kJitterLimitMs) + " ms\nin more than " +
           std::to_string(kShareOfSamplesPercent) + "% of the samples; audio connected after more than " +
           std::to_string(kConnectLimitMs) + " ms; any error bit.\n";
}

// Messages carry file names and what servers and files said: nothing of that may drive
// the terminal.
int Fail(const std::string& message, int code = 2) {
    std::fprintf(stderr, "kez-report: %s\n", kezreport::TerminalText(message).c_str());
    return code;
}

int FailUsage(const std::string& message) { return Fail(message + "; try --help"); }

// "record 12000 of 1000000" on standard error while a long input runs, only on a terminal:
// from the start for a file of 100,000 records or more, else once a second has passed; then
// five times a second.
class Progress {
public:
    explicit Progress(uint64_t total)
        : m_total(total), m_on(KEZ_ISATTY(KEZ_FILENO(stderr)) != 0), m_long(total >= 100000) {
        m_start = std::chrono::steady_clock::now();
        m_last = m_start - std::chrono::seconds(1);
    }
    void Tick(uint64_t done) {
        if (!m_on || (done & 1023) != 0) return;
        auto now = std::chrono::steady_clock::now();
        if (!m_long && now - m_start < std::chrono::seconds(1)) return;
        if (now - m_last < std::chrono::milliseconds(200)) return;
        m_last = now;
        if (m_total)
            std::fprintf(stderr, "\rkez-report: record %llu of %llu (%llu%%)", (unsigned long long)done,
                         (unsigned long long)m_total, (unsigned long long)(done * 100 / m_total));
        else
            std::fprintf(stderr, "\rkez-report: record %llu", (unsigned long long)done);
        m_shown = true;
    }
    ~Progress() {
        if (m_shown) std::fprintf(stderr, "\r%60s\r", "");
    }

private:
    uint64_t m_total;
    bool m_on;
    bool m_long;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start, m_last;
};

#if defined(_WIN32)
using NativeArg = const wchar_t*;
std::string Text(NativeArg a) {
    std::string s;
    kez::host::AppendUtf8(s, a);
    return s;
}
std::FILE* Open(NativeArg name, const wchar_t* mode) { return _wfopen(name, mode); }
const wchar_t* FindEquals(NativeArg a) { return std::wcschr(a, L'='); }
#define KEZ_MODE(m) L##m
#else
using NativeArg = const char*;
std::string Text(NativeArg a) { return a; }
std::FILE* Open(NativeArg name, const char* mode) { return std::fopen(name, mode); }
const char* FindEquals(NativeArg a) { return std::strchr(a, '='); }
#define KEZ_MODE(m) m
#endif

int PrintSchema(const std::string& name, const std::string& cluster) {
    kezreport::Engine engine;
    if (!kezreport::EngineFromName(name, engine)) return Fail("--schema takes sqlite, postgresql or clickhouse");
    if (!cluster.empty() && engine != kezreport::Engine::Clickhouse)
        return Fail("--cluster goes with --schema clickhouse");
    // The name goes into the statements as it is.
    if (!cluster.empty() && !kezreport::IsPlainSqlName(cluster))
        return Fail("a clickhouse cluster name is letters, digits and _");
    std::fputs(kezreport::TableDdl(engine, "", cluster).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : Fail(std::string("cannot write standard output: ") + std::strerror(errno), 3);
}

int Load(const std::string& url, const std::vector<NativeArg>& names, bool otherOptions) {
    if (otherOptions) return Fail("--load takes only the inputs, no other option");
#if defined(KEZ_REPORT_LOAD)
    std::vector<kezreport::LoadInput> inputs;
    if (names.empty()) inputs.push_back({stdin, "standard input"});
    int code = 0;
    for (NativeArg name : names) {
        if (Text(name) == "-") {
            inputs.push_back({stdin, "standard input"});
            continue;
        }
        std::FILE* f = Open(name, KEZ_MODE("rb"));
        if (!f) {
            code = Fail("cannot open " + Text(name) + ": " + std::strerror(errno));
            break;
        }
        inputs.push_back({f, Text(name)});
    }
    if (code == 0) code = kezreport::RunLoad(url, inputs);
    for (const kezreport::LoadInput& in : inputs)
        if (in.file != stdin) std::fclose(in.file);
    return code;
#else
    (void)url;
    (void)names;
    return Fail(
        "--load is not in this build of kez-report (the Windows build leaves it out): write --csv "
        "and import that, or load from Linux");
#endif
}

int Run(const std::vector<NativeArg>& args) {
    bool json = false, csv = false, summary = false, compact = false;
    std::string schema, cluster, loadUrl, byText, compareText;
    bool byGiven = false, compareGiven = false;
    std::vector<NativeArg> inputs;
    NativeArg htmlPath = nullptr, inputPath = nullptr;
    kezreport::RecordRange range;
    std::string error;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = Text(args[i]);
        // "--html=PAGE": the value is what follows the first equals sign.
        NativeArg value = nullptr;
        if (a.compare(0, 2, "--") == 0 && FindEquals(args[i])) {
            value = FindEquals(args[i]) + 1;
            a = a.substr(0, a.find('='));
            if (a != "--html" && a != "--records" && a != "--schema" && a != "--cluster" && a != "--load" &&
                a != "--by" && a != "--compare")
                return FailUsage("option " + a + " takes no value");
        }
        if (a == "--json") {
            json = true;
        } else if (a == "--compact") {
            compact = true;
        } else if (a == "--csv") {
            csv = true;
        } else if (a == "--summary") {
            summary = true;
        } else if (a == "--by" || a == "--compare") {
            if (!value) {
                if (++i >= args.size()) return FailUsage(a + " needs a value");
                value = args[i];
            }
            (a == "--by" ? byGiven : compareGiven) = true;
            (a == "--by" ? byText : compareText) = Text(value);
        } else if (a == "--schema" || a == "--cluster" || a == "--load") {
            if (!value) {
                if (++i >= args.size()) return FailUsage(a + " needs a value");
                value = args[i];
            }
            (a == "--schema" ? schema : a == "--cluster" ? cluster : loadUrl) = Text(value);
        } else if (a == "--html" || a == "--records") {
            if (!value) {
                if (++i >= args.size()) return FailUsage(a + " needs a value");
                value = args[i];
            }
            if (a == "--html")
                htmlPath = value;
            else if (!kezreport::ParseRecordRange(Text(value), range, error))
                return Fail(error);
        } else if (a == "-h" || a == "--help") {
            std::fputs(Usage().c_str(), stdout);
            return std::fflush(stdout) == 0
                       ? 0
                       : Fail(std::string("cannot write standard output: ") + std::strerror(errno), 3);
        } else if (a.size() > 1 && a[0] == '-') {
            return FailUsage("unknown option " + a);
        } else {
            inputs.push_back(args[i]);
        }
    }
    if (!loadUrl.empty())
        return Load(loadUrl, inputs,
                    json || csv || summary || htmlPath || range.first != 1 || range.last || byGiven || compareGiven);
    if (inputs.size() > 1) return FailUsage("only one input file, please (more go with --load)");
    if (!inputs.empty()) inputPath = inputs[0];
    if (!schema.empty()) return PrintSchema(schema, cluster);
    if (!cluster.empty()) return Fail("--cluster goes with --schema clickhouse");
    if (json && csv) return Fail("--json and --csv do not go together");
    if (csv && summary) return Fail("--csv writes records; --summary does not go with it");
    if (compact && (!json || summary))
        return Fail("--compact is a form of --json for records; give --json, without --summary");
    if ((byGiven || compareGiven) && !summary) return Fail("--by and --compare go with --summary");
    std::vector<std::size_t> byFields;
    std::vector<kezreport::CompareSide> compare;
    if (byGiven && !kezreport::ParseGroupFields(byText, byFields, error)) return Fail(error);
    if (compareGiven && !kezreport::ParseCompare(compareText, compare, error)) return Fail(error);
    // The questions per group, the page's breakdowns and its worst calls read the calls
    // table's figures, which need the decoded class shares.
    const bool grouped = summary && (byGiven || compareGiven || htmlPath);

    bool fromStdin = !inputPath || Text(inputPath) == "-";
    std::string source = fromStdin ? "standard input" : Text(inputPath);
    std::FILE* in = stdin;
    if (!fromStdin) {
        in = Open(inputPath, KEZ_MODE("rb"));
        if (!in) return Fail("cannot open " + source + ": " + std::strerror(errno));
    }
    kezreport::RecordReader reader(in, source);
    if (!reader.Check(range, error)) return Fail(error);

    kezreport::OutputFile out(stdout, "standard output");
    std::FILE* pageFile = nullptr;
    if (htmlPath) {
        pageFile = Open(htmlPath, KEZ_MODE("wb"));
        if (!pageFile) return Fail("cannot write " + Text(htmlPath) + ": " + std::strerror(errno), 3);
    }
    kezreport::OutputFile page(pageFile, htmlPath ? Text(htmlPath) : std::string());
    const bool records = !summary && (json || csv || !htmlPath);
    const uint64_t total = reader.SizeKnown() ? reader.TotalRecords() : 0;

    kezreport::FleetSummary fleet;
    kezreport::FleetGroups groups(byFields, htmlPath != nullptr, compare);
    if (pageFile && !summary) kezreport::WriteHtmlBegin(page, source);
    if (csv) kezreport::WriteCsvHeader(out);
    Progress progress(reader.SizeKnown() ? reader.SelectedRecords() : 0);
    unsigned char bytes[kezreport::kRecordSize];
    uint64_t done = 0, leftOut = 0;
    kezreport::DecodedRecord rec{};
    // Only the table and the page need the decoded lists; the JSON the notes.
    const kezreport::Detail detail = grouped                       ? kezreport::Detail::Full
                                     : summary                     ? kezreport::Detail::Raw
                                     : pageFile || (!json && !csv) ? kezreport::Detail::Full
                                     : json                        ? kezreport::Detail::Checked
                                                                   : kezreport::Detail::Raw;
    while (reader.Next(bytes)) {
        uint64_t index = reader.Index();
        kezreport::DecodeRecordInto(bytes, std::size_t(index), std::size_t(reader.Offset()), rec, detail);
        kezreport::Verdict verdict = kezreport::Judge(rec);
        if (summary) {
            fleet.Add(rec, verdict);
            if (grouped)
                groups.Add(reader.Call(), reader.Call() ? std::string() : source + "#" + std::to_string(index + 1), rec,
                           verdict, bytes);
        } else {
            if (records) {
                if (json && compact)
                    kezreport::WriteCompactJsonRecord(out, rec, verdict);
                else if (json)
                    kezreport::WriteJsonRecord(out, rec, verdict);
                else if (csv)
                    kezreport::WriteCsvRecord(out, rec, verdict);
                else
                    kezreport::WriteTableRecord(out, rec, verdict, total, done == 0);
            }
            if (pageFile) {
                if (done < kMaxPageRecords)
                    kezreport::WriteHtmlRecord(page, rec, verdict, total);
                else
                    ++leftOut;
            }
        }
        ++done;
        progress.Tick(done);
        if (!out.good() || !page.good()) break;  // the reason is reported below
    }
    if (in != stdin) std::fclose(in);
    if (summary && out.good()) {
        const bool questions = byGiven || compareGiven;
        if (json)
            questions ? groups.WriteJson(out) : fleet.WriteJson(out);
        else if (!htmlPath)
            questions ? groups.WriteTable(out) : fleet.WriteTable(out);
        if (pageFile && !kezreport::WriteFleetPage(page, Text(htmlPath), source, fleet, groups, error)) {
            page.Finish();
            out.Finish();
            return Fail(error, 3);
        }
    } else if (pageFile) {
        kezreport::WriteHtmlEnd(page, done, leftOut);
    }
    bool pageOk = page.Finish(), outOk = out.Finish();
    if (!outOk) return Fail(out.error(), 3);
    if (!pageOk) return Fail(page.error(), 3);
    if (reader.DamagedFrames())
        std::fprintf(stderr, "kez-report: %s: skipped %llu damaged or torn %s (%llu bytes)\n",
                     kezreport::TerminalText(source).c_str(), (unsigned long long)reader.DamagedFrames(),
                     reader.DamagedFrames() == 1 ? "frame" : "frames", (unsigned long long)reader.DamagedBytes());
    if (reader.Failed()) return Fail(reader.error());
    return 0;
}

}  // namespace

namespace {
int RunArgs(kez::tools::NativeChar** first, kez::tools::NativeChar** last) {
    return Run(std::vector<NativeArg>(first, last));
}
}  // namespace

KEZ_TOOL_MAIN("kez-report", RunArgs)
