// kez-cfg names the entry that decided a filter test by running the library's test on each
// entry alone; checked here against a plain search over many random lists and subjects.
#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cfg_explainer.h"

namespace kez::cfg {
namespace {

// Folds only A to Z and leaves other characters alone, without calling the library under test.
std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return s;
}

bool Contains(const std::wstring& subject, const std::wstring& text) {
    return Lower(subject).find(Lower(text)) != std::wstring::npos;
}

// Two letters in both cases make matches, repeats and case differences frequent in short texts.
// The remainder by 4 keeps the array's closing null out.
std::wstring RandomText(std::mt19937& rng, size_t minLen, size_t maxLen) {
    const wchar_t letters[] = L"abAB";
    std::wstring s(std::uniform_int_distribution<size_t>(minLen, maxLen)(rng), L'a');
    for (wchar_t& c : s) c = letters[rng() % 4];
    return s;
}

// The seed is fixed, so a failing round comes back on the next run. Lists have 0 to 4 entries.
TEST(KezCfgDecide, NamesTheEntryThatDecides) {
    std::mt19937 rng(8);
    for (int round = 0; round < 3000; ++round) {
        LogFilterList list;
        std::vector<std::wstring> texts;
        const size_t n = rng() % 5;
        for (size_t k = 0; k < n; ++k) {
            // Zeroing the entry supplies the terminator, which the copy below does not write.
            LogFilterEntry e = {};
            e.bInclude = rng() % 2 == 0;
            texts.push_back(RandomText(rng, 1, 3));
            std::copy(texts.back().begin(), texts.back().end(), e.szText);
            list.Append(e);
        }
        const std::wstring subject = RandomText(rng, 0, 6);
        const ListDecision d = Decide(list, subject);
        ASSERT_EQ(d.passes, TestFilterList(list, subject.c_str()));
        ASSERT_EQ(d.listEmpty, n == 0);
        if (n == 0) {
            EXPECT_TRUE(d.passes);
            continue;
        }
        // The first matching entry decides: for subject "bB" and texts "a", "B", "b" that is entry
        // 1, although entry 2 matches too.
        auto first =
            std::find_if(texts.begin(), texts.end(), [&](const std::wstring& t) { return Contains(subject, t); });
        if (first == texts.end()) {
            ASSERT_EQ(d.entry, -1) << "no text occurs in " << Utf8(subject);
            ASSERT_EQ(d.lastEntry, int(n - 1));
            // Without a match the result is the opposite of the last entry: a list ending in an
            // include rejects, one ending in an exclude passes.
            EXPECT_EQ(d.passes, !list.At(uint32_t(n - 1)).bInclude);
        } else {
            ASSERT_EQ(d.entry, int(first - texts.begin())) << Utf8(subject);
            EXPECT_EQ(d.passes, list.At(uint32_t(d.entry)).bInclude);
        }
    }
}

TEST(KezCfgDecide, Utf8RoundTrip) {
    const std::wstring text = L"Mod \u00e9\u20ac";
    EXPECT_EQ(Utf8(text), "Mod \xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(WideFromUtf8(Utf8(text)), text);
    // The byte 0xff cannot occur in UTF-8; it becomes one U+FFFD and decoding goes on. The literal
    // is split because "a" would otherwise be read as another hex digit.
    EXPECT_EQ(WideFromUtf8("\xff"
                           "a"),
              std::wstring(L"\ufffd") + L"a");
}

}  // namespace
}  // namespace kez::cfg
