// Public: a listener that hands each line to several others, a set fixed at construction.
#ifndef KEZTRACE2_HOST_TEE_LISTENER_H
#define KEZTRACE2_HOST_TEE_LISTENER_H

#include <initializer_list>

#include "fanout_listener.h"

namespace kez::host {

// The library gives each line to one listener only (the first registered, by address), so a
// host that wants the console and a file registers this one in front of both.
//
//   kez::host::TeeListener both{&console, file.get()};
//   Log_AddListener(&both);
//
// A FanoutListener whose listeners take every level, given at construction: the same calls,
// the same promises, the line built once for the kit's listeners behind it. Null entries are
// skipped, and a listener named twice is called once.
class TeeListener final : public FanoutListener {
public:
    TeeListener(std::initializer_list<IKezLogCallback*> targets);
};

}  // namespace kez::host

#endif
