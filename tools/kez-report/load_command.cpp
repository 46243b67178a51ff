/*
 * Loads calls into a database in one pass: each input gets its own RecordReader, and each record
 * is decoded, judged, turned into a row and handed to a TableLoader made from the URL. The loader
 * is begun once before the first input and finished once after the last, so the inputs share one
 * load. A failure on the way ends the run at once, with a code that tells an unusable URL or input
 * (2) from the database's refusal (4).
 */
#include "load_command.h"

#include <chrono>

#include <unistd.h>

#include "db_loader.h"
#include "outside_text.h"
#include "record_reader.h"
#include "verdict.h"

namespace kez::report {

namespace {

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "kez-report: %s\n", TerminalText(message).c_str());
    return code;
}

}  // namespace

int RunLoad(const std::string& url, const std::vector<LoadInput>& inputs) {
    std::string error;
    std::unique_ptr<TableLoader> loader = MakeTableLoader(url, error);
    if (!loader) return Fail(error, 2);
    const auto started = std::chrono::steady_clock::now();
    if (!loader->Begin(error)) return Fail(error, 4);
    const bool terminal = isatty(fileno(stderr)) != 0;
    auto shown = started;
    bool progressShown = false;
    uint64_t read = 0;
    DecodedRecord rec{};
    std::vector<Value> row;
    unsigned char bytes[kRecordSize];
    for (const LoadInput& input : inputs) {
        RecordReader reader(input.file, input.name);
        if (!reader.Check(RecordRange{}, error)) return Fail(error, 2);
        while (reader.Next(bytes)) {
            DecodeRecordInto(bytes, std::size_t(reader.Index()), std::size_t(reader.Offset()), rec);
            const Verdict verdict = Judge(rec);
            // call holds pointers to rec and verdict, so it is good for this round only: the row
            // must be built from it before the next record overwrites rec.
            CallRow call{reader.Call(),
                         reader.Call() ? std::string() : input.name + "#" + std::to_string(reader.Index() + 1), &rec,
                         &verdict};
            RowValues(call, row);
            if (!loader->Add(row, error)) return Fail(error, 4);
            ++read;
            // Asks for the time only every 1024 calls, and then prints at most about five times a
            // second.
            if (terminal && (read & 1023) == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now - shown > std::chrono::milliseconds(200)) {
                    shown = now;
                    const double s = std::chrono::duration<double>(now - started).count();
                    std::fprintf(stderr, "\rkez-report: %llu calls read, %llu added (%.0f a second)",
                                 (unsigned long long)read, (unsigned long long)loader->added, double(read) / s);
                    progressShown = true;
                }
            }
        }
        if (reader.DamagedFrames())
            std::fprintf(stderr, "kez-report: %s: skipped %llu damaged or torn %s (%llu bytes)\n",
                         TerminalText(input.name).c_str(), (unsigned long long)reader.DamagedFrames(),
                         reader.DamagedFrames() == 1 ? "frame" : "frames", (unsigned long long)reader.DamagedBytes());
        if (reader.Failed()) return Fail(reader.Error(), 2);
    }
    // The closing counts below come after Finish, so they are printed only when the end of the
    // load has succeeded too.
    if (!loader->Finish(error)) return Fail(error, 4);
    if (progressShown) std::fprintf(stderr, "\r%70s\r", "");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%llu calls read: %llu added, %llu already there (%.1f s)\n", (unsigned long long)read,
                (unsigned long long)loader->added, (unsigned long long)loader->present, s);
    return std::fflush(stdout) == 0 ? 0 : 3;
}

}  // namespace kez::report
