// Linux stand-ins for the wrappers that are cheap to map: libraries, interlocked counters,
// the thread id and the universal clock with the Windows time records. The rest (threads,
// process handles and times, text conversion, COM, time-zone conversions) has no caller in
// the library and is left out on Linux; os_wrappers.h declares it for Windows only.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "last_error_posix.h"
#include "os_wrappers.h"

namespace {

const OsDword kErrorInvalidParameter = 87;
const OsDword kErrorProcNotFound = 127;
const OsDword kErrorPrivilegeNotHeld = 1314;

// FILETIME counts 100-nanosecond steps from 1601-01-01 00:00 UTC.
const uint64_t kTicksPerMs = 10000;
// 24 * 60 * 60 * 1000 ms of 10000 ticks each.
const uint64_t kTicksPerDay = 864000000000ull;
// 369 years of 365 days plus 89 leap days: 134685 + 89.
const int64_t kDaysFrom1601To1970 = 134774;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    // Day of the March-based year from 0: March 1 gives 0, April 1 gives (153 + 2) / 5 = 31.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // 0000-03-01. For that date era is 4 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + (int64_t)doe - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years.
void CivilFromDays(int64_t z, int64_t* py, unsigned* pm, unsigned* pd) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *pd = doy - (153 * mp + 2) / 5 + 1;
    *pm = mp < 10 ? mp + 3 : mp - 9;
    *py = (int64_t)yoe + era * 400 + (*pm <= 2);
}

bool IsLeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, since it indexes the table.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

uint64_t FileTimeValue(const OsFileTime* p) { return ((uint64_t)p->dwHighDateTime << 32) | p->dwLowDateTime; }

void SetFileTimeValue(OsFileTime* p, uint64_t v) {
    p->dwLowDateTime = (uint32_t)v;
    p->dwHighDateTime = (uint32_t)(v >> 32);
}

// The record of a FILETIME tick count, as SYSTEMTIME.
void SystemTimeFromTicks(uint64_t ticks, OsSystemTime* p) {
    int64_t days = (int64_t)(ticks / kTicksPerDay);
    // Ticks below a whole millisecond are dropped.
    uint64_t msOfDay = (ticks % kTicksPerDay) / kTicksPerMs;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
    p->wYear = (uint16_t)y;
    p->wMonth = (uint16_t)m;
    p->wDay = (uint16_t)d;
    // Sunday is 0, so day 0 gives 1.
    p->wDayOfWeek = (uint16_t)((days + 1) % 7);  // 1601-01-01 was a Monday
    p->wHour = (uint16_t)(msOfDay / 3600000);
    p->wMinute = (uint16_t)(msOfDay / 60000 % 60);
    p->wSecond = (uint16_t)(msOfDay / 1000 % 60);
    p->wMilliseconds = (uint16_t)(msOfDay % 1000);
}

uint64_t TicksNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The seconds are moved to the 1601 epoch before scaling to 10000000 ticks each; nanoseconds
    // are cut to whole ticks.
    return (uint64_t)(now.tv_sec + kDaysFrom1601To1970 * 86400) * 10000000u + (uint64_t)now.tv_nsec / 100u;
}

}  // namespace

OsBool OsFreeLibrary(OsModule hModule) {
    // A null handle never reaches dlclose, and either failure is reported as a missing module.
    if (!hModule || dlclose(hModule) != 0) {
        PosixSetLastError(kErrorModNotFound);
        return 0;
    }
    return 1;
}

void* OsGetProcAddress(OsModule hModule, const char* pszName) {
    void* p = hModule && pszName ? dlsym(hModule, pszName) : 0;
    // A success leaves the last error as it was.
    if (!p) PosixSetLastError(kErrorProcNotFound);
    return p;
}

// Returns the value after the change, as the Windows function does: 1 becomes 2 and 2 is returned.
int32_t OsInterlockedIncrement(volatile int32_t* pValue) { return __atomic_add_fetch(pValue, 1, __ATOMIC_SEQ_CST); }

int32_t OsInterlockedDecrement(volatile int32_t* pValue) { return __atomic_sub_fetch(pValue, 1, __ATOMIC_SEQ_CST); }

// The kernel's thread id, not the pthread handle.
OsDword OsGetCurrentThreadId() { return (OsDword)gettid(); }

void OsGetSystemTimeAsFileTime(OsFileTime* pTime) { SetFileTimeValue(pTime, TicksNow()); }

void OsGetSystemTime(OsSystemTime* pTime) { SystemTimeFromTicks(TicksNow(), pTime); }

void OsGetLocalTime(OsSystemTime* pTime) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    // tm_gmtoff is the offset from UTC in seconds at this very instant, daylight saving included.
    // Adding it to the clock makes the common conversion yield local fields.
    uint64_t ticks = (uint64_t)(now.tv_sec + local.tm_gmtoff + kDaysFrom1601To1970 * 86400) * 10000000u +
                     (uint64_t)now.tv_nsec / 100u;
    SystemTimeFromTicks(ticks, pTime);
}

OsBool OsSystemTimeToFileTime(const OsSystemTime* p, OsFileTime* pFile) {
    // The month is tested before the day because DaysInMonth indexes its table with it. wDayOfWeek
    // is ignored, and a leap second (60) is refused.
    if (p->wYear < 1601 || p->wYear > 30827 || p->wMonth < 1 || p->wMonth > 12 || p->wDay < 1 ||
        p->wDay > DaysInMonth(p->wYear, p->wMonth) || p->wHour > 23 || p->wMinute > 59 || p->wSecond > 59 ||
        p->wMilliseconds > 999) {
        PosixSetLastError(kErrorInvalidParameter);
        return 0;
    }
    uint64_t days = (uint64_t)(DaysFromCivil(p->wYear, p->wMonth, p->wDay) + kDaysFrom1601To1970);
    uint64_t ms = ((uint64_t)p->wHour * 3600 + (uint64_t)p->wMinute * 60 + p->wSecond) * 1000 + p->wMilliseconds;
    SetFileTimeValue(pFile, days * kTicksPerDay + ms * kTicksPerMs);
    return 1;
}

OsBool OsFileTimeToSystemTime(const OsFileTime* pFile, OsSystemTime* pSystem) {
    uint64_t ticks = FileTimeValue(pFile);
    // Values with the top bit set are refused, as on Windows. The largest accepted one falls in
    // the year 30828, which still fits the 16-bit wYear.
    if (ticks >> 63) {
        PosixSetLastError(kErrorInvalidParameter);
        return 0;
    }
    SystemTimeFromTicks(ticks, pSystem);
    return 1;
}

bool OsSetSystemTime(const OsSystemTime* pTime) {
    // Callers take the change as made; a refusal (bad record, no privilege) is not passed on.
    OsFileTime file;
    // A bad record has already set the last error here, and the clock is left alone.
    if (OsSystemTimeToFileTime(pTime, &file)) {
        uint64_t ticks = FileTimeValue(&file) - (uint64_t)kDaysFrom1601To1970 * kTicksPerDay;
        timespec when;
        when.tv_sec = (time_t)(ticks / 10000000u);
        // The rest of a second in ticks, as nanoseconds: at most 9999999 * 100, below the full
        // second that clock_settime refuses.
        when.tv_nsec = (long)(ticks % 10000000u) * 100;
        if (clock_settime(CLOCK_REALTIME, &when) != 0) PosixSetLastError(kErrorPrivilegeNotHeld);
    }
    return true;
}

// malloc(0) may return null, which a caller would take for lack of memory, so one byte is asked
// for instead.
void* OsHeapAllocate(size_t nBytes) { return malloc(nBytes ? nBytes : 1); }

void OsHeapFree(void* p) { free(p); }
