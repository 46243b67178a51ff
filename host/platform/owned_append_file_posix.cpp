/*
 * Creates or reopens a file for appending and puts each frame in it with a single write(). One
 * open may only create and the next may only reuse, and a reused file is judged through its
 * descriptor, so the path cannot change between check and use.
 */
#include "owned_append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kez::host {

AppendHandle OpenOwnedAppendFile(const std::filesystem::path& path, int& error, std::string& why) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    // With O_EXCL a symbolic link also gives EEXIST, even a dangling one; the second open then
    // reports it as ELOOP.
    if (errno != EEXIST) {
        error = errno;
        return kNoAppendHandle;
    }
    // Not blocking: a FIFO put in the file's place must not hold the host.
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        if (error == ELOOP) why = "it is a symbolic link";
        return kNoAppendHandle;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return kNoAppendHandle;
    }
    if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (st.st_uid != ::geteuid())
        why = "it belongs to another user";
    // Tests the text itself, so why must be empty on entry.
    if (!why.empty()) {
        ::close(fd);
        return kNoAppendHandle;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

bool AppendOnce(AppendHandle file, const char* data, std::size_t size, int& error) {
    ssize_t n;
    do {
        n = ::write(static_cast<int>(file), data, size);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(size)) return true;
    // A short write sets no errno, so ENOSPC is reported; the bytes taken stay in the file.
    error = n < 0 ? errno : ENOSPC;
    return false;
}

}  // namespace kez::host
