// The thin OS wrappers. Time conversions run on both targets, so the Linux stand-ins are
// held to the same answers as the Windows services.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/os_wrappers.h"

namespace {

// Runs each wrapper against fixed results or against another wrapper. Time records are built by
// Time and compared as 64-bit counts made by Ticks, which joins the two halves of a file time. The
// event and semaphore tests count what several threads did with the tokens and then probe with
// short or zero waits that none is left over. The thread, text and process time tests run on
// Windows only and share g_threadId, through which a started thread reports back.
uint64_t Ticks(const OsFileTime& t) { return ((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime; }

// Checks no range, so the tests can also build impossible dates with it. The day of the week stays
// 0; a test that compares whole records has to set it.
OsSystemTime Time(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0,
                  uint16_t ms = 0) {
    OsSystemTime t = {};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

TEST(OsWrappers, MultiplyGivesTheFull64BitProduct) {
    // (2^32 - 1) squared is 2^64 - 2^33 + 1; a product cut to 32 bits would be 1. The next line
    // would give 0 if it were cut.
    EXPECT_EQ(OsMultiply32x32(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFE00000001ull);
    EXPECT_EQ(OsMultiply32x32(0x10000u, 0x10000u), 0x100000000ull);
    EXPECT_EQ(OsMultiply32x32(0, 0xFFFFFFFFu), 0u);
}

TEST(OsWrappers, SetSystemTimeIsTrueWhenTheSystemRefuses) {
    // A record no system accepts, so the clock is never moved by this test.
    OsSystemTime bad = Time(2024, 13, 40, 25);
    EXPECT_TRUE(OsSetSystemTime(&bad));
}

TEST(OsWrappers, InterlockedCountersReturnTheNewValue) {
    // Starts at the largest value and goes down first, so the increment returns to the limit
    // without passing it.
    volatile int32_t n = 0x7FFFFFFF;
    EXPECT_EQ(OsInterlockedDecrement(&n), 0x7FFFFFFE);
    EXPECT_EQ(OsInterlockedIncrement(&n), 0x7FFFFFFF);
    volatile int32_t zero = 0;
    EXPECT_EQ(OsInterlockedDecrement(&zero), -1);
}

// Ticks are units of 100 nanoseconds since the start of 1601, and days of the week count from
// Sunday as 0; 1 January 1970, a Thursday, has 4.
struct TimeCase {
    OsSystemTime system;
    uint64_t ticks;
    uint16_t dayOfWeek;
};

TEST(OsWrappers, SystemTimeAndFileTimeConvertBothWays) {
    const TimeCase cases[] = {
        {Time(1601, 1, 1), 0, 1},
        {Time(1970, 1, 1), 116444736000000000ull, 4},
        {Time(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ull, 2},
        {Time(2024, 12, 31, 12, 30, 0, 5), 133801218000050000ull, 2},
    };
    for (const TimeCase& c : cases) {
        OsFileTime file = {};
        ASSERT_TRUE(OsSystemTimeToFileTime(&c.system, &file)) << c.system.wYear;
        EXPECT_EQ(Ticks(file), c.ticks) << c.system.wYear;
        OsSystemTime back = {};
        ASSERT_TRUE(OsFileTimeToSystemTime(&file, &back));
        OsSystemTime expected = c.system;
        // The input leaves the day of the week at 0, but the conversion back fills it in, and the
        // comparison of the raw bytes covers that field too.
        expected.wDayOfWeek = c.dayOfWeek;
        EXPECT_EQ(std::memcmp(&back, &expected, sizeof(back)), 0) << c.system.wYear;
    }
}

TEST(OsWrappers, InvalidRecordsAreRefused) {
    // Each record breaks one limit: a year before 1601, a 31st of April, hour 24, minute 60,
    // millisecond 1000.
    const OsSystemTime bad[] = {Time(1600, 12, 31), Time(2024, 4, 31), Time(2024, 1, 1, 24), Time(2024, 1, 1, 0, 60),
                                Time(2024, 1, 1, 0, 0, 0, 1000)};
    for (const OsSystemTime& t : bad) {
        OsFileTime file = {};
        EXPECT_FALSE(OsSystemTimeToFileTime(&t, &file)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    }
#if !defined(_WIN32)
    // Windows refuses these; Wine takes them, so only the stand-in is held to them here.
    OsSystemTime notLeap = Time(2023, 2, 29);
    OsFileTime file = {};
    EXPECT_FALSE(OsSystemTimeToFileTime(&notLeap, &file));
    // The top bit of the high half is set, which makes the time negative as a signed 64-bit
    // number.
    OsFileTime negative = {0, 0x80000000u};
    OsSystemTime out = {};
    EXPECT_FALSE(OsFileTimeToSystemTime(&negative, &out));
#endif
}

TEST(OsWrappers, ClocksAgree) {
    OsFileTime before = {}, after = {};
    OsSystemTime now = {};
    OsGetSystemTimeAsFileTime(&before);
    OsGetSystemTime(&now);
    OsGetSystemTimeAsFileTime(&after);
    // Dropping the milliseconds moves the record back by up to 999 ms. It therefore cannot pass
    // the later clock reading, and one second, 10000000 ticks, is added before it is compared with
    // the earlier one. With 12:00:00.700 before and .701 now, the record says 12:00:00.000, and a
    // second more is 12:00:01.000.
    now.wMilliseconds = 0;
    OsFileTime fromRecord = {};
    ASSERT_TRUE(OsSystemTimeToFileTime(&now, &fromRecord));
    EXPECT_LE(Ticks(fromRecord), Ticks(after));
    EXPECT_GE(Ticks(fromRecord) + 10000000u, Ticks(before));
    OsSystemTime local = {};
    OsGetLocalTime(&local);
    EXPECT_GE(local.wYear, 2020);
    EXPECT_LE(local.wHour, 23);
}

TEST(OsWrappers, AutoResetEventWakesOneWaitThenTimesOut) {
    // Created already set, so the first wait returns at once and uses up the signal. The second
    // finds none and ends with 0x102, the time-out result.
    OsHandle h = OsCreateEvent(nullptr, false, true, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(OsWaitForSingleObject(h, kOsInfinite), 0u);
    EXPECT_EQ(OsWaitForSingleObject(h, 10), 0x102u);
    EXPECT_TRUE(OsSetEvent(h));
    EXPECT_EQ(OsWaitForSingleObject(h, 10), 0u);
    EXPECT_TRUE(OsCloseHandle(h));
}

// An auto-reset event used as a lock by several threads: its single token keeps them out of
// each other's way, every hand-over wakes a sleeper (none is lost, or the test hangs), and
// no token is made or lost on the way.
TEST(OsWrappers, AutoResetEventTokenPassesBetweenThreadsOneAtATime) {
    OsHandle h = OsCreateEvent(nullptr, false, true, nullptr);
    ASSERT_NE(h, nullptr);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    long counter = 0;  // guarded by the token only
    const int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // A failed assertion returns from the lambda only, so it ends this thread's rounds
                // and not the test.
                ASSERT_EQ(OsWaitForSingleObject(h, kOsInfinite), 0u);
                // The old count is returned, so anything but 0 means that another thread is
                // between its wait and its hand-over.
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                ++counter;
                // Has to come before the event is set; otherwise the next holder could still see
                // this thread counted and report an overlap that never was.
                inside.fetch_sub(1);
                OsSetEvent(h);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    // The counter is a plain long, so increments that overlapped could be lost and the sum would
    // fall below 4 * 20000 = 80000.
    EXPECT_EQ(counter, (long)kThreads * kRounds);
    EXPECT_EQ(OsWaitForSingleObject(h, 0), 0u);      // the one token is back
    EXPECT_EQ(OsWaitForSingleObject(h, 0), 0x102u);  // and only one
    EXPECT_TRUE(OsCloseHandle(h));
}

// Tokens released by one thread reach sleeping waiters exactly once each.
TEST(OsWrappers, SemaphoreTokensReachSleepingWaitersOnce) {
    // Starts without tokens, so the waiters cannot proceed until the main thread releases some.
    OsHandle h = OsCreateSemaphore(nullptr, 0, 1000, nullptr);
    ASSERT_NE(h, nullptr);
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 4; ++t) {
        waiters.emplace_back([&] {
            // Four threads taking 250 each need exactly the 500 * 2 = 1000 tokens released below;
            // a lost one would leave a thread waiting and the join would not return.
            for (int i = 0; i < 250; ++i) {
                ASSERT_EQ(OsWaitForSingleObject(h, kOsInfinite), 0u);
                taken.fetch_add(1);
            }
        });
    }
    for (int i = 0; i < 500; ++i) {
        // Starts at -1 so that a value of 0 or more shows the old count was really written.
        int32_t previous = -1;
        ASSERT_TRUE(OsReleaseSemaphore(h, 2, &previous));
        EXPECT_GE(previous, 0);
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(taken.load(), 1000);
    EXPECT_EQ(OsWaitForSingleObject(h, 0), 0x102u);
    EXPECT_FALSE(OsReleaseSemaphore(h, 1001, nullptr));  // above the maximum: refused
    EXPECT_TRUE(OsCloseHandle(h));
}

TEST(OsWrappers, ThreadIdDiffersBetweenThreads) {
    OsDword mine = OsGetCurrentThreadId();
    OsDword other = 0;
    // The join is part of the statement, so the other thread has finished writing before the value
    // is read.
    std::thread([&] { other = OsGetCurrentThreadId(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
    EXPECT_EQ(OsGetCurrentThreadId(), mine);
}

#if defined(_WIN32)
std::atomic<OsDword> g_threadId{0};

// Hands its argument's value back as the exit code. The argument points to a local of the test,
// which must wait for the thread before that local goes out of scope.
OsDword KEZ_STDCALL RecordThreadId(void* pParam) {
    g_threadId = OsGetCurrentThreadId();
    return *static_cast<OsDword*>(pParam);
}

TEST(OsWrappersWindows, ThreadRunsAndIsWaitedFor) {
    OsDword exitCode = 7, id = 0;
    OsHandle h = OsCreateThread(nullptr, 0, &RecordThreadId, &exitCode, 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(OsWaitForSingleObject(h, kOsInfinite), 0u);
    EXPECT_EQ(g_threadId.load(), id);
    EXPECT_NE(id, OsGetCurrentThreadId());
    EXPECT_TRUE(OsCloseHandle(h));
}

// Writes 1 only if the wait ever returns, so a 0 left in g_threadId shows that the thread ended
// while still blocked.
OsDword KEZ_STDCALL WaitForever(void* pParam) {
    OsWaitForSingleObject(static_cast<OsHandle>(pParam), kOsInfinite);
    g_threadId = 1;
    return 0;
}

TEST(OsWrappersWindows, BlockedThreadTakesAPriorityAndIsTerminated) {
    OsHandle hNever = OsCreateEvent(nullptr, true, false, nullptr);
    // Clears the id that the test before may have stored; the final check depends on starting from
    // 0.
    g_threadId = 0;
    OsHandle h = OsCreateThread(nullptr, 0, &WaitForever, hNever, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(OsSetThreadPriority(h, 1));
    EXPECT_EQ(OsWaitForSingleObject(h, 20), 0x102u);
    EXPECT_TRUE(OsTerminateThread(h, 9));
    // Waiting for the thread after ending it makes sure that it is gone before the result is read
    // and the event it waited on is closed.
    EXPECT_EQ(OsWaitForSingleObject(h, kOsInfinite), 0u);
    EXPECT_EQ(g_threadId.load(), 0u);
    EXPECT_TRUE(OsCloseHandle(h));
    EXPECT_TRUE(OsCloseHandle(hNever));
}

TEST(OsWrappersWindows, TextConvertsBothWays) {
    char narrow[16] = {};
    // A length of -1 means that the text ends at its zero, which is converted and counted too:
    // three letters give 4.
    EXPECT_EQ(OsWideToNarrow(L"abc", -1, narrow, sizeof(narrow)), 4);
    EXPECT_STREQ(narrow, "abc");
    wchar_t wide[16] = {};
    // With an explicit length of 3 no zero is converted; the text ends properly only because the
    // buffer was cleared beforehand.
    EXPECT_EQ(OsNarrowToWide(0, 0, "xyz", 3, wide, 16), 3);
    EXPECT_EQ(std::wstring(wide), L"xyz");
    EXPECT_EQ(OsSysStringLen(nullptr), 0u);
}

TEST(OsWrappersWindows, ProcessTimesAndLocalFileTimes) {
    OsFileTime creation = {}, exitTime = {}, kernel = {}, user = {};
    ASSERT_TRUE(OsGetProcessTimes(OsGetCurrentProcess(), &creation, &exitTime, &kernel, &user));
    EXPECT_NE(Ticks(creation), 0u);
    OsFileTime universal = {}, local = {}, back = {};
    OsGetSystemTimeAsFileTime(&universal);
    ASSERT_TRUE(OsFileTimeToLocalFileTime(&universal, &local));
    ASSERT_TRUE(OsLocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), Ticks(universal));
    // Noon in June lies far enough from the turn of the year that no time zone can change the year
    // checked below.
    OsSystemTime u = Time(2024, 6, 1, 12), l = {};
    EXPECT_TRUE(OsSystemTimeToTzSpecificLocalTime(nullptr, &u, &l));
    EXPECT_EQ(l.wYear, 2024);
}
#endif

}  // namespace
