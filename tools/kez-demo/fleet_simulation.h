// A fleet of simulated calls for trying the report's tables and queries: many calls over
// several days from a spread of client versions, platforms, regions and networks, each one
// a full call through a fresh report, written to a call report file.
#ifndef KEZTRACE2_TOOLS_KEZ_DEMO_FLEET_SIMULATION_H
#define KEZTRACE2_TOOLS_KEZ_DEMO_FLEET_SIMULATION_H

#include <cstdint>
#include <string>

#include "host/call_frame.h"

struct FleetOptions {
    uint64_t calls = 0;
    uint32_t days = 7;
    uint32_t seed = 1;
    std::string out;
    unsigned threads = 0;  // 0: one per core
};

// The version whose cellular calls lose more and jitter more than the others: the finding
// the fleet hides for the queries.
extern const char* const kRegressedVersion;

// What call `index` of the fleet is, and the network it meets (the same for a seed whatever
// the threads); seconds is the length simulated, at most the call's duration.
struct FleetCall {
    kez::host::CallInfo info;
    uint32_t callSeed;
    uint32_t lossPercent;
    uint32_t jitterMs;
    uint32_t fps;
    uint32_t cpuSpikePpm;
    uint32_t seconds;
};
FleetCall DescribeFleetCall(const FleetOptions& options, uint64_t index);

// Writes the fleet to options.out, which must not exist yet; false with error set on failure.
// Progress goes to standard error on a terminal.
bool WriteFleet(const FleetOptions& options, std::string& error);

#endif
