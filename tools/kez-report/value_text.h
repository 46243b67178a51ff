// Short readable forms of decoded members, shared by the table and the page.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_VALUE_TEXT_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_VALUE_TEXT_H

#include <string>

#include "record_decoder.h"

namespace kez::report {

// A number with its unit ("45%", "1500 ms", "28 (2800 MHz)"), a code in hexadecimal, the
// names of the set error bits, or the lanes of a composite word. Not for share words and
// histograms.
std::string ScalarText(const DecodedField& f);

// "NoNew Engine", "none", plus "; other bits 0x..." when unnamed bits are set.
std::string ErrorBitsText(const DecodedField& f);

}  // namespace kez::report

#endif
