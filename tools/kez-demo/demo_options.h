// The demo's command line, read with the tools' shared parser.
#ifndef KEZTRACE2_TOOLS_KEZ_DEMO_DEMO_OPTIONS_H
#define KEZTRACE2_TOOLS_KEZ_DEMO_DEMO_OPTIONS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/arg_parser.h"

struct DemoOptions {
    uint32_t seconds = 60;  // simulated length of the call
    uint32_t seed = 1;
    uint32_t lossPercent = 2;       // average packet loss the network aims at
    uint32_t jitterMs = 20;         // typical jitter
    uint32_t fps = 15;              // the frame rate both ends capture at
    uint32_t cpuSpikePpm = 30000;   // chance per simulated second of a CPU spike
    std::filesystem::path logFile;  // also write the trace there, when set
    std::filesystem::path outFile = "call-report.bin";
    uint32_t fleet = 0;    // calls of a fleet to write instead of one call, when set
    uint32_t days = 7;     // the fleet's period
    uint32_t threads = 0;  // of the fleet's simulation; 0 for one per core
    bool quiet = false;    // no trace on the console
};

// The arguments as the system gives them: wide on Windows, bytes elsewhere, where a file
// name is passed on as it is (it need not be UTF-8).
using DemoArg = std::filesystem::path::string_type;

kez::tools::ArgParser MakeDemoParser();

// Takes the options that MakeDemoParser's Parse found in args into options; false with the
// reason in error (without the tool's name) for a value out of range or an argument that
// is no option.
bool ReadDemoOptions(const kez::tools::ParsedArgs& parsed, const std::vector<DemoArg>& args, DemoOptions& options,
                     std::string& error);

// A file name for messages: UTF-8 on Windows, the bytes as given elsewhere, with what would
// drive a terminal as visible escapes ("\x1b").
std::string ShownPath(const std::filesystem::path& path);

#endif
