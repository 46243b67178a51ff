// Milliseconds since 1970 (UTC) broken down for printing, on either system.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_UTC_TIME_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_UTC_TIME_H

#include <cstdint>
#include <ctime>

namespace kez::report {

// Fills tm with the UTC second that holds ms (earlier times too) and returns the
// milliseconds into it.
inline int BreakDownUtc(int64_t ms, std::tm& tm) {
    const std::time_t s = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    tm = std::tm{};
#if defined(_WIN32)
    gmtime_s(&tm, &s);
#else
    gmtime_r(&s, &tm);
#endif
    return int(ms - int64_t(s) * 1000);
}

}  // namespace kez::report

#endif
