/*
 * Does the log file's work through the C runtime's low-level descriptors, which keep no stdio
 * buffer. The open call fixes the append and binary modes that the later writing, sizing and
 * cutting rely on, and failures are reported as errno values.
 */
#include "append_file.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>

namespace kez::host {

AppendHandle OpenAppendFile(const std::filesystem::path& path, int& error) {
    int fd = -1;
    // _O_BINARY stops the runtime from expanding "\n" to "\r\n", which would make the byte counts
    // differ from the file's real growth. _O_NOINHERIT keeps child processes from holding the file
    // open.
    const errno_t result = _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                                     _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (result != 0 || fd < 0) {
        error = result != 0 ? result : errno;
        return kNoAppendHandle;
    }
    return fd;
}

void CloseAppendFile(AppendHandle file) {
    if (file != kNoAppendHandle) {
        _close(static_cast<int>(file));
    }
}

size_t WriteAppendFile(AppendHandle file, const char* data, size_t size, int& error) {
    size_t done = 0;
    while (done < size) {
        // _write returns its count as an int, so one call is held to INT_MAX bytes: 3,000,000,000
        // bytes are offered as 2,147,483,647 first and, once those are taken, the remaining
        // 852,516,353.
        const size_t chunk = size - done < static_cast<size_t>(INT_MAX) ? size - done : static_cast<size_t>(INT_MAX);
        const int n = _write(static_cast<int>(file), data + done, static_cast<unsigned int>(chunk));
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

bool AppendFileSize(AppendHandle file, uint64_t& size) {
    const __int64 length = _filelengthi64(static_cast<int>(file));
    if (length < 0) {
        return false;
    }
    size = static_cast<uint64_t>(length);
    return true;
}

bool CutAppendFile(AppendHandle file, uint64_t size) {
    return _chsize_s(static_cast<int>(file), static_cast<__int64>(size)) == 0;
}

FileStanding StandingOf(AppendHandle, const std::filesystem::path&) {
    // Opened without delete sharing: nobody can delete or move the file while it is open.
    return FileStanding::InPlace;
}

bool LastWriteTime(const std::filesystem::path& path, std::chrono::system_clock::time_point& when) {
    struct _stat64 info;
    if (_wstat64(path.c_str(), &info) != 0) {
        return false;
    }
    // st_mtime holds whole seconds, so two writes within the same second give the same time.
    when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(info.st_mtime)));
    return true;
}

std::string ErrorText(int error) {
    char text[128];
    if (strerror_s(text, sizeof(text), error) != 0) {
        return "error " + std::to_string(error);
    }
    return text;
}

}  // namespace kez::host
