#include "trace/trace_globals.h"

#include <gtest/gtest.h>

// This program never reads a configuration file, so the values at load still hold.
TEST(TraceGlobalsTest, AtLoadThresholdIsOneAndListsAreEmpty) {
    EXPECT_EQ(g_uTraceLevel, 1u);
    EXPECT_EQ(g_pTraceFilters, nullptr);
}
