// Windows only: a listener that hands each trace line to the debugger, so that lines show
// in the debugger's output window and in debug-output viewers without a file or console.
#ifndef KEZTRACE2_HOST_DEBUG_OUTPUT_LISTENER_H
#define KEZTRACE2_HOST_DEBUG_OUTPUT_LISTENER_H

#include <mutex>

#include "../trace/trace_log.h"

namespace kez::host {

// Each line in the form of line_format.h, ended by "\n", one system call per line (a
// message with line breaks inside gives several, each with the header, in one go under
// the listener's lock so that other threads' lines do not come between them). Costs
// little when nothing listens; with a debugger attached every call waits for it.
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

    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override;

private:
    std::mutex m_oMutex;
};

}  // namespace kez::host

#endif
