/*
 * Does the log file's work directly on a file descriptor, with no user-space buffer between a
 * write and the kernel. OpenAppendFile yields the descriptor that the writing, sizing, cutting and
 * standing calls take, until CloseAppendFile ends its use. Failures come back as return values,
 * some with an errno code that ErrorText turns into words.
 */
#include "append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kez::host {

AppendHandle OpenAppendFile(const std::filesystem::path& path, int& error) {
    int fd;
    do {
        // With O_APPEND the kernel places each write at the file's current end, so after
        // CutAppendFile the next write lands at the new end without a seek.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return kNoAppendHandle;
    }
    return fd;
}

void CloseAppendFile(AppendHandle file) {
    if (file != kNoAppendHandle) {
        ::close(static_cast<int>(file));
    }
}

size_t WriteAppendFile(AppendHandle file, const char* data, size_t size, int& error) {
    size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than offered: if 60 of 100 go through, the next pass offers
        // the remaining 40 from offset 60.
        const ssize_t n = ::write(static_cast<int>(file), data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that takes nothing without saying why counts as a full disk.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    return done;
}

bool AppendFileSize(AppendHandle file, uint64_t& size) {
    struct stat info;
    if (::fstat(static_cast<int>(file), &info) != 0) {
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool CutAppendFile(AppendHandle file, uint64_t size) {
    int result;
    do {
        result = ::ftruncate(static_cast<int>(file), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

FileStanding StandingOf(AppendHandle file, const std::filesystem::path& path) {
    struct stat open, named;
    if (::fstat(static_cast<int>(file), &open) != 0) {
        return FileStanding::InPlace;  // nothing to tell; the next write will say
    }
    // Only regular files can be checked this way; /dev/full, say, stays where it is.
    if (!S_ISREG(open.st_mode)) {
        return FileStanding::InPlace;
    }
    // Tested before the path, because a deleted file whose name has been created again would
    // otherwise count as Replaced.
    if (open.st_nlink == 0) {
        return FileStanding::Deleted;
    }
    // Inode numbers are unique only within one file system, so the device has to match as well.
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
        return FileStanding::Replaced;
    }
    return FileStanding::InPlace;
}

bool LastWriteTime(const std::filesystem::path& path, std::chrono::system_clock::time_point& when) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    when = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return true;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace kez::host
