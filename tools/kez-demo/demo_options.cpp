#include "demo_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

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
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || parsed < min || parsed > max) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

}  // namespace

const char* DemoUsage() {
    return "usage: kez-demo [options]\n"
           "Simulates a video call in accelerated time, traces it through KezTrace2 and prints\n"
           "a summary of the call report, which it also writes to call-report.bin (or --out FILE).\n"
           "With --fleet N it writes N simulated calls of a fleet to a call report file instead.\n"
           "\n"
           "  --seconds N    simulated length of the call, 1 to 3600 (default 60)\n"
           "  --seed N       seed of the simulation, 0 to 4294967295 (default 1)\n"
           "  --loss P       average packet loss in percent, 0 to 50 (default 2)\n"
           "  --jitter MS    typical network jitter in milliseconds, 0 to 1000 (default 20)\n"
           "  --fps N        capture frame rate of both ends, 1 to 60 (default 15)\n"
           "  --log FILE     also append the trace to FILE\n"
           "  --out FILE     where the record goes (default call-report.bin); with --fleet the\n"
           "                 call report file, which must not exist yet\n"
           "  --quiet        no trace on the console, only the summary\n"
           "  --fleet N      N calls, 1 to 100000000, over --days D (1 to 366, default 7) from\n"
           "                 several client versions, platforms, regions and networks; the same\n"
           "                 for the same --seed; version 5.3.0 does worse on cellular networks\n"
           "  --threads N    simulation threads for --fleet (default: one per core)\n"
           "  --help         this text\n"
           "\n"
           "The trace level and filters come from KezTraceCfg.ini beside the executable.\n";
}

bool ParseDemoOptions(int argc, const char* const* argv, DemoOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--quiet") {
            if (hasValue) {
                error = "option --quiet takes no value";
                return false;
            }
            options.quiet = true;
            continue;
        }
        const NumberOption* number = nullptr;
        for (const NumberOption& candidate : kNumberOptions) {
            if (arg == candidate.name) {
                number = &candidate;
            }
        }
        if (number == nullptr && arg != "--log" && arg != "--out") {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (number == nullptr) {
            if (value.empty()) {
                error = "option " + arg + " needs a file name";
                return false;
            }
            (arg == "--log" ? options.logFile : options.outFile) = value;
            continue;
        }
        if (!ParseNumber(value, number->min, number->max, options.*(number->field))) {
            error = "option " + arg + " takes a whole number from " + std::to_string(number->min) + " to " +
                    std::to_string(number->max) + ", not '" + value + "'";
            return false;
        }
    }
    return true;
}
