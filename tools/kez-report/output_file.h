// An output stream over a C file that remembers the first failed write and its reason, so
// that a full disk or a closed pipe is reported by name instead of lost.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_OUTPUT_FILE_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_OUTPUT_FILE_H

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace kez::report {

class OutputFile : private std::streambuf, public std::ostream {
public:
    // Takes f over; closes it in Finish unless it is standard output.
    OutputFile(std::FILE* f, std::string name);
    ~OutputFile() override;

    // Flushes (and closes) the file. False when any write failed; Error() then names the
    // file and the system's reason.
    bool Finish();
    const std::string& Error() const { return m_error; }

private:
    std::streambuf::int_type overflow(std::streambuf::int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    void Fail();

    std::FILE* m_file;
    std::string m_name;
    std::string m_error;
    char m_buffer[1 << 16];
};

}  // namespace kez::report

#endif
