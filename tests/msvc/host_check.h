// The checks of the test programs that have no test framework (they build without a C++
// standard library): a failed one prints its line and counts, and main() returns
// Failures() != 0. One translation unit per program uses them.
#ifndef KEZTRACE2_TESTS_MSVC_HOST_CHECK_H
#define KEZTRACE2_TESTS_MSVC_HOST_CHECK_H

#include "host_crt.h"

namespace host_check {

inline int& Failures() {
    static int nFailures = 0;
    return nFailures;
}

inline void Check(bool bOk, const char* pszWhat, int nLine) {
    if (bOk) return;
    ++Failures();
    printf("FAIL line %d: %s\n", nLine, pszWhat);
}

template <typename Char>
bool SameText(const Char* a, const Char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace host_check

#define HOST_CHECK(cond) ::host_check::Check((cond), #cond, __LINE__)

#endif
