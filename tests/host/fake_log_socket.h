// A datagram socket bound at a path, standing in for the system log or the journal in the
// tests of the socket listeners: the machine's own never sees their lines.
#ifndef KEZTRACE2_TESTS_HOST_FAKE_LOG_SOCKET_H
#define KEZTRACE2_TESTS_HOST_FAKE_LOG_SOCKET_H

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

class FakeLog {
public:
    explicit FakeLog(const std::filesystem::path& path) : m_oPath(path) { Bind(); }
    ~FakeLog() {
        ::close(m_iFd);
        ::unlink(m_oPath.c_str());
    }
    // As the log does when it restarts: a new socket at the same path.
    void Restart() {
        ::close(m_iFd);
        ::unlink(m_oPath.c_str());
        Bind();
    }
    // The next datagram, or "" when none comes within a moment.
    std::string Receive() {
        std::string buffer(128 * 1024, '\0');
        const ssize_t n = ::recv(m_iFd, &buffer[0], buffer.size(), 0);
        buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buffer;
    }
    bool Bound() const { return m_iFd >= 0; }

private:
    void Bind() {
        m_iFd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_oPath.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(m_iFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_iFd);
            m_iFd = -1;
            return;
        }
        timeval wait{0, 200 * 1000};
        ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }

    std::filesystem::path m_oPath;
    int m_iFd = -1;
};

#endif
