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

INSTANTIATE_TEST_SUITE_P(
    Lengths, Utf8CodePoints,
    ::testing::Values(
        Case{"ascii", {'a', 'Z', '~'}, "aZ~"}, Case{"two_bytes", {0xE9, 0x7FF}, "\xC3\xA9\xDF\xBF"},
        Case{"three_bytes", {0x800, 0x20AC, 0xFFFD}, "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD"},
        Case{"four_bytes", {0x10000, 0x1F600, 0x10FFFF}, "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        Case{"mixed", {'[', 0x4E2D, ']', ' ', 0x1F3A5}, "[\xE4\xB8\xAD] \xF0\x9F\x8E\xA5"}),
    [](const ::testing::TestParamInfo<Case>& instance) { return instance.param.name; });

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

// The text of a line: a control of the traced text cannot reach the terminal raw, in any
// place of the blocks the ASCII fast path takes, and nothing printable is touched.
TEST(Utf8LineText, EscapesControlsAnywhereInALongRun) {
    using kez::host::ControlChars;
    const struct {
        const char* name;
        std::vector<char32_t> unit;
        std::string escaped;  // with ControlChars::Escape
        std::string raw;      // with ControlChars::Raw
    } cases[] = {
        {"escape", {0x1B}, "\\x1b", "\x1b"},
        {"bell", {0x07}, "\\x07", "\x07"},
        {"first control", {0x01}, "\\x01", "\x01"},
        {"line feed", {0x0A}, "\\x0a", "\n"},
        {"carriage return", {0x0D}, "\\x0d", "\r"},
        {"delete", {0x7F}, "\\x7f", "\x7f"},
        {"c1 first", {0x80}, "\\u0080", "\xC2\x80"},
        {"c1 csi", {0x9B}, "\\u009b", "\xC2\x9B"},
        {"c1 last", {0x9F}, "\\u009f", "\xC2\x9F"},
        {"tab kept", {0x09}, "\t", "\t"},
        {"space kept", {0x20}, " ", " "},
        {"tilde kept", {0x7E}, "~", "~"},
        {"after c1", {0xA0}, "\xC2\xA0", "\xC2\xA0"},
        {"two bytes", {0xE9}, "\xC3\xA9", "\xC3\xA9"},
        {"three bytes", {0x20AC}, "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"four bytes", {0x1F600}, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"top of 16 bits", {0xFFFF}, "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        for (size_t before : {0, 1, 7, 15, 16, 17, 31, 32, 33}) {
            for (size_t after : {0, 1, 15, 16, 40}) {
                const std::string head(before, 'h'), tail(after, 't');
                const std::wstring text = Units(std::vector<char32_t>(head.begin(), head.end())) + Units(c.unit) +
                                          Units(std::vector<char32_t>(tail.begin(), tail.end()));
                std::string escaped = "pre", raw;
                kez::host::AppendLineText(escaped, text.c_str(), text.size());
                kez::host::AppendLineText(raw, text.c_str(), text.size(), ControlChars::Raw);
                EXPECT_EQ(escaped, "pre" + head + c.escaped + tail) << c.name << " after " << before;
                EXPECT_EQ(raw, head + c.raw + tail) << c.name << " after " << before;
            }
        }
    }
}

// Long texts go through in chunks: a surrogate pair on the border of one, or many escapes
// together, come out as they would alone.
TEST(Utf8LineText, LongTextsKeepPairsAndEscapesWhole) {
    std::wstring text;
    std::string expected, expectedRaw;
    for (int i = 0; i < 700; ++i) {
        text += Units({'a', 0x1B, 0x1F600, 0x85});
        expected += "a\\x1b\xF0\x9F\x98\x80\\u0085";
        expectedRaw += "a\x1b\xF0\x9F\x98\x80\xC2\x85";
    }
    std::string out;
    kez::host::AppendLineText(out, text.c_str(), text.size());
    EXPECT_EQ(out, expected);
    std::string raw;
    AppendUtf8(raw, text.c_str(), text.size());
    EXPECT_EQ(raw, expectedRaw);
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
