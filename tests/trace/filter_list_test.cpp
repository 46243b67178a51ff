#include "trace/filter_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// "+text" makes an include entry, "-text" an exclude entry.
LogFilterList MakeList(const std::vector<std::wstring>& entries) {
    LogFilterList list;
    for (const std::wstring& e : entries) {
        LogFilterEntry entry = {};
        entry.bInclude = e[0] == L'+';
        std::wstring text = e.substr(1);
        std::copy(text.begin(), text.end(), entry.szText);
        EXPECT_TRUE(list.Append(entry));
    }
    return list;
}

struct FilterCase {
    std::vector<std::wstring> entries;
    const wchar_t* subject;
    bool bPasses;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << "{";
    for (const std::wstring& e : c.entries) *os << std::string(e.begin(), e.end()) << " ";
    std::wstring s = c.subject;
    *os << "} on \"" << std::string(s.begin(), s.end()) << "\"";
}

class FilterListTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterListTest, Decides) {
    const FilterCase& c = GetParam();
    LogFilterList list = MakeList(c.entries);
    EXPECT_EQ(TestFilterList(list, c.subject), c.bPasses);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterListTest, ::testing::Values(
    // An empty list lets everything pass, the empty subject included.
    FilterCase{{}, L"AnyModule", true},
    FilterCase{{}, L"", true},
    // Include entries admit only subjects that contain them, without regard to case.
    FilterCase{{L"+Audio"}, L"AudioEngine", true},
    FilterCase{{L"+Audio"}, L"audioengine", true},
    FilterCase{{L"+Audio"}, L"VideoEngine", false},
    FilterCase{{L"+ine"}, L"AudioEngine", true},   // found at the last position
    FilterCase{{L"+Audio"}, L"Audio", true},        // an entry as long as the subject occurs
    FilterCase{{L"+AUDIO"}, L"audio", true},
    FilterCase{{L"+AudioX"}, L"Audio", false},      // longer than the subject
    // Exclude entries reject what contains them and admit the rest.
    FilterCase{{L"-Video"}, L"VideoEngine", false},
    FilterCase{{L"-Video"}, L"AudioEngine", true},
    // Mixed: the first entry that occurs decides, else the kind of the last entry.
    FilterCase{{L"+Audio", L"-Net"}, L"AudioNet", true},
    FilterCase{{L"+Audio", L"-Net"}, L"NetCore", false},
    FilterCase{{L"+Audio", L"-Net"}, L"VideoEngine", true},
    FilterCase{{L"-Net", L"+Audio"}, L"NetAudio", false},
    FilterCase{{L"-Net", L"+Audio"}, L"VideoEngine", false},
    // The empty subject contains no text: the last entry's kind decides.
    FilterCase{{L"+Audio"}, L"", false},
    FilterCase{{L"-Audio"}, L"", true}));

TEST(FilterListCapacityTest, HoldsAtMostOneHundredEntriesInOrder) {
    LogFilterList list;
    LogFilterEntry entry = {};
    for (int i = 0; i < 100; ++i) {
        entry.szText[0] = wchar_t(L'A' + i % 26);
        ASSERT_TRUE(list.Append(entry));
    }
    EXPECT_FALSE(list.Append(entry));
    ASSERT_EQ(list.Count(), 100u);
    EXPECT_EQ(list.At(27).szText[0], L'B');
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
