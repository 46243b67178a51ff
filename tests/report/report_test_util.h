// Helpers shared by the report tests.
#ifndef KEZTRACE2_TESTS_REPORT_REPORT_TEST_UTIL_H
#define KEZTRACE2_TESTS_REPORT_REPORT_TEST_UTIL_H

#include <string>

#include "report/report.h"

namespace report_test {

// Everything after the virtual table pointer.
const size_t kDataOffset = sizeof(void*);

// Makes target a byte-for-byte copy of source (padding included), so that a later
// comparison of the two shows only the changes made in between.
void CloneBytes(CKezReport& target, const CKezReport& source);

// Empty when both objects hold the same bytes after the virtual table pointer; otherwise
// names the first differing offset.
std::string DiffBytes(const CKezReport& expected, const CKezReport& actual);

// Captures what the process writes to standard output (printf included).
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    std::string Take();

private:
    bool m_bTaken;
};

// The tick counter the library reads.
KEZULONG Tick();

}  // namespace report_test

#endif
