// Public, Linux only: a listener that sends each trace line to the local system log.
#ifndef KEZTRACE2_HOST_SYSLOG_LISTENER_H
#define KEZTRACE2_HOST_SYSLOG_LISTENER_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "../trace/trace_log.h"
#include "open_result.h"

namespace kez::host {

class SocketSender;

struct SyslogOptions {
    // The tag in front of every message; the program's name when empty.
    std::string ident;
    // The facility number: 1 user (the default), 16 to 23 local0 to local7; beyond 23, user.
    unsigned int facility = 1;
    // The log's socket; another path points the listener at a receiver of one's own.
    std::filesystem::path socketPath = "/dev/log";
    // The longest message sent, header included. Receivers cut longer ones (8 KB is a
    // common limit); a longer line goes as several messages instead, cut between
    // characters, each after the first beginning with "(continued) ".
    size_t maxMessageBytes = 8096;
    // What the queue to the log may hold while the log is behind or away.
    size_t maxQueueBytes = 4 * 1024 * 1024;
    // How long the destructor may take to send what the queue still holds.
    std::chrono::milliseconds closeTimeout{1000};
    // Open even when nothing listens at socketPath yet: lines wait in the queue until the
    // log appears. Otherwise Open fails then, naming the socket.
    bool waitForReceiver = false;
};

// One datagram per line in the local log's own form,
//   <PRI>Mar  1 14:05:09 ident[pid]: [Module] text
// with the priority from the trace level: errors err, warnings warning, info info, detail,
// debug and verbose debug; the log adds its own host. A message with line breaks inside
// gives one datagram per part.
//
// OnLog only copies the datagram into a bounded queue; a thread of the listener's own sends
// them in order, waiting while the log is behind and connecting again (with a growing
// pause) when it has gone away, so that a burst or a restart of the log loses nothing but
// what the system had already queued for a log that then stopped unread. When the queue is
// full the newest lines are dropped and counted, and the log gets a line saying
//   [KezTrace2Host] 17 lines dropped: the queue to the receiver was full
// as soon as there is room again.
//
//   auto opened = kez::host::SyslogListener::Open();
//   if (!opened) { report(opened.error); }
//   Log_AddListener(opened.listener.get());
class SyslogListener final : public IKezLogCallback {
public:
    using OpenResult = ListenerOpenResult<SyslogListener>;

    static OpenResult Open(const SyslogOptions& options = {});

    // Sends what the queue holds (for at most closeTimeout). Unregister the listener first.
    ~SyslogListener();
    SyslogListener(const SyslogListener&) = delete;
    SyslogListener& operator=(const SyslogListener&) = delete;

    void OnLog(unsigned int level, const wchar_t* line) override;

    // Lines the log did not get: a full queue, no memory, or still queued at closing.
    uint64_t DroppedLines() const;

    // The syslog severity (0 emergency to 7 debug) for a trace level.
    static unsigned int SeverityOf(unsigned int level);

private:
    explicit SyslogListener(const SyslogOptions& options);
    // The part in front of the text: "<PRI>Mmm dd hh:mm:ss ident[pid]: ".
    void AppendHeader(std::string& out, unsigned int level) const;
    void QueueLine(unsigned int level, const wchar_t* text, size_t length);

    const SyslogOptions m_options;
    const std::string m_tag;  // "ident[pid]: "
    std::unique_ptr<SocketSender> m_sender;
};

}  // namespace kez::host

#endif
