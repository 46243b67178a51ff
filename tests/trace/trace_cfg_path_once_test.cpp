#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "trace/trace_config.h"

// Nothing else in this program asks for the path, so these calls are its first use: every
// thread must see the one whole path, never one still being built.
TEST(TraceCfgPathTest, ConcurrentFirstUseSeesOneWholePath) {
    const int kThreads = 8;
    std::vector<std::wstring> seen(kThreads);
    std::vector<const wchar_t*> pointers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            pointers[t] = GetTraceCfgPath();
            seen[t] = pointers[t];
        });
    for (std::thread& t : threads) t.join();
    const std::wstring suffix = L"trace_unit_test\\KezTraceCfg.ini";
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(pointers[t], pointers[0]);
        ASSERT_GE(seen[t].size(), suffix.size());
        EXPECT_EQ(seen[t].substr(seen[t].size() - suffix.size()), suffix);
    }
}
