// Public, Windows only: a listener that hands each trace line to the debugger, so that lines
// show in the debugger's output window and in debug-output viewers without a file or console.
#ifndef KEZTRACE2_HOST_DEBUG_OUTPUT_LISTENER_H
#define KEZTRACE2_HOST_DEBUG_OUTPUT_LISTENER_H

#include <mutex>

#include "../trace/trace_log.h"

namespace kez::host {

// Each line in the form of line_format.h, ended by "\n", one system call per line (a
// message with line breaks inside gives several, each with the header, in one go under
// the listener's lock so that other threads' lines do not come between them). Each call
// costs microseconds even when nothing listens (the system raises and handles an exception
// for it), and with a debugger attached it waits for the debugger: keep it to the levels a
// developer reads, behind a FanoutListener's level limit.
//
//   kez::host::DebugOutputListener debugger;
//   Log_AddListener(&debugger);
//   ...
//   Log_DelListener(&debugger);
class DebugOutputListener final : public IKezLogCallback {
public:
    DebugOutputListener() = default;
    DebugOutputListener(const DebugOutputListener&) = delete;
    DebugOutputListener& operator=(const DebugOutputListener&) = delete;

    void OnLog(unsigned int level, const wchar_t* line) override;

private:
    std::mutex m_mutex;
};

}  // namespace kez::host

#endif
