#include "syslog_listener.h"

#include <cstring>
#include <cwchar>
#include <system_error>

#include "line_format.h"
#include "platform/host_platform.h"
#include "platform/syslog_socket.h"
#include "socket_sender.h"
#include "utf8.h"

namespace kez::host {

namespace {

// The local time stamp, made once a second per thread: the conversion to local time is the
// dearest part of a message.
const std::string& TimestampNow() {
    thread_local std::time_t second = -1;
    thread_local std::string text;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (now != second) {
        text = SyslogTimestamp(std::chrono::system_clock::from_time_t(now));
        second = now;
    }
    return text;
}

}  // namespace

SyslogListener::OpenResult SyslogListener::Open(const SyslogOptions& options) {
    OpenResult result;
    int error = 0;
    const intptr_t socket = ConnectSyslogSocket(options.socketPath, error);
    if (socket == kNoSyslogSocket && !options.waitForReceiver) {
        result.error =
            "cannot reach the system log at '" + options.socketPath.u8string() + "': " + std::strerror(error);
        return result;
    }
    std::unique_ptr<SyslogListener> listener(new SyslogListener(options));
    SocketSenderOptions queue;
    queue.socketPath = options.socketPath;
    queue.maxQueueBytes = options.maxQueueBytes;
    queue.closeTimeout = options.closeTimeout;
    SyslogListener* const self = listener.get();
    try {
        listener->m_sender.reset(
            new SocketSender(socket, queue, [self](std::string& datagram, const std::wstring& text) {
                self->AppendHeader(datagram, KEZ_LEVEL_WARNING);
                AppendUtf8(datagram, text.c_str());
            }));
    } catch (const std::system_error& e) {
        CloseSyslogSocket(socket);
        result.error = std::string("cannot start the system log's sender: ") + e.what();
        return result;
    }
    result.listener = std::move(listener);
    return result;
}

SyslogListener::SyslogListener(const SyslogOptions& options)
    : m_options(options),
      m_tag((options.ident.empty() ? ProgramName() : options.ident) + "[" + std::to_string(CurrentProcessId()) +
            "]: ") {}

SyslogListener::~SyslogListener() = default;

unsigned int SyslogListener::SeverityOf(unsigned int level) {
    switch (level) {
    case KEZ_LEVEL_ERROR: return 3;
    case KEZ_LEVEL_WARNING: return 4;
    case KEZ_LEVEL_INFO: return 6;
    default: return 7;
    }
}

void SyslogListener::AppendHeader(std::string& out, unsigned int level) const {
    // By hand: formatting through the C library costs more than the rest of the header.
    const unsigned int priority = (m_options.facility <= 23 ? m_options.facility : 1) * 8 + SeverityOf(level);
    out += '<';
    if (priority >= 100) {
        out += static_cast<char>('0' + priority / 100);
    }
    if (priority >= 10) {
        out += static_cast<char>('0' + priority / 10 % 10);
    }
    out += static_cast<char>('0' + priority % 10);
    out += '>';
    out += TimestampNow();
    out += ' ';
    out += m_tag;
}

void SyslogListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    // Nothing may leave OnLog: the library calls it inside its read section.
    try {
        ForEachTextLine(line, std::wcslen(line),
                        [&](size_t start, size_t length) { QueueLine(level, line + start, length); });
    } catch (...) {
        m_sender->CountDropped(1);
    }
}

void SyslogListener::QueueLine(unsigned int level, const wchar_t* text, size_t length) {
    // Per-thread scratch: once a thread has logged a line this long, it allocates no more.
    thread_local std::string body, message;
    body.clear();
    AppendLineText(body, text, length);
    message.clear();
    AppendHeader(message, level);
    const size_t headerLength = message.size();
    const size_t room = m_options.maxMessageBytes > headerLength + sizeof(kContinuedMark)
                            ? m_options.maxMessageBytes - headerLength - (sizeof(kContinuedMark) - 1)
                            : 4;
    // The first part may use the room the mark takes in the others only when it is the sole part.
    const size_t whole = m_options.maxMessageBytes > headerLength ? m_options.maxMessageBytes - headerLength : 4;
    ForEachMessagePart(body, body.size() <= whole ? whole : room, [&](const char* part, size_t size, bool continued) {
        message.resize(headerLength);
        if (continued) {
            message += kContinuedMark;
        }
        message.append(part, size);
        m_sender->Enqueue(message.data(), message.size());
    });
}

uint64_t SyslogListener::DroppedLines() const { return m_sender->DroppedLines(); }

}  // namespace kez::host
