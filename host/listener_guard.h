// Internal to the host kit: how the kit's listeners keep their own failures inside OnLog.
#ifndef KEZTRACE2_HOST_LISTENER_GUARD_H
#define KEZTRACE2_HOST_LISTENER_GUARD_H

#if defined(__GLIBCXX__) && !defined(_WIN32)
#include <cxxabi.h>
#endif

namespace kez::host {

// Runs `body` and tells whether it ended normally. An exception (a failed allocation, say)
// ends it as false: no kit listener throws out of OnLog. The unwinding of a thread being
// cancelled is no failure of ours and must go on, or the runtime ends the process.
template <class Body>
bool RunCaught(Body&& body) {
    try {
        body();
        return true;
#if defined(__GLIBCXX__) && !defined(_WIN32)
    } catch (abi::__forced_unwind&) {
        throw;
#endif
    } catch (...) {
        return false;
    }
}

}  // namespace kez::host

#endif
