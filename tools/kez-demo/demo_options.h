// The demo's command line.
#ifndef KEZTRACE2_TOOLS_KEZ_DEMO_DEMO_OPTIONS_H
#define KEZTRACE2_TOOLS_KEZ_DEMO_DEMO_OPTIONS_H

#include <cstdint>
#include <string>

struct DemoOptions {
    uint32_t seconds = 60;  // simulated length of the call
    uint32_t seed = 1;
    uint32_t lossPercent = 2;  // average packet loss the network aims at
    uint32_t jitterMs = 20;    // typical jitter
    uint32_t fps = 15;         // the frame rate both ends capture at
    std::string logFile;       // also write the trace there, when set
    bool quiet = false;        // no trace on the console
    bool help = false;
};

// Parses argv[1..]; on failure returns false and says why in `error`. Takes "--name value"
// and "--name=value".
bool ParseDemoOptions(int argc, const char* const* argv, DemoOptions& options, std::string& error);

const char* DemoUsage();

#endif
