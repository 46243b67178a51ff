/*
 * Lets the report tests clone and compare whole objects byte by byte, capture standard output and
 * read the library's tick counter. Cloning and comparing both start after the virtual table
 * pointer.
 */
#include "report_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/os_wrappers.h"

namespace report_test {

void CloneBytes(CKezReport& target, const CKezReport& source) {
    std::memcpy(reinterpret_cast<char*>(&target) + kDataOffset, reinterpret_cast<const char*>(&source) + kDataOffset,
                sizeof(CKezReport) - kDataOffset);
}

std::string DiffBytes(const CKezReport& expected, const CKezReport& actual) {
    const unsigned char* e = reinterpret_cast<const unsigned char*>(&expected);
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&actual);
    for (size_t i = kDataOffset; i < sizeof(CKezReport); ++i) {
        if (e[i] != a[i]) {
            std::ostringstream out;
            // The signed casts allow negative offsets: a difference ahead of the gross record or
            // the accumulators prints a negative number for that block.
            out << "first difference at object offset " << i << " (gross report offset "
                << (long)i - (long)(kDataOffset + 100) << ", accumulator offset " << (long)i - (long)(kDataOffset + 484)
                << "): expected " << (int)e[i] << ", actual " << (int)a[i];
            return out.str();
        }
    }
    return std::string();
}

StdoutCapture::StdoutCapture() : m_bTaken(false) {
    // Pushes out text buffered earlier, which would otherwise end up in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture() {
    // Ends a capture nobody collected; GoogleTest allows only one at a time.
    if (!m_bTaken) Take();
}

std::string StdoutCapture::Take() {
    m_bTaken = true;
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

KEZULONG Tick() { return OsGetTickCount(); }

}  // namespace report_test
