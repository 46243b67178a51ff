// Public: a call report file. Each finished call is appended as one frame, the 384-byte
// record with what the record does not say (call id, start, duration, client version,
// platform, region, network, tags). One frame is one append, so processes and threads that
// append to the same file never interleave; kez-report reads the file back, skipping and
// counting any frame a crash tore or a disk damaged.
#ifndef KEZTRACE2_HOST_CALL_REPORT_FILE_H
#define KEZTRACE2_HOST_CALL_REPORT_FILE_H

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "call_frame.h"

namespace kez::host {

class CallReportFile {
public:
    CallReportFile() = default;
    ~CallReportFile();
    CallReportFile(const CallReportFile&) = delete;
    CallReportFile& operator=(const CallReportFile&) = delete;

    // Creates the file (mode 0600 where the system has modes) or opens it for appending.
    // An existing file is used only when it is a regular file of the calling user; a
    // symbolic link is never followed. False with error set otherwise.
    bool Open(const std::filesystem::path& path, std::string& error);
    bool IsOpen() const { return m_file != -1; }

    // Appends one call; record is the call's gross report (384 bytes). False with error set
    // when the info is over its limits or the system refused the write (a frame written in
    // part is skipped by the readers).
    bool Append(const void* record, const CallInfo& info, std::string& error);

    void Close();

private:
    std::mutex m_mutex;  // for m_frame; the append itself needs no lock
    std::string m_frame;
    intptr_t m_file = -1;  // the platform's append handle
};

}  // namespace kez::host

#endif
