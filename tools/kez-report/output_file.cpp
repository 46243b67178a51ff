/*
 * Gathers text in a fixed buffer and hands it to a C file in large pieces. overflow and xsputn
 * fill the buffer and call sync when it is full; a short write goes to Fail, which keeps the first
 * reason and turns the stream bad. Finish writes the rest and lets go of the file.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>

namespace kez::report {

OutputFile::OutputFile(std::FILE* f, std::string name)
    : std::ostream(static_cast<std::streambuf*>(this)), m_file(f), m_name(std::move(name)) {
    setp(m_buffer, m_buffer + sizeof m_buffer);
}

OutputFile::~OutputFile() { Finish(); }

void OutputFile::Fail() {
    // Later failures keep the first message; EIO gives a reason when errno is 0.
    if (m_error.empty()) m_error = "cannot write " + m_name + ": " + std::strerror(errno ? errno : EIO);
    setstate(std::ios::badbit);
}

int OutputFile::sync() {
    if (!m_file) return -1;
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    errno = 0;
    if (n && std::fwrite(pbase(), 1, n, m_file) != n) {
        Fail();
        // The unwritten bytes are dropped, leaving the buffer empty again.
        setp(m_buffer, m_buffer + sizeof m_buffer);
        return -1;
    }
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return 0;
}

std::streambuf::int_type OutputFile::overflow(std::streambuf::int_type c) {
    if (sync() != 0) return std::streambuf::traits_type::eof();
    if (!std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) {
        *pptr() = std::streambuf::traits_type::to_char_type(c);
        pbump(1);
    }
    return std::streambuf::traits_type::not_eof(c);
}

std::streamsize OutputFile::xsputn(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        std::streamsize room = epptr() - pptr();
        if (room == 0) {
            if (sync() != 0) return done;
            continue;
        }
        // 100000 bytes into an empty buffer go as 65536, a flush, then 34464.
        std::streamsize k = n - done < room ? n - done : room;
        std::memcpy(pptr(), s + done, static_cast<std::size_t>(k));
        pbump(static_cast<int>(k));
        done += k;
    }
    return done;
}

bool OutputFile::Finish() {
    if (!m_file) return m_error.empty();
    sync();
    errno = 0;
    if (std::fflush(m_file) != 0) Fail();
    if (m_file != stdout) {
        errno = 0;
        if (std::fclose(m_file) != 0) Fail();
    }
    // Turns a second Finish, such as the destructor's, into a no-op that repeats the result.
    m_file = nullptr;
    return m_error.empty();
}

}  // namespace kez::report
