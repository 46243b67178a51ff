// A video call simulated in accelerated time, fed into a call report as a media engine would
// feed it, and traced through the library.
#ifndef KEZTRACE2_TOOLS_KEZ_DEMO_CALL_SIMULATION_H
#define KEZTRACE2_TOOLS_KEZ_DEMO_CALL_SIMULATION_H

#include <cstdint>

#include "demo_options.h"
#include "report/report.h"

// What the simulation knows beside the record.
struct CallFacts {
    uint32_t simulatedMs = 0;   // length of the call
    uint32_t audioPhaseMs = 0;  // from audio connect to hang-up
    uint32_t lossBursts = 0;
    uint32_t audioPacketsLost = 0;  // of those the far end sent
    uint32_t framesSent = 0;
    uint32_t framesShown = 0;  // remote frames decoded and displayed
    uint32_t bitRateCuts = 0;  // times our sender lowered its video bit rate
    // When the milestones the report stamps with the tick counter came, in simulated time
    // (0: never); the record holds them too, but a tick may step while one is stamped.
    uint32_t audioConnectMs = 0;
    uint32_t firstPacketMs = 0;
    uint32_t firstFrameMs = 0;
};

// Runs the whole call against `report`, which must be fresh, and leaves it closed: the
// report time is over and every sample is in, ready for GetGrossReport.
CallFacts SimulateCall(const DemoOptions& options, CKezReport& report);

#endif
