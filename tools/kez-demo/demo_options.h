// The demo's command line.
#ifndef KEZTRACE2_TOOLS_KEZ_DEMO_DEMO_OPTIONS_H
#define KEZTRACE2_TOOLS_KEZ_DEMO_DEMO_OPTIONS_H

#include <cstdint>
#include <string>

struct DemoOptions {
    uint32_t seconds = 60;  // simulated length of the call
    uint32_t seed = 1;
    uint32_t lossPercent = 2;      // average packet loss the network aims at
    uint32_t jitterMs = 20;        // typical jitter
    uint32_t fps = 15;             // the frame rate both ends capture at
    uint32_t cpuSpikePpm = 30000;  // chance per simulated second of a CPU spike
    std::string logFile;           // also write the trace there, when set
    std::string outFile = "call-report.bin";
    uint32_t fleet = 0;    // calls of a fleet to write instead of one call, when set
    uint32_t days = 7;     // the fleet's period
    uint32_t threads = 0;  // of the fleet's simulation; 0 for one per core
    bool quiet = false;    // no trace on the console
    bool help = false;
};

// Parses argv[1..]; on failure returns false and says why in `error`. Takes "--name value"
// and "--name=value".
bool ParseDemoOptions(int argc, const char* const* argv, DemoOptions& options, std::string& error);

const char* DemoUsage();

#endif
