/*
 * Opens without truncating, checks the open descriptor rather than the name, and only then empties
 * the file and hands it over as a stdio stream.
 */
#include "page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kez::report {

std::FILE* OpenPageFile(const std::string& utf8Path, std::string& error) {
    // With O_NONBLOCK the open does not wait for a reader when the name is a FIFO; the fcntl below
    // clears the flag again.
    const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = errno == ELOOP ? "is a link; pages are not written through links" : std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        error = "is not a regular file of this user";
        ::close(fd);
        return nullptr;
    }
    // Cut only now that the file is known to be ours.
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        error = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace kez::report
