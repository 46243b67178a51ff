// Text that comes from outside the tools (a call file's texts, a file name, a server's
// message) made fit for where it is shown or stored. Each output has one form, shared by
// every writer of that output.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_OUTSIDE_TEXT_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_OUTSIDE_TEXT_H

#include <string>

namespace kez::report {

// Well-formed UTF-8 without NUL, as a database's text column takes it: every byte of an
// ill-formed, overlong, surrogate or cut sequence, and NUL, becomes U+FFFD. Well-formed
// text comes back unchanged.
std::string WellFormedText(const std::string& s);

// For a terminal: C0 controls other than tab and line feed, and DEL, become "\x1b"; the
// C1 range U+0080-U+009F becomes "\u009b"; a byte that is not part of well-formed UTF-8
// becomes "\xff", so that no byte a terminal would act on gets through.
std::string TerminalText(const std::string& s);

// A database, table or cluster name that SQL can take without quotes: letters, digits and
// '_', not empty.
bool IsPlainSqlName(const std::string& s);

}  // namespace kez::report

#endif
