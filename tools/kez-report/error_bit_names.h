// The names of the record's error bits, as the report dump's legends give them; shared by
// kez-report's decoder and the demo's summary.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_ERROR_BIT_NAMES_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_ERROR_BIT_NAMES_H

#include <cstdint>

namespace kezreport {

struct ErrorBitName {
    const char* name;
    uint32_t mask;
};

// AudioErr, highest named bit first.
inline constexpr ErrorBitName kAudioErrorBits[] = {
    {"NoNew", 0x20}, {"Play", 0x10}, {"REC", 0x08}, {"CreateChannel", 0x04}, {"SelDevice", 0x02}, {"Engine", 0x01},
};
// VideoErr, highest bit first.
inline constexpr ErrorBitName kVideoErrorBits[] = {
    {"NoNew", 0x80}, {"No1st", 0x40}, {"Rmt", 0x20}, {"Local", 0x10},
    {"Slow", 0x08},  {"Device", 0x04}, {"Init", 0x02}, {"Start", 0x01},
};

}  // namespace kezreport

#endif
