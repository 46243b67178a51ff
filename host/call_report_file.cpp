/*
 * Appends calls to a report file, each encoded in memory first and then handed to the system as
 * one whole frame, so a call that cannot be encoded writes nothing.
 */
#include "call_report_file.h"

#include <cstring>

#include "platform/append_file.h"
#include "platform/owned_append_file.h"

namespace kez::host {

CallReportFile::~CallReportFile() { Close(); }

bool CallReportFile::Open(const std::filesystem::path& path, std::string& error) {
    // The previous file is closed first, so a failed Open leaves none open.
    Close();
    int code = 0;
    m_file = OpenOwnedAppendFile(path, code, error);
    if (m_file == kNoAppendHandle) {
        error = "cannot open " + path.string() + ": " + (error.empty() ? ErrorText(code) : error);
        return false;
    }
    return true;
}

bool CallReportFile::Append(const void* record, const CallInfo& info, std::string& error) {
    if (!IsOpen()) {
        error = "the call report file is not open";
        return false;
    }
    unsigned char bytes[kCallRecordSize];
    // record must point to at least kCallRecordSize readable bytes.
    std::memcpy(bytes, record, kCallRecordSize);
    // m_frame is one buffer reused by all appends, so the lock covers both encoding and writing.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frame.clear();
    if (!EncodeCallFrame(bytes, info, m_frame, error)) return false;
    int code = 0;
    if (!AppendOnce(m_file, m_frame.data(), m_frame.size(), code)) {
        error = "cannot append to the call report file: " + ErrorText(code);
        return false;
    }
    return true;
}

void CallReportFile::Close() {
    CloseAppendFile(m_file);
    m_file = kNoAppendHandle;
}

}  // namespace kez::host
