/*
 * Sends two lines through a TeeListener and compares what its recording targets got, levels and
 * order included.
 */
#include "host/tee_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Recorder final : IKezLogCallback {
    std::vector<std::pair<unsigned int, std::wstring>> lines;
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override { lines.emplace_back(uLevel, pszLine); }
};

TEST(TeeListener, GivesEveryLineToEveryTargetInOrder) {
    Recorder first, second;
    // The null between the targets must be skipped without keeping the lines from the one behind
    // it.
    kez::host::TeeListener tee{&first, nullptr, &second};
    tee.OnLog(1, L"[A] one");
    tee.OnLog(3, L"[A] two");
    const std::vector<std::pair<unsigned int, std::wstring>> expected{{1, L"[A] one"}, {3, L"[A] two"}};
    EXPECT_EQ(first.lines, expected);
    EXPECT_EQ(second.lines, expected);
}

}  // namespace
