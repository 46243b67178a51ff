// Public, Linux only: a listener that sends each trace line to the systemd journal in its
// native protocol, with fields a log shipper can select on.
#ifndef KEZTRACE2_HOST_JOURNALD_LISTENER_H
#define KEZTRACE2_HOST_JOURNALD_LISTENER_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "../trace/trace_log.h"
#include "open_result.h"

namespace kez::host {

class SocketSender;

struct JournaldOptions {
    // SYSLOG_IDENTIFIER of every entry; the program's name when empty.
    std::string ident;
    // The journal's socket; another path points the listener at a receiver of one's own.
    std::filesystem::path socketPath = "/run/systemd/journal/socket";
    // The longest MESSAGE sent in one entry: a longer one goes as several entries, cut
    // between characters, each after the first beginning with "(continued) ". The default
    // keeps an entry well inside what a datagram socket takes by default.
    size_t maxMessageBytes = 60000;
    // What the queue to the journal may hold while it is behind or away.
    size_t maxQueueBytes = 4 * 1024 * 1024;
    // How long the destructor may take to send what the queue still holds.
    std::chrono::milliseconds closeTimeout{1000};
    // Open even when nothing listens at socketPath yet: entries wait in the queue.
    bool waitForReceiver = false;
};

// One datagram per trace message, the fields
//   MESSAGE       the line as the library built it ("[Module] text"), in UTF-8; line
//                 breaks inside are kept (the field then takes the protocol's length form)
//   PRIORITY      the syslog severity of the level, as SyslogListener::SeverityOf gives it
//   KEZ_LEVEL     ERROR, WARNING, INFO, DETAIL, DEBUG, VERBOSE (or L and the number)
//   KEZ_MODULE    the module, when the line starts with "[Module] "
//   TID           the id of the thread that logged
//   SYSLOG_IDENTIFIER
// behind the same queue and sender thread as the syslog listener: OnLog only copies, losses
// are counted and told in an entry of their own
//   [KezTrace2Host] 17 lines dropped: the queue to the receiver was full
//
//   auto opened = kez::host::JournaldListener::Open();
//   if (!opened) { report(opened.error); }
//   Log_AddListener(opened.listener.get());
class JournaldListener final : public IKezLogCallback {
public:
    using OpenResult = ListenerOpenResult<JournaldListener>;

    static OpenResult Open(const JournaldOptions& options = {});

    // Sends what the queue holds (for at most closeTimeout). Unregister the listener first.
    ~JournaldListener();
    JournaldListener(const JournaldListener&) = delete;
    JournaldListener& operator=(const JournaldListener&) = delete;

    void OnLog(unsigned int level, const wchar_t* line) override;

    // Entries the journal did not get: a full queue, no memory, or still queued at closing.
    uint64_t DroppedLines() const;

    // Appends one field in the native protocol: "NAME=value\n", or, when the value holds a
    // line break, "NAME\n", its length as 64-bit little-endian, the value and "\n".
    static void AppendField(std::string& out, const char* name, const char* value, size_t size);

private:
    explicit JournaldListener(const JournaldOptions& options);
    void AppendEntry(std::string& out, unsigned int level, const std::string& message, uint64_t threadId) const;

    const JournaldOptions m_options;
    const std::string m_ident;
    std::unique_ptr<SocketSender> m_sender;
};

}  // namespace kez::host

#endif
