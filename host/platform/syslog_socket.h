// Internal to the host kit: the local system log's socket (Unix only): datagrams to a
// Unix-domain socket. The journal's socket takes the same kind.
#ifndef KEZTRACE2_HOST_PLATFORM_SYSLOG_SOCKET_H
#define KEZTRACE2_HOST_PLATFORM_SYSLOG_SOCKET_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kez::host {

constexpr intptr_t kNoSyslogSocket = -1;

// A datagram socket connected to `path`; kNoSyslogSocket with `error` (errno) when it
// cannot be.
intptr_t ConnectSyslogSocket(const std::filesystem::path& path, int& error);
void CloseSyslogSocket(intptr_t socket);

enum class SendResult { Sent, Busy, Gone, Refused };
// Sends one datagram without waiting: Busy when the receiver is behind, Gone when nobody
// receives at the other end any more (the log restarted, say), Refused when this datagram
// can never be sent (too long for the socket).
SendResult SendSyslogDatagram(intptr_t socket, const char* data, size_t size);

// Waits until the socket can take a datagram (the receiver has read some), or something
// happened to it, or `timeout` passed.
void WaitSyslogWritable(intptr_t socket, std::chrono::milliseconds timeout);

// "Mar  1 14:05:09": the local time the system log expects in front of a message.
std::string SyslogTimestamp(std::chrono::system_clock::time_point when);

// The name the program was started by, without its directory.
std::string ProgramName();

}  // namespace kez::host

#endif
