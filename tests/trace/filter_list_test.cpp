#include "trace/filter_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "trace/case_fold_table.h"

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

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterListTest,
    ::testing::Values(
        // An empty list lets everything pass, the empty subject included.
        FilterCase{{}, L"AnyModule", true}, FilterCase{{}, L"", true},
        // Include entries admit only subjects that contain them, without regard to case.
        FilterCase{{L"+Audio"}, L"AudioEngine", true}, FilterCase{{L"+Audio"}, L"audioengine", true},
        FilterCase{{L"+Audio"}, L"VideoEngine", false},
        FilterCase{{L"+ine"}, L"AudioEngine", true},  // found at the last position
        FilterCase{{L"+Audio"}, L"Audio", true},      // an entry as long as the subject occurs
        FilterCase{{L"+AUDIO"}, L"audio", true}, FilterCase{{L"+AudioX"}, L"Audio", false},  // longer than the subject
        // Exclude entries reject what contains them and admit the rest.
        FilterCase{{L"-Video"}, L"VideoEngine", false}, FilterCase{{L"-Video"}, L"AudioEngine", true},
        // Mixed: the first entry that occurs decides, else the kind of the last entry.
        FilterCase{{L"+Audio", L"-Net"}, L"AudioNet", true}, FilterCase{{L"+Audio", L"-Net"}, L"NetCore", false},
        FilterCase{{L"+Audio", L"-Net"}, L"VideoEngine", true}, FilterCase{{L"-Net", L"+Audio"}, L"NetAudio", false},
        FilterCase{{L"-Net", L"+Audio"}, L"VideoEngine", false},
        // The empty subject contains no text: the last entry's kind decides.
        FilterCase{{L"+Audio"}, L"", false}, FilterCase{{L"-Audio"}, L"", true},
        // The scan passes over positions by the character under the text's end; it must never
        // pass over an occurrence, also with repeated characters and at the very end.
        FilterCase{{L"+aab"}, L"aaab", true}, FilterCase{{L"+abcab"}, L"xabcaabcabx", true},
        FilterCase{{L"+ABAB"}, L"abaabab", true}, FilterCase{{L"+ba"}, L"aaaaaaaaaaaaaaaaaaab", false},
        FilterCase{{L"+gn"}, L"AudioEngine", false}, FilterCase{{L"+NE"}, L"AudioEngine", true}));

// The filter test against the plain rule on many random lists and subjects: an entry occurs
// where the runtime's case-insensitive comparison finds it at some position. Each alphabet
// mixes letters of both cases with characters the runtime may fold in its own way (the
// Kelvin sign, sharp s, final sigma, dotted and dotless i), so the fold the filters use is
// checked against the runtime on each platform. Lists of up to a hundred entries of mixed
// lengths exercise the skip table and the shared buckets.
TEST(FilterListDifferentialTest, SameResultAsTryingEveryPositionWithTheRuntime) {
    const wchar_t* const kAlphabets[] = {
        L"aAbBcC-1 \u00e9\u00c9\u00df\u212a",
        L"\u0416\u0436\u0414\u0434\u03a3\u03c3\u03c2 a",
        L"iI\u0130\u0131kK\u212a\u00c5\u00e5\u212b",
    };
    uint32_t uSeed = 12345;
    auto next = [&](uint32_t n) {
        uSeed = uSeed * 1103515245u + 12345u;
        return (uSeed >> 8) % n;
    };
    for (const wchar_t* pszAlphabet : kAlphabets) {
        const std::wstring alphabet = pszAlphabet;
        auto randomText = [&](size_t nMin, size_t nMax) {
            std::wstring s;
            for (size_t n = nMin + next(uint32_t(nMax - nMin + 1)); n > 0; --n) s += alphabet[next(alphabet.size())];
            return s;
        };
        for (int round = 0; round < 20000; ++round) {
            const bool bLong = round % 50 == 0;
            std::vector<std::wstring> entries;
            for (uint32_t n = 1 + next(bLong ? 100 : 3); n > 0; --n)
                entries.push_back((next(2) ? L"+" : L"-") + randomText(1, bLong ? 8 : 4));
            const std::wstring subject = randomText(0, bLong ? 200 : 12);
            LogFilterList list = MakeList(entries);

            bool bExpected = list.At(list.Count() - 1).bInclude == false;
            for (uint32_t i = 0; i < list.Count(); ++i) {
                const wchar_t* pszText = list.At(i).szText;
                const size_t nText = std::wcslen(pszText);
                bool bOccurs = false;
                for (size_t pos = 0; pos + nText <= subject.size() && !bOccurs; ++pos)
                    bOccurs = KezWcsnicmp(subject.c_str() + pos, pszText, nText) == 0;
                if (bOccurs) {
                    bExpected = list.At(i).bInclude;
                    break;
                }
            }
            ASSERT_EQ(TestFilterList(list, subject.c_str()), bExpected)
                << "round " << round << ": "
                << ::testing::PrintToString(FilterCase{entries, subject.c_str(), bExpected});
        }
    }
}

// The fold table against the runtime's comparison for every UTF-16 unit: a character equals
// its fold, and equals its likely case partners (the neighbours where scripts put them)
// exactly when the folds are equal.
TEST(CaseFoldTableTest, AgreesWithTheRuntimeComparison) {
    EnsureCaseFoldTable();
    const int kPartners[] = {1, -1, 0x20, -0x20, 0x30, -0x30, 0x50, -0x50, 0x1C60, -0x1C60};
    int nWrong = 0;
    for (uint32_t u = 1; u < 0x10000 && nWrong < 10; ++u) {
        const wchar_t c = wchar_t(u);
        const wchar_t f = FoldedChar(c);
        if (KezWcsnicmp(&c, &f, 1) != 0) {
            ADD_FAILURE() << "U+" << std::hex << u << " does not equal its fold U+" << uint32_t(f);
            ++nWrong;
        }
        for (int d : kPartners) {
            const int64_t v = int64_t(u) + d;
            if (v <= 0 || v >= 0x10000) continue;
            const wchar_t other = wchar_t(v);
            if ((KezWcsnicmp(&c, &other, 1) == 0) != (f == FoldedChar(other))) {
                ADD_FAILURE() << "U+" << std::hex << u << " and U+" << v << ": the runtime and the fold differ";
                ++nWrong;
            }
        }
    }
}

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
