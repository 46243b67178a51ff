#include "journald_listener.h"

#include <cstring>
#include <cwchar>
#include <system_error>

#include "line_format.h"
#include "platform/syslog_socket.h"
#include "socket_sender.h"
#include "syslog_listener.h"
#include "utf8.h"

namespace kez::host {

namespace {

// The module of a line that starts with "[Module] ": its name's start and length.
bool ModuleOf(const std::string& line, size_t& length) {
    if (line.empty() || line[0] != '[') {
        return false;
    }
    const size_t end = line.find("] ", 1);
    if (end == std::string::npos || end == 1 || line.find_first_of("\n[", 1) < end) {
        return false;
    }
    length = end - 1;
    return true;
}

}  // namespace

JournaldListener::OpenResult JournaldListener::Open(const JournaldOptions& options) {
    OpenResult result;
    int error = 0;
    const intptr_t socket = ConnectSyslogSocket(options.socketPath, error);
    if (socket == kNoSyslogSocket && !options.waitForReceiver) {
        result.error = "cannot reach the journal at '" + options.socketPath.u8string() + "': " + std::strerror(error);
        return result;
    }
    std::unique_ptr<JournaldListener> listener(new JournaldListener(options));
    SocketSenderOptions queue;
    queue.socketPath = options.socketPath;
    queue.maxQueueBytes = options.maxQueueBytes;
    queue.closeTimeout = options.closeTimeout;
    JournaldListener* const self = listener.get();
    try {
        listener->m_sender.reset(
            new SocketSender(socket, queue, [self](std::string& datagram, const std::wstring& text) {
                std::string message;
                AppendUtf8(message, text.c_str());
                self->AppendEntry(datagram, KEZ_LEVEL_WARNING, message, ThisThreadId());
            }));
    } catch (const std::system_error& e) {
        CloseSyslogSocket(socket);
        result.error = std::string("cannot start the journal's sender: ") + e.what();
        return result;
    }
    result.listener = std::move(listener);
    return result;
}

JournaldListener::JournaldListener(const JournaldOptions& options)
    : m_options(options), m_ident(options.ident.empty() ? ProgramName() : options.ident) {}

JournaldListener::~JournaldListener() = default;

void JournaldListener::AppendField(std::string& out, const char* name, const char* value, size_t size) {
    out += name;
    if (std::memchr(value, '\n', size) == nullptr) {
        out += '=';
    } else {
        out += '\n';
        for (int i = 0; i < 8; ++i) {
            out += static_cast<char>((static_cast<uint64_t>(size) >> (8 * i)) & 0xFF);
        }
    }
    out.append(value, size);
    out += '\n';
}

void JournaldListener::AppendEntry(std::string& out, unsigned int level, const std::string& message,
                                   uint64_t threadId) const {
    AppendField(out, "MESSAGE", message.data(), message.size());
    const char priority = static_cast<char>('0' + SyslogListener::SeverityOf(level));
    AppendField(out, "PRIORITY", &priority, 1);
    const char* const name = LevelName(level);
    const std::string numbered = name == nullptr ? "L" + std::to_string(level) : std::string();
    AppendField(out, "KEZ_LEVEL", name != nullptr ? name : numbered.data(),
                name != nullptr ? std::strlen(name) : numbered.size());
    size_t module = 0;
    if (ModuleOf(message, module)) {
        AppendField(out, "KEZ_MODULE", message.data() + 1, module);
    }
    const std::string tid = std::to_string(threadId);
    AppendField(out, "TID", tid.data(), tid.size());
    AppendField(out, "SYSLOG_IDENTIFIER", m_ident.data(), m_ident.size());
}

void JournaldListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    // Nothing may leave OnLog: the library calls it inside its read section.
    try {
        // Per-thread scratch: once a thread has logged a message this long, it allocates no more.
        thread_local std::string message, part, entry;
        message.clear();
        ForEachTextLine(line, std::wcslen(line), [&](size_t start, size_t length) {
            if (start != 0) {
                message += '\n';
            }
            AppendLineText(message, line + start, length);
        });
        const uint64_t threadId = ThisThreadId();
        const size_t mark = sizeof(kContinuedMark) - 1;
        const size_t room = message.size() <= m_options.maxMessageBytes
                                ? m_options.maxMessageBytes
                                : (m_options.maxMessageBytes > mark + 4 ? m_options.maxMessageBytes - mark : 4);
        ForEachMessagePart(message, room, [&](const char* data, size_t size, bool continued) {
            part.assign(continued ? kContinuedMark : "");
            part.append(data, size);
            entry.clear();
            AppendEntry(entry, level, part, threadId);
            m_sender->Enqueue(entry.data(), entry.size());
        });
    } catch (...) {
        m_sender->CountDropped(1);
    }
}

uint64_t JournaldListener::DroppedLines() const { return m_sender->DroppedLines(); }

}  // namespace kez::host
