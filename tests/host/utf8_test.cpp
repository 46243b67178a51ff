/*
 * Checks the conversions between wide text and UTF-8 in both directions. Inputs are written as
 * code points and turned into this platform's wide units by Units, so the same expected bytes
 * serve 16-bit and 32-bit wchar_t. Well-formed text must convert exactly, ill-formed units or
 * bytes must become U+FFFD, and both functions must append behind what the output already holds.
 */
#include "host/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kez::host::AppendUtf8;

// Wide units of a code point as this platform's wchar_t holds it.
std::wstring Units(const std::vector<char32_t>& codePoints) {
    std::wstring units;
    for (char32_t c : codePoints) {
        // A 16-bit unit needs a surrogate pair here. For 0x1F600 the rest is 0xF600: its upper
        // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            units.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<wchar_t>(c));
        }
    }
    return units;
}

std::string Utf8(const std::wstring& units) {
    std::string out;
    // No count is passed, so the end of the text has to come from the terminating zero.
    AppendUtf8(out, units.c_str());
    return out;
}

struct Case {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::vector<char32_t> input;
    std::string expected;
};

class Utf8CodePoints : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8CodePoints, EncodesEachLengthClass) { EXPECT_EQ(Utf8(Units(GetParam().input)), GetParam().expected); }

// The values sit on the edges of the lengths: 0x7FF is the last of two bytes, 0x800 the first of
// three, 0x10000 the first of four and 0x10FFFF the last code point.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Utf8CodePoints,
    ::testing::Values(
        Case{"ascii", {'a', 'Z', '~'}, "aZ~"}, Case{"two_bytes", {0xE9, 0x7FF}, "\xC3\xA9\xDF\xBF"},
        Case{"three_bytes", {0x800, 0x20AC, 0xFFFD}, "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD"},
        Case{"four_bytes", {0x10000, 0x1F600, 0x10FFFF}, "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        Case{"mixed", {'[', 0x4E2D, ']', ' ', 0x1F3A5}, "[\xE4\xB8\xAD] \xF0\x9F\x8E\xA5"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Units that are not a well-formed code point become U+FFFD, one for each bad unit, and the
// text around them survives.
TEST(Utf8IllFormed, LoneSurrogatesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    std::wstring loneHigh = L"a";
    loneHigh.push_back(static_cast<wchar_t>(0xD83D));
    loneHigh += L"b";
    EXPECT_EQ(Utf8(loneHigh), "a" + fffd + "b");

    std::wstring loneLow;
    loneLow.push_back(static_cast<wchar_t>(0xDE00));
    loneLow += L"c";
    EXPECT_EQ(Utf8(loneLow), fffd + "c");

    std::wstring highAtEnd = L"x";
    // The search for a partner meets the terminator here and must stop there.
    highAtEnd.push_back(static_cast<wchar_t>(0xDBFF));
    EXPECT_EQ(Utf8(highAtEnd), "x" + fffd);

    // Two high surrogates: the first has no partner, the second pairs with the low one.
    std::wstring doubleHigh;
    doubleHigh.push_back(static_cast<wchar_t>(0xD83D));
    // Adds the pair 0xD83D 0xDE00, or the single unit 0x1F600 where wchar_t has 32 bits; the
    // expected bytes are the same.
    doubleHigh += Units({0x1F600});
    EXPECT_EQ(Utf8(doubleHigh), fffd + "\xF0\x9F\x98\x80");
}

TEST(Utf8IllFormed, ValuesBeyondUnicodeBecomeReplacementCharacters) {
    // Cut to 16 bits, 0x110000 would be 0 and end the text early.
    if (sizeof(wchar_t) == 2) {
        GTEST_SKIP() << "a 16-bit wchar_t cannot hold such values";
    }
    std::wstring beyond;
    beyond.push_back(static_cast<wchar_t>(0x110000));
    beyond.push_back(static_cast<wchar_t>(0x7FFFFFFF));
    beyond += L"z";
    EXPECT_EQ(Utf8(beyond), "\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(Utf8Append, AppendsBehindExistingTextAndHonoursCount) {
    std::string out = "pre:";
    const std::wstring text = Units({'a', 0x20AC, 'b'});
    // The count is in wide units, not bytes: two units give 1 + 3 bytes, and the "b" stays out.
    AppendUtf8(out, text.c_str(), 2);
    EXPECT_EQ(out, "pre:a\xE2\x82\xAC");
}

// The way back: what AppendUtf8 made comes back unit for unit, and bytes that are no UTF-8
// become U+FFFD, one per spoiled byte, never a value out of range.
TEST(WideFromUtf8, RoundTripsAndReplacesWhatIsIllFormed) {
    const std::wstring all =
        Units({0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF});
    const std::string bytes = Utf8(all);
    // Text already there must survive, as it does with AppendUtf8.
    std::wstring back = L"x";
    kez::host::AppendWide(back, bytes.data(), bytes.size());
    EXPECT_EQ(back, L"x" + all);

    const std::wstring r(1, static_cast<wchar_t>(0xFFFD));
    // "overlong two bytes" would decode to 0x2F, "surrogate" to 0xD800 and "beyond U+10FFFF" to
    // 0x110000; each must be refused byte by byte. Literals are split before a letter such as "b"
    // because a hex escape would take it as another digit.
    const struct {
        const char* name;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"lone continuation",
         "a\x80"
         "b",
         L"a" + r + L"b"},
        {"cut at the end", "a\xE2\x82", L"a" + r + r},
        {"cut by ASCII",
         "\xE2\x82"
         "a",
         r + r + L"a"},
        {"overlong two bytes", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"invalid lead", "\xFF", r},
    };
    for (const auto& c : cases) {
        std::wstring out;
        kez::host::AppendWide(out, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(out, c.wide) << c.name;
    }
}

}  // namespace
