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
        FilterCase{{L"+gn"}, L"AudioEngine", false}, FilterCase{{L"+NE"}, L"AudioEngine", true},
        // Long subjects are scanned sixteen characters at a time: a text across a block's
        // edge, and characters next to 'A' and 'Z' that do not fold.
        FilterCase{{L"+zz@["}, L"ZZZZZZZZZZZZZZ@Z@[`{Z@[ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", false},
        FilterCase{{L"+zz@["}, L"ZZZZZZZZZZZZZZZ@[`{ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", true}));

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
            for (size_t n = nMin + next(uint32_t(nMax - nMin + 1)); n > 0; --n)
                s += alphabet[next(uint32_t(alphabet.size()))];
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

// The plain rule: an entry occurs where the runtime's case-insensitive comparison finds it
// at some position; the first that occurs decides, else the last entry's kind.
bool ExpectedByTheRuntime(const LogFilterList& list, const std::wstring& subject) {
    for (uint32_t i = 0; i < list.Count(); ++i) {
        const wchar_t* pszText = list.At(i).szText;
        const size_t nText = std::wcslen(pszText);
        for (size_t pos = 0; pos + nText <= subject.size(); ++pos) {
            if (KezWcsnicmp(subject.c_str() + pos, pszText, nText) == 0) return list.At(i).bInclude;
        }
    }
    return !list.At(list.Count() - 1).bInclude;
}

// The same rule where the scan takes sixteen characters at a time: subjects mostly in ASCII
// (a character beyond it now and then, also ones that fold to ASCII), of lengths around the
// block edges and beyond one run of the scan, with entries cut from the subject itself in
// another case so that they occur, straddle blocks and runs, or are longer than the text.
// The subject lies inside a buffer that goes on with the entries' own texts: what follows
// the subject may be read but must never count.
TEST(FilterListDifferentialTest, BlockScanFindsWhatTheRuntimeFinds) {
    const std::wstring kAscii = L"abcdefgABCDEFG xyzXYZ-01@[`{";
    const std::wstring kBeyond = L"\u212a\u0130\u00e9\u00c9\u0416\u0436\u03c3\u03a3";
    const size_t kLengths[] = {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 100, 257, 258, 259, 300, 520, 700};
    uint32_t uSeed = 777;
    auto next = [&](size_t n) {
        uSeed = uSeed * 1103515245u + 12345u;
        return size_t((uSeed >> 8) % uint32_t(n));
    };
    // The other case of a letter, also beyond ASCII (Kelvin sign for k).
    const std::wstring kPairs = L"aAbBcCdDeEfFgGxXyYzZ\u00e9\u00c9\u0416\u0436\u03c3\u03a3k\u212a";
    auto otherCase = [&](wchar_t c) {
        const size_t i = kPairs.find(c);
        return i == std::wstring::npos ? c : kPairs[i ^ 1];
    };
    // Whether é and É are one letter is the runtime's (and its locale's) to say.
    const FilterCase kFixed[] = {
        {{L"-q", L"+\u00e9t"}, L"xxxxxxxxxxxxxxxx\u00c9Tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", false},
        {{L"+\u00c9t"}, L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u00e9T\u00e9yyyyyyyyyyyyyyyyyyyy", false},
        {{L"+k"}, L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u212a", false},
    };
    for (const FilterCase& c : kFixed) {
        LogFilterList list = MakeList(c.entries);
        EXPECT_EQ(TestFilterList(list, c.subject), ExpectedByTheRuntime(list, c.subject))
            << ::testing::PrintToString(c);
    }
    for (size_t nLength : kLengths) {
        for (int round = 0; round < 300; ++round) {
            std::wstring subject;
            const bool bMixed = round % 3 == 0;
            for (size_t i = 0; i < nLength; ++i)
                subject += bMixed && next(8) == 0 ? kBeyond[next(kBeyond.size())] : kAscii[next(kAscii.size())];
            std::vector<std::wstring> entries;
            const size_t nEntries = 1 + next(round % 10 == 0 ? 12 : 8);
            for (size_t e = 0; e < nEntries; ++e) {
                // Mostly a piece of the subject near a block edge, sometimes the whole of it
                // and more, sometimes a single character.
                const size_t nKind = next(6);
                size_t nText = nKind == 0 ? 1 : nKind == 1 ? nLength + 1 : 1 + next(nKind == 2 ? 40 : 8);
                if (nText > 127) nText = 127;
                std::wstring text;
                if (nText <= nLength) {
                    size_t nAt = (next(nLength / 16 + 1) * 16 + next(5)) % (nLength - nText + 1);
                    if (next(2)) nAt = nAt >= 2 ? nAt - 2 : nAt;
                    text = subject.substr(nAt, nText);
                } else {
                    text = subject + kAscii.substr(0, nText - nLength);
                }
                for (wchar_t& c : text) c = next(2) ? otherCase(c) : c;
                if (next(4) == 0) text[next(text.size())] = kAscii[next(kAscii.size())];
                entries.push_back((next(2) ? L"+" : L"-") + text);
            }
            LogFilterList list = MakeList(entries);
            const bool bExpected = ExpectedByTheRuntime(list, subject);
            std::wstring buffer = subject;
            for (const std::wstring& e : entries) buffer += e.substr(1);
            buffer += std::wstring(16, L'\u0416');
            ASSERT_EQ(TestFilterList(list, subject.c_str()), bExpected)
                << "length " << nLength << ", round " << round << ": "
                << ::testing::PrintToString(FilterCase{entries, subject.c_str(), bExpected});
            ASSERT_EQ(TestFilterList(list, buffer.c_str(), subject.size(), buffer.size()), bExpected)
                << "length " << nLength << ", round " << round << ", in a longer buffer: "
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
