// kez-demo: a host of KezTrace2 that simulates one video call and shows what the library
// makes of it, the trace on standard error and a summary of the call report on standard
// output.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "call_simulation.h"
#include "call_summary.h"
#include "demo_options.h"
#include "fleet_simulation.h"
#include "host/console_listener.h"
#include "host/file_listener.h"
#include "host/tee_listener.h"
#include "outside_text.h"
#include "report/report.h"
#include "tools/tool_main.h"
#include "trace/trace_log.h"

namespace {

// A path holds wide characters on Windows and needs the wide open call there. Mode wb empties a
// file that exists already.
std::FILE* CreateRecordFile(const std::filesystem::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

bool WriteRecord(const _NewGrossReportStruct& record, const std::filesystem::path& path, std::string& error) {
    std::FILE* file = CreateRecordFile(path);
    if (file == nullptr) {
        error = "cannot create " + ShownPath(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(&record, sizeof(record), 1, file) == 1;
    // fclose writes out what is still buffered, so a full disk may show up only here. It runs
    // before either result is tested, so the file is closed after a failed write too.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + ShownPath(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Runs before Run registers a listener, so the quiet and logFile options have no part in a fleet.
int RunFleet(const DemoOptions& options) {
    FleetOptions fleet;
    fleet.calls = options.fleet;
    fleet.days = options.days;
    fleet.seed = options.seed;
    fleet.out = options.outFile;
    fleet.threads = options.threads;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    if (!WriteFleet(fleet, error)) {
        std::fprintf(stderr, "kez-demo: %s\n", kez::report::TerminalText(error).c_str());
        return 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%u calls over %u days (seed %u) written to %s in %.1f s\n", options.fleet, options.days, options.seed,
                ShownPath(options.outFile).c_str(), s);
    return 0;
}

// Returns 0 on success, help or version, 1 when a file cannot be opened or written, and 2 for a
// bad command line.
int Run(const std::vector<DemoArg>& args) {
#if defined(_WIN32)
    // The summary is text for the console, as it always was; the other tools' output is
    // binary for their records and pages.
    _setmode(_fileno(stdout), _O_TEXT);
#endif
    std::vector<std::wstring> wide;
#if defined(_WIN32)
    wide = args;
#else
    // The parser takes wide strings; Windows arguments are wide already, the others are converted
    // from UTF-8. ReadDemoOptions is given the native arguments as well.
    for (const DemoArg& a : args) wide.push_back(kez::tools::WideFromUtf8(a));
#endif
    kez::tools::ArgParser parser = MakeDemoParser();
    kez::tools::ParsedArgs parsed;
    DemoOptions options;
    std::string error;
    switch (parser.Parse(wide, parsed)) {
    case kez::tools::ArgParser::kHelp: std::fputs(parser.Help().c_str(), stdout); return 0;
    case kez::tools::ArgParser::kVersion: std::fputs(parser.VersionLine().c_str(), stdout); return 0;
    case kez::tools::ArgParser::kError: error = parser.Error(); break;
    // Leaves its complaint in error, so a bad value and a parse error share the exit below.
    case kez::tools::ArgParser::kRun: ReadDemoOptions(parsed, args, options, error); break;
    }
    if (!error.empty()) {
        std::fputs(parser.ErrorLine(error).c_str(), stderr);
        return 2;
    }
    if (options.fleet) return RunFleet(options);

    // Only the first registered listener gets the lines, so the console and the file share
    // one registration through a tee.
    std::unique_ptr<kez::host::ConsoleListener> console;
    if (!options.quiet) {
        console.reset(new kez::host::ConsoleListener());
    }
    std::unique_ptr<kez::host::FileListener> file;
    if (!options.logFile.empty()) {
        auto opened = kez::host::FileListener::Open(options.logFile);
        if (!opened) {
            std::fprintf(stderr, "kez-demo: %s\n", kez::report::TerminalText(opened.error).c_str());
            return 1;
        }
        file = std::move(opened.listener);
    }
    // Either pointer may be null: console when quiet, file without a log file. The tee gets plain
    // pointers, so it is declared after both owners and destroyed before them.
    kez::host::TeeListener listener{console.get(), file.get()};
    // Also reads KezTraceCfg.ini beside the executable.
    Log_AddListener(&listener);

    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<CKezReport> report(new CKezReport());
    const CallFacts facts = SimulateCall(options, *report);
    _NewGrossReportStruct record;
    {
        // The braces end this scope as soon as the record is read, before the elapsed time is
        // taken.
        LogEnterFunction scope(L"Demo", KEZ_LEVEL_ERROR, L"GetGrossReport");
        report->GetGrossReport(&record);
    }
    const double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    __LogFunc(KEZ_LEVEL_INFO, L"Demo", L"%u s of call simulated in %u ms", options.seconds,
              static_cast<unsigned>(std::lround(realMs)));
    // The listener lives on this stack frame, so it has to be removed before Run returns, and
    // after the last trace line meant for it.
    Log_DelListener(&listener);

    // A failure is only remembered here: the summary is still printed from the record in memory,
    // and the error and exit code 1 follow it.
    const bool saved = WriteRecord(record, options.outFile, error);
    if (console) {
        // Pushes the trace out before the summary starts, so the two do not mix on a shared
        // terminal.
        std::fflush(stderr);
        std::fputc('\n', stdout);
    }
    PrintCallSummary(stdout, record, facts, ShownPath(options.outFile));
    if (!saved) {
        std::fprintf(stderr, "kez-demo: %s\n", kez::report::TerminalText(error).c_str());
        return 1;
    }
    return 0;
}

int RunArgs(kez::tools::NativeChar** first, kez::tools::NativeChar** last) {
    return Run(std::vector<DemoArg>(first, last));
}

}  // namespace

KEZ_TOOL_MAIN("kez-demo", RunArgs)
