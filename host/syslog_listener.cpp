#include "syslog_listener.h"

#include <cstring>
#include <cwchar>

#include "line_format.h"
#include "platform/host_platform.h"
#include "platform/syslog_socket.h"
#include "utf8.h"

namespace kez::host {

SyslogListener::OpenResult SyslogListener::Open(const SyslogOptions& options) {
    OpenResult result;
    int error = 0;
    const intptr_t socket = ConnectSyslogSocket(options.socketPath, error);
    if (socket == kNoSyslogSocket) {
        result.error =
            "cannot reach the system log at '" + options.socketPath.u8string() + "': " + std::strerror(error);
        return result;
    }
    result.listener.reset(new SyslogListener(options, socket));
    return result;
}

SyslogListener::SyslogListener(const SyslogOptions& options, intptr_t socket)
    : m_oOptions(options),
      m_sTag((options.ident.empty() ? ProgramName() : options.ident) + "[" + std::to_string(CurrentProcessId()) +
             "]: "),
      m_hSocket(socket) {}

SyslogListener::~SyslogListener() { CloseSyslogSocket(m_hSocket); }

unsigned int SyslogListener::SeverityOf(unsigned int level) {
    switch (level) {
    case KEZ_LEVEL_ERROR: return 3;
    case KEZ_LEVEL_WARNING: return 4;
    case KEZ_LEVEL_INFO: return 6;
    default: return 7;
    }
}

void SyslogListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    thread_local std::string message;
    message.clear();
    message += '<';
    message += std::to_string((m_oOptions.facility <= 23 ? m_oOptions.facility : 1) * 8 + SeverityOf(uLevel));
    message += '>';
    message += SyslogTimestamp(std::chrono::system_clock::now());
    message += ' ';
    message += m_sTag;
    const size_t headerLength = message.size();
    std::lock_guard<std::mutex> lock(m_oMutex);
    ForEachTextLine(pszLine, std::wcslen(pszLine), [&](size_t start, size_t length) {
        message.resize(headerLength);
        AppendUtf8(message, pszLine + start, length);
        SendResult sent = m_hSocket == kNoSyslogSocket ? SendResult::Gone
                                                       : SendSyslogDatagram(m_hSocket, message.data(), message.size());
        if (sent == SendResult::Gone) {
            CloseSyslogSocket(m_hSocket);
            int error = 0;
            m_hSocket = ConnectSyslogSocket(m_oOptions.socketPath, error);
            if (m_hSocket != kNoSyslogSocket) {
                sent = SendSyslogDatagram(m_hSocket, message.data(), message.size());
            }
        }
        if (sent != SendResult::Sent) {
            ++m_uDropped;
        }
    });
}

uint64_t SyslogListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uDropped;
}

}  // namespace kez::host
