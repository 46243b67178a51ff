#include "tee_listener.h"

#include <climits>

namespace kez::host {

TeeListener::TeeListener(std::initializer_list<IKezLogCallback*> targets) {
    for (IKezLogCallback* target : targets) {
        AddListener(target, UINT_MAX);
    }
}

}  // namespace kez::host
