// Public: a listener that hands each line to several others.
#ifndef KEZTRACE2_HOST_TEE_LISTENER_H
#define KEZTRACE2_HOST_TEE_LISTENER_H

#include <initializer_list>
#include <vector>

#include "../trace/trace_log.h"

namespace kez::host {

// The library gives each line to one listener only (the first registered, by address), so a
// host that wants the console and a file registers this one in front of both.
//
//   kez::host::TeeListener both{&console, file.get()};
//   Log_AddListener(&both);
//
// The set is fixed at construction, so OnLog takes no lock; it is as safe for concurrent
// calls as the listeners it calls. Null entries are skipped.
class TeeListener final : public IKezLogCallback {
public:
    TeeListener(std::initializer_list<IKezLogCallback*> targets);
    ~TeeListener() = default;

    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override;

private:
    std::vector<IKezLogCallback*> m_vecTargets;
};

}  // namespace kez::host

#endif
