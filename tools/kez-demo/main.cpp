// kez-demo: a host of KezTrace2 that simulates one video call and shows what the library
// makes of it, the trace on standard error and a summary of the call report on standard
// output.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "call_simulation.h"
#include "call_summary.h"
#include "demo_options.h"
#include "fleet_simulation.h"
#include "host/console_listener.h"
#include "host/file_listener.h"
#include "host/tee_listener.h"
#include "report/report.h"
#include "tools/tool_version.h"
#include "trace/trace_log.h"

namespace {

bool WriteRecord(const _NewGrossReportStruct& record, const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(&record, sizeof(record), 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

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
        std::fprintf(stderr, "kez-demo: %s\n", error.c_str());
        return 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%u calls over %u days (seed %u) written to %s in %.1f s\n", options.fleet, options.days, options.seed,
                options.outFile.c_str(), s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (kez::tools::PrintVersionIfAsked(argc, argv, "kez-demo")) return 0;
    DemoOptions options;
    std::string error;
    if (!ParseDemoOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kez-demo: %s\n(try kez-demo --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(DemoUsage(), stdout);
        return 0;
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
            std::fprintf(stderr, "kez-demo: %s\n", opened.error.c_str());
            return 1;
        }
        file = std::move(opened.listener);
    }
    kez::host::TeeListener listener{console.get(), file.get()};
    // Also reads KezTraceCfg.ini beside the executable.
    Log_AddListener(&listener);

    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<CKezReport> report(new CKezReport());
    const CallFacts facts = SimulateCall(options, *report);
    _NewGrossReportStruct record;
    {
        LogEnterFunction scope(L"Demo", KEZ_LEVEL_ERROR, L"GetGrossReport");
        report->GetGrossReport(&record);
    }
    const double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    __LogFunc(KEZ_LEVEL_INFO, L"Demo", L"%u s of call simulated in %u ms", options.seconds,
              static_cast<unsigned>(realMs + 0.5));
    Log_DelListener(&listener);

    const bool saved = WriteRecord(record, options.outFile, error);
    if (console) {
        std::fflush(stderr);
        std::fputc('\n', stdout);
    }
    PrintCallSummary(stdout, record, facts);
    if (!saved) {
        std::fprintf(stderr, "kez-demo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
