// Internal to the host kit: what a listener's Open gives back, the listener or why there is
// none. Opening never throws for a file or socket that cannot be reached; the result says so.
#ifndef KEZTRACE2_HOST_OPEN_RESULT_H
#define KEZTRACE2_HOST_OPEN_RESULT_H

#include <memory>
#include <string>

namespace kez::host {

template <class Listener>
struct ListenerOpenResult {
    std::unique_ptr<Listener> listener;  // null when it could not be opened
    std::string error;                   // why, when it could not
    explicit operator bool() const { return listener != nullptr; }
};

}  // namespace kez::host

#endif
