/*
 * Defines the demo's command line and turns the parsed arguments into a DemoOptions. One table
 * gives the shared parser its option names and help, a second ties each numeric option to its
 * member and range. MakeDemoParser must come first: ReadDemoOptions works on what that parser
 * found, together with the same argument list, and stops at the first error. File names are taken
 * from the original arguments rather than from the parser's text.
 */
#include "demo_options.h"

#include <cerrno>
#include <cstdlib>

#include "outside_text.h"

namespace {

using kez::tools::ParsedArgs;
using kez::tools::ParsedOption;

// The pointer to member lets one loop fill whichever field an option belongs to. Both min and max
// are allowed values.
struct NumberOption {
    const char* name;
    uint32_t DemoOptions::*field;
    uint32_t min;
    uint32_t max;
};

// The upper limits keep the byte counters of the report (32 bits) from wrapping.
const NumberOption kNumberOptions[] = {
    {"--seconds", &DemoOptions::seconds, 1, 3600}, {"--seed", &DemoOptions::seed, 0, 0xFFFFFFFFu},
    {"--loss", &DemoOptions::lossPercent, 0, 50},  {"--jitter", &DemoOptions::jitterMs, 0, 1000},
    {"--fps", &DemoOptions::fps, 1, 60},           {"--fleet", &DemoOptions::fleet, 1, 100000000},
    {"--days", &DemoOptions::days, 1, 366},        {"--threads", &DemoOptions::threads, 0, 256},
};

bool ParseNumber(const std::string& text, uint32_t min, uint32_t max, uint32_t& value) {
    // Only plain digits pass, because strtoull alone would also take leading blanks and a sign,
    // and would wrap "-1" to a huge number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // strtoull sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    // The range is checked in the wide type, before the cast: 4294967296 for the seed is refused
    // here, where a cast first would make it 0. On failure value keeps what it had.
    if (errno != 0 || parsed < min || parsed > max) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

// A file name in the system's own form: option names are ASCII, so the value's offset in
// the argument is the same there.
std::filesystem::path FileValue(const ParsedOption& option, const std::vector<DemoArg>& args) {
    // The index and offset refer to the list that was parsed, so args must be that same list.
    return std::filesystem::path(args[option.valueIndex].substr(option.valueOffset));
}

const char* const kAbout =
    "Simulates a video call in accelerated time, traces it through KezTrace2 and prints\n"
    "a summary of the call report, which it also writes to call-report.bin (or --out FILE).\n"
    "With --fleet N it writes N simulated calls of a fleet to a call report file instead.\n";
const char* const kEpilogue = "The trace level and filters come from KezTraceCfg.ini beside the executable.\n";

// Limits and defaults are repeated here as text and must be kept in step with kNumberOptions and
// DemoOptions. An option added only here would be accepted by ReadDemoOptions without any effect.
const kez::tools::OptionDefinition kDemoOptions[] = {
    {"--seconds", "N", "simulated length of the call, 1 to 3600 (default 60)", ""},
    {"--seed", "N", "seed of the simulation, 0 to 4294967295 (default 1)", ""},
    {"--loss", "P", "average packet loss in percent, 0 to 50 (default 2)", ""},
    {"--jitter", "MS", "typical network jitter in milliseconds, 0 to 1000 (default 20)", ""},
    {"--fps", "N", "capture frame rate of both ends, 1 to 60 (default 15)", ""},
    {"--log", "FILE", "also append the trace to FILE", ""},
    {"--out", "FILE",
     "where the record goes (default call-report.bin); with --fleet the\n"
     "call report file, which must not exist yet",
     ""},
    {"--quiet", "", "no trace on the console, only the summary", ""},
    {"--fleet", "N",
     "N calls, 1 to 100000000, over --days D from several client versions,\n"
     "platforms, regions and networks; the same for the same --seed;\n"
     "version 5.3.0 does worse on cellular networks",
     ""},
    {"--days", "D", "the fleet's period in days, 1 to 366 (default 7)", ""},
    {"--threads", "N", "simulation threads for --fleet, up to 256 (default: one per core)", ""},
};

}  // namespace

kez::tools::ArgParser MakeDemoParser() {
    kez::tools::ArgParser parser("kez-demo", "[options]", kAbout, kEpilogue);
    for (const kez::tools::OptionDefinition& option : kDemoOptions) parser.Add(option);
    return parser;
}

bool ReadDemoOptions(const ParsedArgs& parsed, const std::vector<DemoArg>& args, DemoOptions& options,
                     std::string& error) {
    // Positionals are indices into args; only the first is reported.
    if (!parsed.positionals.empty()) {
        error = "unexpected argument '" + ShownPath(args[parsed.positionals[0]]) + "'; the demo takes options only";
        return false;
    }
    // Options are applied in order, so a later repeat overwrites an earlier value, and after a
    // failure those already read stay set.
    for (const ParsedOption& option : parsed.options) {
        if (option.name == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (option.name == "--log" || option.name == "--out") {
            if (option.value.empty()) {
                error = option.name + " needs a file name";
                return false;
            }
            (option.name == "--log" ? options.logFile : options.outFile) = FileValue(option, args);
            continue;
        }
        for (const NumberOption& number : kNumberOptions) {
            if (option.name != number.name) continue;
            const std::string value = kez::tools::Utf8(option.value);
            // The member is passed by reference and written only on success. For "--fps 61" it
            // keeps its value and the message names the range 1 to 60.
            if (!ParseNumber(value, number.min, number.max, options.*(number.field))) {
                error = option.name + " takes a whole number from " + std::to_string(number.min) + " to " +
                        std::to_string(number.max) + ", not '" + value + "'";
                return false;
            }
        }
    }
    return true;
}

std::string ShownPath(const std::filesystem::path& path) {
    // A name's controls must not drive the terminal it is shown on.
#if defined(_WIN32)
    return kez::report::TerminalText(kez::tools::Utf8(path.wstring()));
#else
    // Here string() returns the bytes of the name without conversion.
    return kez::report::TerminalText(path.string());
#endif
}
