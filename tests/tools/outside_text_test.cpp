// Text from outside the tools on its way out: to a terminal, into a database's text column,
// into JSON and into SQL names.
#include <string>

#include <gtest/gtest.h>

#include "json_writer.h"
#include "outside_text.h"

namespace kez::report {
namespace {

// Checks how text with control characters or broken UTF-8 is turned into a form for each output,
// and which names may go into SQL. Each input runs through TerminalText, WellFormedText and
// JsonString, so a row shows side by side what they make of the same bytes. This constant is
// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(OutsideText, EachOutputGetsItsOwnForm) {
    // Some literals are split because a hex escape takes in every hex digit that follows: \x9B and
    // 31 would otherwise be read as one escape. In the row of broken sequences the 2 + 3 + 4 + 2
    // input bytes give eleven replacements, one for each byte.
    const struct {
        const char* what;
        std::string in, terminal, wellFormed, json;
    } cases[] = {
        {"plain text is kept", "call-7 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x9E",
         "call-7 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x9E", "call-7 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x9E",
         "\"call-7 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x9E\""},
        {"ESC sequences that rewrite a screen", "a\x1b[1A\x1b[2K\x1b]0;owned\x07",
         "a\\x1b[1A\\x1b[2K\\x1b]0;owned\\x07", "a\x1b[1A\x1b[2K\x1b]0;owned\x07",
         "\"a\\u001b[1A\\u001b[2K\\u001b]0;owned\\u0007\""},
        {"carriage return and DEL", "x\ry\x7f", "x\\x0dy\\x7f", "x\ry\x7f", "\"x\\u000dy\\u007f\""},
        {"tab and line feed stay", "a\tb\nc", "a\tb\nc", "a\tb\nc", "\"a\\u0009b\\u000ac\""},
        {"C1 controls in UTF-8",
         "\xC2\x9B"
         "31m\xC2\x85",
         "\\u009b31m\\u0085",
         "\xC2\x9B"
         "31m\xC2\x85",
         "\"\\u009b31m\\u0085\""},
        {"the first printable after C1", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0", "\"\xC2\xA0\""},
        {"a raw C1 byte is not UTF-8",
         "\x9B"
         "2J",
         "\\x9b2J", kFffd + "2J", "\"" + kFffd + "2J\""},
        {"NUL", std::string("a\0b", 3), "a\\x00b", "a" + kFffd + "b", "\"a" + kFffd + "b\""},
        {"overlong, surrogate, beyond U+10FFFF, cut", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82",
         "\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xe2\\x82",
         kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd,
         "\"" + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd + "\""},
        {"quotes and backslashes", "say \"hi\" \\", "say \"hi\" \\", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TerminalText(c.in), c.terminal);
        EXPECT_EQ(WellFormedText(c.in), c.wellFormed);
        EXPECT_EQ(JsonString(c.in), c.json);
        // An escaped text is printable as it stands: escaping it again changes nothing.
        EXPECT_EQ(TerminalText(c.terminal), c.terminal);
    }
}

TEST(OutsideText, OnlyPlainNamesGoIntoSql) {
    for (const char* name : {"default", "fleet_2026", "Two", "_x"}) EXPECT_TRUE(IsPlainSqlName(name)) << name;
    // A dot, a backquote and a letter outside ASCII are refused along with spaces and punctuation,
    // so a qualified name such as db.calls does not pass as one name.
    for (const char* name : {"", "d-b", "x; DROP TABLE calls", "a b", "db.calls", "`x`", "n\xC3\xA9"})
        EXPECT_FALSE(IsPlainSqlName(name)) << name;
}

}  // namespace
}  // namespace kez::report
