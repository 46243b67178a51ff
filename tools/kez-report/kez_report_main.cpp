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
#include <io.h>
#define KEZ_ISATTY _isatty
#define KEZ_FILENO _fileno
#else
#include <unistd.h>
#define KEZ_ISATTY isatty
#define KEZ_FILENO fileno
#endif

#include "arg_parser.h"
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

namespace {

using kez::tools::ArgParser;
using kez::tools::ParsedArgs;
using kez::tools::ParsedOption;

const char kUsage[] =
    "[--json [--compact] | --csv] [--summary [--by FIELDS] [--compare F=A,F=B]]\n"
    "                  [--html PAGE] [--records N[-M]] [FILE]\n"
    "       kez-report --load URL FILE...\n"
    "       kez-report --schema sqlite|postgresql|clickhouse [--cluster NAME]";

const char kAbout[] =
    "Decodes gross report records (384 bytes each, back to back) from FILE, or from standard\n"
    "input when FILE is - or missing, one record at a time: by default into a readable table\n"
    "per record, with its verdict.\n";

// Each row's second string names the option's value and is empty for a plain switch. The parser
// learns the options from this table, but what they do is decided by name in Run, so a new row
// also needs a branch in Run's option loop.
const kez::tools::OptionDefinition kOptions[] = {
    {"--json", "", "one JSON object per record (JSON Lines, \"schema\" 2)", ""},
    {"--compact", "",
     "with --json: one small object per record for machines, each member\n"
     "by name with its value, class shares or bucket shares",
     ""},
    {"--csv", "", "one CSV row per record, one column per decoded value", ""},
    {"--summary", "",
     "the fleet view instead: count, mean and percentiles of the key\n"
     "measures across all records, and the share of calls per error bit",
     ""},
    {"--by", "FIELDS",
     "with --summary: the fleet questions per group of calls, FIELDS one or\n"
     "more of day,client_version,platform,region,network: p50/p90/p99 of\n"
     "each fleet measure (nearest rank), the share of bad calls, and the\n"
     "worst calls; the same numbers as the query pack gives in a database",
     ""},
    {"--compare", "F=A,F=B", "with --summary: the calls with field F = A against those with B", ""},
    {"--html", "PAGE",
     "writes a self-contained HTML page: the records (at most 200), or with\n"
     "--summary the distributions across calls; standard output then gets\n"
     "only what --json or --csv asks for",
     ""},
    {"--records", "N-M", "only records N to M (1-based; N alone, or N- to the end)", ""},
    {"--load", "URL",
     "every call of the FILEs (call report files or bare records) into\n"
     "the calls table: sqlite:PATH, postgresql://..., or\n"
     "clickhouse://HOST:PORT/DATABASE[?cluster=NAME]; made when missing;\n"
     "calls already there (by call id) are left out",
     ""},
    {"--schema", "ENGINE", "prints the calls table's DDL for sqlite, postgresql or clickhouse", ""},
    {"--cluster", "NAME",
     "with --schema clickhouse: a table calls_local on every shard of the\n"
     "cluster and a Distributed table calls over them",
     ""},
};

// Caps the HTML page only: later records still reach standard output and are counted for the
// page's end. The help text for --html states the same 200 in words, so both change together.
constexpr uint64_t kMaxPageRecords = 200;

// Puts the current values of the limit constants into the help, so a changed constant shows up
// there by itself; the 10% for audio loss is plain text and is edited by hand.
std::string Epilogue() {
    using namespace kez::report;
    return "An option's value may also follow an equals sign: --html=PAGE, --records=N-M.\n"
           "Exit codes: 0 decoded, 2 unusable input or arguments, 3 output not written (the message\n"
           "names the file and the reason), 4 the database refused the load.\n"
           "Verdict: bad for mean video loss over " +
           std::to_string(kLossLimitPercent) + "%; audio loss over 10% or jitter over " +
           std::to_string(kJitterLimitMs) + " ms\nin more than " + std::to_string(kShareOfSamplesPercent) +
           "% of the samples; audio connected after more than " + std::to_string(kConnectLimitMs) +
           " ms; any error bit.\n";
}

ArgParser MakeParser() {
    ArgParser parser("kez-report", kUsage, kAbout, Epilogue());
    for (const kez::tools::OptionDefinition& option : kOptions) parser.Add(option);
    return parser;
}

// Messages carry file names and what servers and files said: nothing of that may drive
// the terminal.
int Fail(const std::string& message, int code = 2) {
    std::fprintf(stderr, "kez-report: %s\n", kez::report::TerminalText(message).c_str());
    return code;
}

// A fault of the command line itself: one line that points to the help, as in every tool.
int ArgumentError(const ArgParser& parser, const std::string& message) {
    std::fputs(parser.ErrorLine(kez::report::TerminalText(message)).c_str(), stderr);
    return 2;
}

// fputs may only fill the C library's buffer, so the flush is what shows whether the text could be
// written, for example to a full disk. Returns the exit code, 0 or 3.
int WriteStandardOutput(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : Fail(std::string("cannot write standard output: ") + std::strerror(errno), 3);
}

// "record 12000 of 1000000" on standard error while a long input runs, only on a terminal:
// from the start for a file of 100,000 records or more, else once a second has passed; then
// five times a second.
class Progress {
public:
    explicit Progress(uint64_t total)
        : m_total(total), m_on(KEZ_ISATTY(KEZ_FILENO(stderr)) != 0), m_long(total >= 100000) {
        m_start = std::chrono::steady_clock::now();
        // Dated a second back so that the 200 ms gap in Tick does not hold up the first line.
        m_last = m_start - std::chrono::seconds(1);
    }
    void Tick(uint64_t done) {
        // Looks at the clock only when done is a multiple of 1024, which keeps the usual cost per
        // record to a mask and a compare: at 1023 records nothing happens, at 1024 the time tests
        // run.
        if (!m_on || (done & 1023) != 0) return;
        auto now = std::chrono::steady_clock::now();
        // An input below 100,000 records, or one of unknown size (total 0), stays quiet for its
        // first second, so short runs show no progress at all.
        if (!m_long && now - m_start < std::chrono::seconds(1)) return;
        if (now - m_last < std::chrono::milliseconds(200)) return;
        m_last = now;
        // Zero stands for an unknown total and must not reach the division. With 2048 of 100000
        // done, the integer division shows 2%.
        if (m_total)
            std::fprintf(stderr, "\rkez-report: record %llu of %llu (%llu%%)", (unsigned long long)done,
                         (unsigned long long)m_total, (unsigned long long)(done * 100 / m_total));
        else
            std::fprintf(stderr, "\rkez-report: record %llu", (unsigned long long)done);
        m_shown = true;
    }
    // Overwrites the line with 60 spaces and returns the cursor to its start. Without a line shown
    // it writes nothing, so a redirected standard error gets no stray control characters.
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

// The arguments as the system gives them: wide on Windows; bytes elsewhere, where file names
// and values are passed on as they are and the parser reads them as UTF-8.
using NativeArg = std::basic_string<kez::tools::NativeChar>;
#if defined(_WIN32)
// The parser takes wide text on each system, while messages and the report functions take narrow
// text; Wide and Text convert in these two directions. Open takes the name unconverted, so that a
// file is looked up under exactly the name given.
std::wstring Wide(const NativeArg& a) { return a; }
std::string Text(const NativeArg& a) { return kez::tools::Utf8(a); }
std::FILE* Open(const NativeArg& name, const wchar_t* mode) { return _wfopen(name.c_str(), mode); }
// _wfopen wants a wide mode string, so this pastes an L in front of the literal: KEZ_MODE("rb")
// becomes L"rb". It works on string literals only.
#define KEZ_MODE(m) L##m
#else
std::wstring Wide(const NativeArg& a) { return kez::tools::WideFromUtf8(a); }
std::string Text(const NativeArg& a) { return a; }
std::FILE* Open(const NativeArg& name, const char* mode) { return std::fopen(name.c_str(), mode); }
#define KEZ_MODE(m) m
#endif

// An option's value in the system's own form: option names are ASCII, so the value's offset
// in the argument ("--html=" before it) is the same there.
NativeArg ValueOf(const ParsedOption& option, const std::vector<NativeArg>& args) {
    // For --html=p.html the offset is 7, and substr leaves p.html. args must be the same list that
    // was parsed, in the same order, as valueIndex counts into it.
    return args[option.valueIndex].substr(option.valueOffset);
}

int PrintSchema(const ArgParser& parser, const std::string& name, const std::string& cluster) {
    kez::report::Engine engine;
    if (!kez::report::EngineFromName(name, engine))
        return ArgumentError(parser, "--schema takes sqlite, postgresql or clickhouse");
    if (!cluster.empty() && engine != kez::report::Engine::Clickhouse)
        return ArgumentError(parser, "--cluster goes with --schema clickhouse");
    // The name goes into the statements as it is.
    if (!cluster.empty() && !kez::report::IsPlainSqlName(cluster))
        return ArgumentError(parser, "a clickhouse cluster name is letters, digits and _");
    return WriteStandardOutput(kez::report::TableDdl(engine, "", cluster));
}

int Load(const ArgParser& parser, const std::string& url, const std::vector<NativeArg>& names, bool otherOptions) {
    if (otherOptions) return ArgumentError(parser, "--load takes only the inputs, no other option");
#if defined(KEZ_REPORT_LOAD)
    // All inputs are opened before RunLoad starts, so a mistyped last name ends the command before
    // the database is contacted.
    std::vector<kez::report::LoadInput> inputs;
    if (names.empty()) inputs.push_back({stdin, "standard input"});
    int code = 0;
    for (const NativeArg& name : names) {
        if (Text(name) == "-") {
            inputs.push_back({stdin, "standard input"});
            continue;
        }
        std::FILE* f = Open(name, KEZ_MODE("rb"));
        if (!f) {
            // Leaves the loop instead of the function: the files opened so far are still closed
            // below, and the non-zero code skips the load.
            code = Fail("cannot open " + Text(name) + ": " + std::strerror(errno));
            break;
        }
        inputs.push_back({f, Text(name)});
    }
    if (code == 0) code = kez::report::RunLoad(url, inputs);
    for (const kez::report::LoadInput& in : inputs)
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

// Works in stages: parse, collect the options, refuse combinations that do not fit, open the input
// and then the outputs, pass the records through one by one, and finish the outputs before the
// exit code is chosen. The cheap checks come first so that a wrong argument is reported before a
// file is opened or a page overwritten.
int Run(const std::vector<NativeArg>& args) {
    ArgParser parser = MakeParser();
    ParsedArgs parsed;
    std::vector<std::wstring> wide;
    for (const NativeArg& a : args) wide.push_back(Wide(a));
    switch (parser.Parse(wide, parsed)) {
    case ArgParser::kHelp: return WriteStandardOutput(parser.Help());
    case ArgParser::kVersion: return WriteStandardOutput(parser.VersionLine());
    case ArgParser::kError: return ArgumentError(parser, parser.Error());
    case ArgParser::kRun: break;
    }
    bool json = false, csv = false, summary = false, compact = false;
    std::string schema, cluster, loadUrl, byText, compareText;
    bool byGiven = false, compareGiven = false, htmlGiven = false;
    NativeArg htmlPath;
    kez::report::RecordRange range;
    std::string error;
    // In the order given: a value given twice counts the last time, and every --records is checked.
    for (const ParsedOption& option : parsed.options) {
        const std::string& name = option.name;
        if (name == "--json") {
            json = true;
        } else if (name == "--compact") {
            compact = true;
        } else if (name == "--csv") {
            csv = true;
        } else if (name == "--summary") {
            summary = true;
        } else if (name == "--by" || name == "--compare") {
            (name == "--by" ? byGiven : compareGiven) = true;
            (name == "--by" ? byText : compareText) = Text(ValueOf(option, args));
        } else if (name == "--schema" || name == "--cluster" || name == "--load") {
            (name == "--schema" ? schema : name == "--cluster" ? cluster : loadUrl) = Text(ValueOf(option, args));
        } else if (name == "--html") {
            htmlGiven = true;
            // Kept in the native form, as it is opened as a file; Text turns it into a readable
            // name where a message needs one.
            htmlPath = ValueOf(option, args);
        } else if (name == "--records") {
            if (!kez::report::ParseRecordRange(Text(ValueOf(option, args)), range, error))
                return ArgumentError(parser, error);
        }
    }
    std::vector<NativeArg> inputs;
    for (size_t index : parsed.positionals) inputs.push_back(args[index]);
    // Comes before the limit of one input, because a load takes several files.
    if (!loadUrl.empty())
        return Load(parser, loadUrl, inputs,
                    json || csv || summary || htmlGiven || range.first != 1 || range.last || byGiven || compareGiven);
    if (inputs.size() > 1) return ArgumentError(parser, "only one input file, please; more go with --load");
    if (!schema.empty()) return PrintSchema(parser, schema, cluster);
    if (!cluster.empty()) return ArgumentError(parser, "--cluster goes with --schema clickhouse");
    if (json && csv) return ArgumentError(parser, "--json and --csv do not go together");
    if (csv && summary) return ArgumentError(parser, "--csv writes records; --summary does not go with it");
    if (compact && (!json || summary))
        return ArgumentError(parser, "--compact is a form of --json for records; give --json, without --summary");
    if ((byGiven || compareGiven) && !summary) return ArgumentError(parser, "--by and --compare go with --summary");
    std::vector<std::size_t> byFields;
    std::vector<kez::report::CompareSide> compare;
    if (byGiven && !kez::report::ParseGroupFields(byText, byFields, error)) return ArgumentError(parser, error);
    if (compareGiven && !kez::report::ParseCompare(compareText, compare, error)) return ArgumentError(parser, error);
    // The questions per group, the page's breakdowns and its worst calls read the calls
    // table's figures, which need the decoded class shares.
    const bool grouped = summary && (byGiven || compareGiven || htmlGiven);

    const bool fromStdin = inputs.empty() || Text(inputs[0]) == "-";
    std::string source = fromStdin ? "standard input" : Text(inputs[0]);
    std::FILE* in = stdin;
    if (!fromStdin) {
        in = Open(inputs[0], KEZ_MODE("rb"));
        if (!in) return Fail("cannot open " + source + ": " + std::strerror(errno));
    }
    kez::report::RecordReader reader(in, source);
    // The range is checked against the input before the page is opened below: opening with wb
    // empties an existing file, so an unusable input leaves the old page as it was.
    if (!reader.Check(range, error)) return Fail(error);

    kez::report::OutputFile out(stdout, "standard output");
    std::FILE* pageFile = nullptr;
    if (htmlGiven) {
        pageFile = Open(htmlPath, KEZ_MODE("wb"));
        if (!pageFile) return Fail("cannot write " + Text(htmlPath) + ": " + std::strerror(errno), 3);
    }
    // Without --html this stream has no file. Nothing is written to it then, so good() stays true
    // in the loop, and Finish returns true for a stream without a file or an error.
    kez::report::OutputFile page(pageFile, htmlGiven ? Text(htmlPath) : std::string());
    const bool records = !summary && (json || csv || !htmlGiven);
    const uint64_t total = reader.SizeKnown() ? reader.TotalRecords() : 0;

    kez::report::FleetSummary fleet;
    kez::report::FleetGroups groups(byFields, htmlGiven, compare);
    if (pageFile && !summary) kez::report::WriteHtmlBegin(page, source);
    if (csv) kez::report::WriteCsvHeader(out);
    // Takes the reader's selected count, not total, because done rises by one for each record Next
    // hands out: with --records 11-20 of a longer input, done ends at 10.
    Progress progress(reader.SizeKnown() ? reader.SelectedRecords() : 0);
    unsigned char bytes[kez::report::kRecordSize];
    uint64_t done = 0, leftOut = 0;
    // One record object serves the whole loop and is filled again on each round, so nothing may
    // rely on a reference to its contents past the round.
    kez::report::DecodedRecord rec{};
    // Only the table and the page need the decoded lists; the JSON the notes.
    const kez::report::Detail detail = grouped                       ? kez::report::Detail::Full
                                       : summary                     ? kez::report::Detail::Raw
                                       : pageFile || (!json && !csv) ? kez::report::Detail::Full
                                       : json                        ? kez::report::Detail::Checked
                                                                     : kez::report::Detail::Raw;
    while (reader.Next(bytes)) {
        // Counts from 0; the name built for a record without a call adds 1, so the first record of
        // calls.bin becomes calls.bin#1, in line with the 1-based --records.
        uint64_t index = reader.Index();
        kez::report::DecodeRecordInto(bytes, std::size_t(index), std::size_t(reader.Offset()), rec, detail);
        kez::report::Verdict verdict = kez::report::Judge(rec);
        if (summary) {
            // The fleet totals take in each record read; groups is fed only when a question per
            // group or the page needs it, and gets the raw bytes as well as the decoded form.
            fleet.Add(rec, verdict);
            if (grouped)
                groups.Add(reader.Call(), reader.Call() ? std::string() : source + "#" + std::to_string(index + 1), rec,
                           verdict, bytes);
        } else {
            if (records) {
                if (json && compact)
                    kez::report::WriteCompactJsonRecord(out, rec, verdict);
                else if (json)
                    kez::report::WriteJsonRecord(out, rec, verdict);
                else if (csv)
                    kez::report::WriteCsvRecord(out, rec, verdict);
                else
                    kez::report::WriteTableRecord(out, rec, verdict, total, done == 0);
            }
            if (pageFile) {
                // With 250 records the page shows 200 and leftOut ends at 50, while done reaches
                // 250; WriteHtmlEnd gets both numbers.
                if (done < kMaxPageRecords)
                    kez::report::WriteHtmlRecord(page, rec, verdict, total);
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
        // Group questions replace the plain fleet figures on standard output, while the page is
        // given both objects in one call. With --html and no --json, standard output stays empty.
        if (json)
            questions ? groups.WriteJson(out) : fleet.WriteJson(out);
        else if (!htmlGiven)
            questions ? groups.WriteTable(out) : fleet.WriteTable(out);
        if (pageFile && !kez::report::WriteFleetPage(page, Text(htmlPath), source, fleet, groups, error)) {
            page.Finish();
            out.Finish();
            return Fail(error, 3);
        }
    } else if (pageFile) {
        kez::report::WriteHtmlEnd(page, done, leftOut);
    }
    // Both are finished before either result is looked at, so a failed standard output still
    // leaves the page flushed and closed. When both failed, standard output's reason is the one
    // reported.
    bool pageOk = page.Finish(), outOk = out.Finish();
    if (!outOk) return Fail(out.Error(), 3);
    if (!pageOk) return Fail(page.Error(), 3);
    if (reader.DamagedFrames())
        std::fprintf(stderr, "kez-report: %s: skipped %llu damaged or torn %s (%llu bytes)\n",
                     kez::report::TerminalText(source).c_str(), (unsigned long long)reader.DamagedFrames(),
                     reader.DamagedFrames() == 1 ? "frame" : "frames", (unsigned long long)reader.DamagedBytes());
    // Checked last: the records read before the failure have already been written out, and exit
    // code 2 tells a script that the output is incomplete.
    if (reader.Failed()) return Fail(reader.Error());
    return 0;
}

}  // namespace

namespace {
// The pair is a half-open range: last is one past the final argument, as the vector's constructor
// needs.
int RunArgs(kez::tools::NativeChar** first, kez::tools::NativeChar** last) {
    return Run(std::vector<NativeArg>(first, last));
}
}  // namespace

KEZ_TOOL_MAIN("kez-report", RunArgs)
