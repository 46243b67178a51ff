// Public, Linux only: a listener that sends each trace line to the local system log.
#ifndef KEZTRACE2_HOST_SYSLOG_LISTENER_H
#define KEZTRACE2_HOST_SYSLOG_LISTENER_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "../trace/trace_log.h"
#include "open_result.h"

namespace kez::host {

struct SyslogOptions {
    // The tag in front of every message; the program's name when empty.
    std::string ident;
    // The facility number: 1 user (the default), 16 to 23 local0 to local7; beyond 23, user.
    unsigned int facility = 1;
    // The log's socket; another path points the listener at a receiver of one's own.
    std::filesystem::path socketPath = "/dev/log";
};

// One datagram per line in the local log's own form,
//   <PRI>Mar  1 14:05:09 ident[pid]: [Module] text
// with the priority from the trace level: errors err, warnings warning, info info, detail,
// debug and verbose debug; the log adds its own time stamp and host. A message with line
// breaks inside gives one datagram per part. Sending never waits: a line the log cannot
// take at once is dropped and counted; when the log has gone (restarted), the listener
// connects again once per line before giving it up.
//
//   auto opened = kez::host::SyslogListener::Open();
//   if (!opened) { report(opened.error); }
//   Log_AddListener(opened.listener.get());
class SyslogListener final : public IKezLogCallback {
public:
    using OpenResult = ListenerOpenResult<SyslogListener>;

    static OpenResult Open(const SyslogOptions& options = {});

    // Unregister the listener first.
    ~SyslogListener();
    SyslogListener(const SyslogListener&) = delete;
    SyslogListener& operator=(const SyslogListener&) = delete;

    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override;

    // Lines the log did not take.
    uint64_t DroppedLines() const;

    // The syslog severity (0 emergency to 7 debug) for a trace level.
    static unsigned int SeverityOf(unsigned int level);

private:
    SyslogListener(const SyslogOptions& options, intptr_t socket);

    const SyslogOptions m_oOptions;
    const std::string m_sTag;  // "ident[pid]: "
    mutable std::mutex m_oMutex;
    intptr_t m_hSocket;
    uint64_t m_uDropped = 0;
};

}  // namespace kez::host

#endif
