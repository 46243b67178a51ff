/*
 * Sends log messages as datagrams over a connected Unix-domain socket and supplies the timestamp
 * and program name for them. Sending does not block: a full receiver gives Busy, and the separate
 * wait lets a caller pause before sending again. The descriptor belongs to the caller from connect
 * until close.
 */
#include "syslog_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>

namespace kez::host {

intptr_t ConnectSyslogSocket(const std::filesystem::path& path, int& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, since the zeroed address must keep one byte as the terminator: a
    // 108-byte sun_path takes at most 107 bytes.
    if (path.native().size() >= sizeof(address.sun_path)) {
        error = ENAMETOOLONG;
        return kNoSyslogSocket;
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return kNoSyslogSocket;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = errno;
        ::close(fd);
        return kNoSyslogSocket;
    }
    return fd;
}

void CloseSyslogSocket(intptr_t socket) {
    if (socket != kNoSyslogSocket) {
        ::close(static_cast<int>(socket));
    }
}

SendResult SendSyslogDatagram(intptr_t socket, const char* data, size_t size) {
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end
        // the process.
        if (::send(static_cast<int>(socket), data, size, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
            return SendResult::Sent;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EMSGSIZE) {
            return SendResult::Refused;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ? SendResult::Busy : SendResult::Gone;
    }
}

void WaitSyslogWritable(intptr_t socket, std::chrono::milliseconds timeout) {
    // Timeout, readiness, error and signal all return alike; only the next send tells which. A
    // negative timeout waits without limit.
    pollfd wanted{static_cast<int>(socket), POLLOUT, 0};
    ::poll(&wanted, 1, static_cast<int>(timeout.count()));
}

std::string SyslogTimestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    // The C locale's month names, whatever the program's locale.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_mon counts from 0, so March is kMonths[2]; %2d pads day 1 with a space.
    std::snprintf(text, sizeof(text), "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text;
}

std::string ProgramName() {
    std::string name;
    // If the file cannot be read, name stays empty and the fixed name is returned.
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name.empty() ? "KezTrace2" : name;
}

}  // namespace kez::host
