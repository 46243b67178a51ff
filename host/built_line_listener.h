// Internal to the host kit: a listener that can take a line already built in the form of
// line_format.h, so that a fan-out in front of several builds each line once for all.
#ifndef KEZTRACE2_HOST_BUILT_LINE_LISTENER_H
#define KEZTRACE2_HOST_BUILT_LINE_LISTENER_H

#include <chrono>
#include <string_view>

#include "utf8.h"

namespace kez::host {

class BuiltLineListener {
public:
    // True, with the controls it writes, when this listener writes the plain form (time
    // stamp from the system clock, no colour) and so can take a line built by someone else.
    virtual bool TakesBuiltLines(ControlChars& controls) const = 0;
    // The line a call OnLog(level, text) would have built, stamped `when`; in place of that
    // call. Never throws.
    virtual void OnBuiltLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when) = 0;

protected:
    ~BuiltLineListener() = default;
};

}  // namespace kez::host

#endif
